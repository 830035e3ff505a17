/*
 * Holds the adventure's single hook table, plus the name checks that guard the handler table.
 */
#include "adventure/services.h"

// An unknown name throws before anything is inserted; a known name not yet present gets an empty
// handler slot.
HandlerTable::Handler& HandlerTable::operator[](const QString& key) {
    if (!handler::Known(key)) throw UnknownHandler(key);
    return table_[key];
}

const HandlerTable::Handler* HandlerTable::Find(const QString& key) const {
    // A registered name was checked when it was registered.
    const auto it = table_.find(key);
    // A stored but empty std::function counts as not installed and yields nullptr.
    if (it != table_.end()) return it->second ? &it->second : nullptr;
    if (!handler::Known(key)) throw UnknownHandler(key);
    return nullptr;
}

AdventureServices& Services() {
    static AdventureServices services;
    return services;
}

// Assigning a default-built table empties every hook and clears Handlers.
void ResetServices() { Services() = AdventureServices{}; }
