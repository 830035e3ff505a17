/*
 * Returns the three version numbers set by the build and joins them as dotted text; for example 2,
 * 0 and 7 give "2.0.7".
 */
#include "shell/appversion.h"

namespace appversion {
int Major() { return BM_VERSION_MAJOR; }
int Minor() { return BM_VERSION_MINOR; }
int Revision() { return BM_VERSION_PATCH; }
QString Text() {
    return QStringLiteral("%1.%2.%3").arg(Major()).arg(Minor()).arg(Revision());
}
}  // namespace appversion
