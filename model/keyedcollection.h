#pragma once
// An ordered collection keyed by text, as the game's holders keep their
// objects: insertion order is kept, lookups by key are case-insensitive like
// the classic collection, a duplicate key raises 457 and a missing key 5.
#include "model/bmerror.h"

#include <QString>
#include <utility>
#include <vector>

template <typename T>
class KeyedCollection {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }

    void Add(const T& value, const QString& key) {
        if (IndexOf(key) >= 0) throw BMError::DuplicateKey();
        items_.emplace_back(key, value);
    }
    bool Contains(const QString& key) const { return IndexOf(key) >= 0; }

    // By key; raises 5 when the key is not held.
    const T& Item(const QString& key) const {
        const int i = IndexOf(key);
        if (i < 0) throw BMError::InvalidProcedureCall();
        return items_[static_cast<std::size_t>(i)].second;
    }
    // By 1-based position, as the classic collection counts.
    const T& At(int position) const {
        if (position < 1 || position > Count()) throw BMError::SubscriptOutOfRange();
        return items_[static_cast<std::size_t>(position - 1)].second;
    }
    const QString& KeyAt(int position) const {
        if (position < 1 || position > Count()) throw BMError::SubscriptOutOfRange();
        return items_[static_cast<std::size_t>(position - 1)].first;
    }
    void Remove(const QString& key) {
        const int i = IndexOf(key);
        if (i < 0) throw BMError::InvalidProcedureCall();
        items_.erase(items_.begin() + i);
    }
    void RemoveAt(int position) {
        if (position < 1 || position > Count()) throw BMError::SubscriptOutOfRange();
        items_.erase(items_.begin() + (position - 1));
    }
    void Clear() { items_.clear(); }

    // 1-based position of the first value the predicate accepts, 0 when none.
    template <typename Pred>
    int PositionOf(Pred pred) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (pred(items_[i].second)) return static_cast<int>(i) + 1;
        return 0;
    }

    int IndexOf(const QString& key) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (SameKey(items_[i].first, key)) return static_cast<int>(i);
        return -1;
    }

    // Iteration over the values in insertion order.
    class const_iterator {
    public:
        using Inner = typename std::vector<std::pair<QString, T>>::const_iterator;
        explicit const_iterator(Inner it) : it_(it) {}
        const T& operator*() const { return it_->second; }
        const_iterator& operator++() { ++it_; return *this; }
        bool operator!=(const const_iterator& o) const { return it_ != o.it_; }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }
    private:
        Inner it_;
    };
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

    // A copy of the values, for walks that may change the collection.
    std::vector<T> Snapshot() const {
        std::vector<T> out;
        out.reserve(items_.size());
        for (const auto& p : items_) out.push_back(p.second);
        return out;
    }

private:
    // The case-insensitive comparison, answered at once for the keys nearly
    // every holder uses (numbers, plain letters): texts of other lengths
    // never compare equal, and two plain letters that differ other than in
    // case decide it. Anything else is left to the full comparison.
    static bool SameKey(const QString& a, const QString& b) {
        if (a.size() != b.size()) return false;
        const QChar* x = a.constData();
        const QChar* y = b.constData();
        for (qsizetype i = 0; i < a.size(); ++i) {
            const char16_t c = x[i].unicode(), d = y[i].unicode();
            if (c == d) continue;
            if (c >= 128 || d >= 128) return a.compare(b, Qt::CaseInsensitive) == 0;
            const auto lower = [](char16_t u) { return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 32) : u; };
            if (lower(c) != lower(d)) return false;
        }
        return true;
    }

    std::vector<std::pair<QString, T>> items_;
};
