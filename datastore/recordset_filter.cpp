#include "datastore/recordset.h"

#include "datastore/recordset_internal.h"
#include "model/msgbox.h"

#include <QRegularExpression>
#include <algorithm>

using namespace recordsetparts;

namespace {
// Compares a stored value with a term's value; Null never matches.
int Compare(const QVariant& stored, const QVariant& wanted, bool* comparable) {
    *comparable = false;
    if (!stored.isValid() || stored.isNull()) return 0;
    if (wanted.typeId() == QMetaType::Double) {
        bool ok = false;
        double d;
        if (stored.typeId() == QMetaType::LongLong) {
            // What the file's whole numbers are read as, without a conversion.
            d = static_cast<double>(stored.toLongLong());
            ok = true;
        } else if (stored.typeId() == QMetaType::QString) {
            d = stored.toString().trimmed().toDouble(&ok);
        } else {
            d = stored.toDouble(&ok);
        }
        if (!ok) return 0;
        *comparable = true;
        const double w = wanted.toDouble();
        return d < w ? -1 : (d > w ? 1 : 0);
    }
    *comparable = true;
    return stored.toString().compare(wanted.toString(), Qt::CaseInsensitive);
}
}  // namespace

// "name = whole number" (the name bare or in brackets), the form nearly
// every search and filter has, read without the full grammar; anything else
// is left to it. Fills the name and the number.
static bool SimpleKeyTerm(const QString& expr, QString* name, double* value) {
    const QString t = expr.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && t[i] == QLatin1Char('[')) {
        const qsizetype close = t.indexOf(QLatin1Char(']'), i + 1);
        if (close <= i + 1) return false;
        for (qsizetype k = i + 1; k < close; ++k)
            if (t[k] == QLatin1Char('[')) return false;
        *name = t.mid(i, close - i + 1);
        i = close + 1;
    } else {
        const qsizetype start = i;
        if (i >= n || (!(t[i].isLetter() && t[i].unicode() < 128) && t[i] != QLatin1Char('_'))) return false;
        while (i < n && t[i].unicode() < 128 && (t[i].isLetterOrNumber() || t[i] == QLatin1Char('_'))) ++i;
        *name = t.mid(start, i - start);
    }
    while (i < n && t[i] == QLatin1Char(' ')) ++i;
    if (i >= n || t[i] != QLatin1Char('=')) return false;
    ++i;
    while (i < n && t[i] == QLatin1Char(' ')) ++i;
    const qsizetype digits = i < n && t[i] == QLatin1Char('-') ? i + 1 : i;
    if (digits >= n) return false;
    for (qsizetype k = digits; k < n; ++k)
        if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9')) return false;
    bool ok = false;
    *value = t.mid(i).toDouble(&ok);
    return ok;
}

std::vector<Recordset::Term> Recordset::Parse(const QString& expr, bool single) const {
    {
        QString name;
        double value = 0;
        if (SimpleKeyTerm(expr, &name, &value)) {
            const int field = FieldIndex(name);
            if (field < 0) throw NotFound(name);
            return {Term{field, 0, QVariant(value)}};
        }
    }
    // term := name op value ; name := [x] | x | [t].[x] | t.x ; value := number | 'text' | "text"
    static const QRegularExpression term(QStringLiteral(
        "^\\s*((?:\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*)(?:\\.(?:\\[[^\\]]+\\]|[A-Za-z_][A-Za-z0-9_]*))?)\\s*"
        "(<>|<=|>=|=|<|>)\\s*"
        "([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?|'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")\\s*"));
    static const QRegularExpression andSep(QStringLiteral("^\\s*AND\\s+"), QRegularExpression::CaseInsensitiveOption);
    std::vector<Term> terms;
    QString rest = expr;
    while (true) {
        const auto m = term.match(rest);
        if (!m.hasMatch()) throw BMError::ProviderInvalidArgument(kSource);
        QString name = m.captured(1);
        // A qualified name ("[Monster_Dungeon].[Dungeon_Num]") means the column of the result.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) name = name.mid(dot + 1);
        const int field = FieldIndex(name);
        // A misspelt column is the caller's fault to hear about, not a
        // filter that happens to match nothing.
        if (field < 0) throw NotFound(name);
        static const QStringList ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                                        QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">=")};
        const int op = static_cast<int>(ops.indexOf(m.captured(2)));
        const QString lit = m.captured(3);
        QVariant value;
        if (lit.startsWith(QLatin1Char('\'')) || lit.startsWith(QLatin1Char('"'))) {
            const QChar q = lit.front();
            value = lit.mid(1, lit.size() - 2).replace(QString(2, q), QString(q));
        } else {
            value = lit.toDouble();
        }
        terms.push_back({field, op, value});
        rest = rest.mid(m.capturedLength());
        if (rest.trimmed().isEmpty()) break;
        if (single) throw BMError::ProviderInvalidArgument(kSource);
        const auto a = andSep.match(rest);
        if (!a.hasMatch()) throw BMError::ProviderInvalidArgument(kSource);
        rest = rest.mid(a.capturedLength());
    }
    return terms;
}

