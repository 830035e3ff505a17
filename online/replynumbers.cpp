#include "online/replynumbers.h"

#include "model/bmerror.h"
#include "model/leadingnumber.h"

namespace replynumbers {

double Val(const QString& text) { return mdlPublic::LeadingValue(text); }

namespace {
double Number(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw BMError::TypeMismatch();
    return v;
}
}  // namespace

Int16 Field16(const QString& text) { return num::CInt(Number(text)); }
Int32 Field32(const QString& text) { return num::CLng(Number(text)); }

}  // namespace replynumbers
