#pragma once
// What the record set's parts share: the errors they raise, quoting, and
// the place of a row by its seq.
#include "datastore/recordset.h"

#include <algorithm>

namespace recordsetparts {
inline const QString kSource = QStringLiteral("Brindlemoor data file");
inline const QString kRowId = QStringLiteral("__bm_rowid");

inline QString Quote(const QString& ident) {
    QString q = ident;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

inline BMError NoCurrent() {
    return BMError(ErrNum::ProviderNoCurrentRecord,
                   QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                  "Requested operation requires a current record."),
                   kSource);
}

inline BMError NotFound(const QString& field) {
    return BMError(ErrNum::ProviderItemNotFound,
                   QStringLiteral("Item cannot be found in the collection corresponding to the requested name "
                                  "or ordinal. (%1)").arg(field),
                   kSource);
}

// The room left between the seq of neighbouring rows: rows read again later
// are placed between their neighbours without renumbering the others.
constexpr quint64 kSeqGap = quint64(1) << 20;

template <typename Rows>
auto SeqPlace(Rows& rows, quint64 seq) {
    return std::lower_bound(rows.begin(), rows.end(), seq, [](const auto* r, quint64 s) { return r->seq < s; });
}
}  // namespace recordsetparts