bool Recordset::Matches(const Row& row, const std::vector<Term>& terms) {
    for (const Term& t : terms) {
        bool comparable = false;
        const int c = Compare(row.values[t.field], t.value, &comparable);
        if (!comparable) return false;
        bool ok = false;
        switch (t.op) {
        case 0: ok = c == 0; break;
        case 1: ok = c != 0; break;
        case 2: ok = c < 0; break;
        case 3: ok = c <= 0; break;
        case 4: ok = c > 0; break;
        case 5: ok = c >= 0; break;
        }
        if (!ok) return false;
    }
    return true;
}

int Recordset::VisibleAt(const Row* row) const {
    // Every view keeps rows_ order, so the row's seq finds its place.
    const std::vector<Row*>& view = Unfiltered() ? rows_ : visible_;
    const auto at = SeqPlace(view, row->seq);
    return at != view.end() && *at == row ? static_cast<int>(at - view.begin()) : -1;
}

const std::vector<Recordset::Term>& Recordset::Terms(const QString& expr, bool single) const {
    auto& cache = parsed_[single ? 1 : 0];
    auto it = cache.find(expr);
    if (it == cache.end()) it = cache.emplace(expr, Parse(expr, single)).first;
    return it->second;
}

void Recordset::Rebuild() {
    DropPending();
    visible_.clear();
    if (!filterTerms_.empty()) {
        const Term* keyed = nullptr;
        for (const Term& t : filterTerms_)
            if (t.op == 0 && t.value.typeId() == QMetaType::Double) {
                keyed = &t;
                break;
            }
        if (keyed) {
            // Only the rows holding the number can pass; they come in rows_
            // order. Each holds it, so a filter of that term alone takes them all.
            if (const Bucket* b = Rows(keyed->field, keyed->value.toDouble())) {
                if (filterTerms_.size() == 1)
                    visible_ = *b;
                else
                    for (Row* r : *b)
                        if (Matches(*r, filterTerms_)) visible_.push_back(r);
            }
        } else {
            for (Row* r : rows_)
                if (Matches(*r, filterTerms_)) visible_.push_back(r);
        }
    }
    // On the first row, or BOF and EOF together when empty; a keyed set that
    // shows no filter has no first row until it is moved.
    pos_ = AwaitsKey() ? -1 : 0;
}

void Recordset::DropPending() {
    // Each row leaves its place and its index buckets: nothing is rebuilt.
    for (Row* row : pending_) {
        Unindex(row);
        if (!Unfiltered()) {
            const auto v = SeqPlace(visible_, row->seq);
            if (v != visible_.end() && *v == row) visible_.erase(v);
        }
        const auto at = SeqPlace(rows_, row->seq);
        if (at != rows_.end() && *at == row) rows_.erase(at);
        delete row;
    }
    pending_.clear();
}

void Recordset::Compact() {
    // Only a deletion leaves anything to drop.
    if (pending_.empty()) return;
    Row* target = (pos_ >= 0 && pos_ < ViewSize()) ? ViewAt(pos_) : nullptr;
    const bool atEnd = pos_ >= ViewSize() || (target && target->deleted);
    if (target && target->deleted) target = nullptr;
    DropPending();
    if (target) {
        pos_ = VisibleAt(target);
    } else if (atEnd) {
        pos_ = ViewSize();
    } else {
        pos_ = -1;
    }
}

void Recordset::CheckFilter(const QString& filter) const {
    const QString f = filter.trimmed();
    if (!f.isEmpty() && f != QStringLiteral("0")) Terms(f, false);
}

