#pragma once
// Conversions of stored values (QVariant) to the game's field types. A Null
// cannot be converted (invalid use of Null); text that is not a number where
// a number is due is a type mismatch; out of range is an overflow.
#include "model/numeric.h"

#include <QString>
#include <QVariant>

namespace conv {

inline bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

inline double ToDouble(const QVariant& v) {
    if (IsNull(v)) throw BMError::InvalidUseOfNull();
    switch (v.typeId()) {
    // What the file's whole numbers and the values a program sets are held
    // as: the same number as the general conversion, without its lookup.
    case QMetaType::LongLong: return static_cast<double>(v.toLongLong());
    case QMetaType::Int: return static_cast<double>(v.toInt());
    case QMetaType::Bool: return v.toBool() ? -1.0 : 0.0;
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok) throw BMError::TypeMismatch();
        return d;
    }
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) throw BMError::TypeMismatch();
        return d;
    }
    }
}

inline Int16 CInt(const QVariant& v) { return num::CInt(ToDouble(v)); }
inline Int32 CLng(const QVariant& v) { return num::CLng(ToDouble(v)); }
// Any non-zero value is true.
inline bool CBool(const QVariant& v) {
    if (IsNull(v)) throw BMError::InvalidUseOfNull();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
        if (s.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    }
    return ToDouble(v) != 0.0;
}
inline QString CStr(const QVariant& v) {
    if (IsNull(v)) throw BMError::InvalidUseOfNull();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qlonglong>(d));
    }
    return v.toString();
}

}  // namespace conv
