#include "adventure/services.h"

HandlerTable::Handler& HandlerTable::operator[](const QString& key) {
    if (!handler::Known(key)) throw UnknownHandler(key);
    return table_[key];
}

const HandlerTable::Handler* HandlerTable::Find(const QString& key) const {
    if (!handler::Known(key)) throw UnknownHandler(key);
    const auto it = table_.find(key);
    return it == table_.end() || !it->second ? nullptr : &it->second;
}

AdventureServices& Services() {
    static AdventureServices services;
    return services;
}

void ResetServices() { Services() = AdventureServices{}; }
