/*
 * Expands the shared handler-name list into an array, so that Known accepts exactly the names the
 * header defines as constants.
 */
#include "adventure/handlernames.h"

#include <algorithm>
#include <iterator>

namespace handler {
namespace {
#define BM_HANDLER_ENTRY(name) name,
constexpr QLatin1String kAll[] = {BM_HANDLER_NAMES(BM_HANDLER_ENTRY)};
#undef BM_HANDLER_ENTRY
}  // namespace

bool Known(const QString& key) {
    // A linear, case-sensitive scan over every name.
    return std::any_of(std::begin(kAll), std::end(kAll), [&key](QLatin1String name) { return key == name; });
}

}  // namespace handler