void Recordset::SetFilter(const QString& filter) {
    ++searches_;
    CommitPendingEdit();
    // No text, as every ClearFilter gives, needs no trimming.
    const QString f = filter.isEmpty() ? QString() : filter.trimmed();
    const bool clear = f.isEmpty() || f == QStringLiteral("0");
    if (clear && filterTerms_.empty() && pending_.empty()) {
        // Already unfiltered: every row is in view, in order.
        filter_.clear();
        pos_ = AwaitsKey() ? -1 : 0;
        return;
    }
    std::vector<Term> terms;
    if (!clear) terms = Terms(f, false);
    // Rows deleted go while the view they stand in is still the one in force.
    DropPending();
    Need(terms);
    filterTerms_ = std::move(terms);
    filter_ = f == QStringLiteral("0") ? QString() : f;
    Rebuild();
}

bool Recordset::Find(const QString& criteria, int skipRows) {
    ++searches_;
    // First: reading the whole table drops the parsed terms.
    NeedView();
    return FindTerms(Terms(criteria, true), skipRows);
}

bool Recordset::FindEqual(const char* field, qlonglong number, int skipRows) {
    ++searches_;
    // The term the text "[field] = number" parses to.
    const int f = FieldIndex(field);
    if (f < 0) throw NotFound(QString::fromLatin1(field));
    return FindTerms({Term{f, 0, QVariant(static_cast<double>(number))}}, skipRows);
}

bool Recordset::FindFirst(const char* field, qlonglong number) {
    const int f = FieldIndex(field);
    if (f < 0) throw NotFound(QString::fromLatin1(field));
    if (!AwaitsKey() || f != keyField_) {
        if (RecordCount() <= 0) return false;
        MoveFirst();
        return FindEqual(field, number, 0);
    }
    // Only the key's rows can hold the number: they are read, and no other.
    // Found, the set stands on the first of them; not found, at its end,
    // where a search through every row would have left it.
    ++searches_;
    if (!HasRows()) return false;
    CommitPendingEdit();
    const double key = static_cast<double>(number);
    NeedKey(key);
    DropPending();
    const Bucket* b = Rows(f, key);
    pos_ = b && !b->empty() ? VisibleAt(b->front()) : ViewSize();
    return b && !b->empty();
}

bool Recordset::FindTerms(const std::vector<Term>& terms, int skipRows) {
    NeedView();
    CommitPendingEdit();
    if (pos_ < 0) pos_ = 0;
    pos_ += skipRows;
    if (terms.size() == 1 && terms[0].op == 0 && terms[0].value.typeId() == QMetaType::Double) {
        // "column = number": the first row in view from here that holds it.
        int found = -1;
        if (pos_ < ViewSize())
            if (const Bucket* b = Rows(terms[0].field, terms[0].value.toDouble()))
                for (auto it = SeqPlace(*b, ViewAt(pos_)->seq); it != b->end(); ++it) {
                    if ((*it)->deleted) continue;
                    const int at = VisibleAt(*it);
                    if (at >= pos_) {
                        found = at;
                        break;
                    }
                }
        pos_ = found >= 0 ? found : std::max(pos_, ViewSize());
        Compact();
        return found >= 0;
    }
    while (pos_ < ViewSize()) {
        if (!ViewAt(pos_)->deleted && Matches(*ViewAt(pos_), terms)) {
            Compact();
            return true;
        }
        ++pos_;
    }
    Compact();
    return false;
}

void Show_Unexpected_Error(const BMError& e) {
    ErrorBox(e, ErrorText::DescriptionNumberSource, QString(), box::Buttons::OkOnly | box::Icon::Exclamation,
             QStringLiteral("Unexpected Error"));
}

namespace mdlPublic {
bool Filter_Recordset(Recordset& rs, const QString& filter) {
    // Checked first, whatever the record set shows: a column the record set
    // does not have reaches the caller as an error.
    try {
        rs.CheckFilter(filter);
    } catch (const BMError& e) {
        if (e.Number() == ErrNum::ProviderItemNotFound) throw;
    }
    try {
        // A set that shows no row is left as it is. A keyed set that shows
        // no filter is not counted or moved: that would read every row, and
        // its filter brings the rows it shows.
        if (!rs.HasRows()) return false;
        rs.ClearFilter();
        if (!rs.AwaitsKey()) rs.MoveFirst();
        rs.SetFilter(filter);
        return rs.RecordCount() > 0;
    } catch (const BMError& e) {
        if (e.Number() == ErrNum::ProviderInvalidArgument) return false;
        Show_Unexpected_Error(e);
        return false;
    }
}
}  // namespace mdlPublic
