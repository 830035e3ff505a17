#include "tools/contentbuild.h"

#include "datastore/connection.h"
#include "datastore/contentcheck.h"
#include "datastore/datafile.h"
#include "datastore/schema.h"
#include "model/variantconv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace contentbuild {
namespace {

// A fault as the tool tells it: where it is, then what is wrong.
QString FaultLine(const QString& origin, int line, const QString& what) {
    QString where = origin;
    if (line > 0) where += QStringLiteral(":%1").arg(line);
    return where.isEmpty() ? what : where + QStringLiteral(": ") + what;
}

BMError Refused(const QStringList& faults) {
    return BMError(ErrNum::ProviderError, faults.join(QLatin1Char('\n')), QStringLiteral("bmbuild"));
}

BMError Fail(const QString& origin, int line, const QString& what) { return Refused({FaultLine(origin, line, what)}); }

// A source's faults, gathered as it is read and told in the order of their
// lines: added to the list given, else the first thrown.
class Faults {
public:
    explicit Faults(const QString& origin) : origin_(origin) {}
    void Add(int line, const QString& what) { found_.push_back({line, what}); }
    void Tell(QStringList* into) {
        std::stable_sort(found_.begin(), found_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (!into && !found_.empty()) throw Fail(origin_, found_.front().first, found_.front().second);
        for (const auto& [line, what] : found_) *into << FaultLine(origin_, line, what);
    }

private:
    QString origin_;
    std::vector<std::pair<int, QString>> found_;
};

// The line a record's column starts on is kept beside its value, under a
// name no column can have.
QString LineKey(const QString& column) { return QStringLiteral("@line:") + column; }
bool IsMeta(const QString& key) { return key.startsWith(QLatin1Char('@')); }
// A cell whose fault was told as its source was read (a byte that is no
// UTF-8 in it, an empty literal block): it is written as it was read, and
// its row judged on, but it is not told again.
QString ToldKey(const QString& column) { return QStringLiteral("@told:") + column; }
// A record beside a line that could not be read: a column it lacks may be
// on that line, so it is not told as missing.
const QString kUnread = QStringLiteral("@unread");

// The place of the first byte of a line that is no UTF-8, or -1: a lead
// byte without its continuation bytes, a stray continuation byte, a longer
// form than its code point needs, a surrogate or a code point beyond
// U+10FFFF.
qsizetype FirstNonUtf8(const QByteArray& b) {
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t point = 0, least = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            point = c & 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            point = c & 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            point = c & 0x07;
            least = 0x10000;
        } else {
            return i;
        }
        if (i + length > n) return i;
        for (int k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(b[i + k]);
            if ((d & 0xC0) != 0x80) return i;
            point = (point << 6) | (d & 0x3F);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return i;
        i += length;
    }
    return -1;
}

// What the build says of a column given again: in the same letters, that
// alone; in other letters, how and where it was given first.
QString TwiceWords(const QString& name, const QString& first, int firstLine) {
    if (name == first) return QStringLiteral("column %1 given twice").arg(name);
    return QStringLiteral("column %1 given twice: line %2 gives it as %3").arg(name).arg(firstLine).arg(first);
}

// What the build says of a line whose byte at `bad` is no UTF-8.
QString NotUtf8(const QByteArray& line, qsizetype bad) {
    const auto value = static_cast<unsigned char>(line[bad]);
    const QString byte = QStringLiteral("0x%1").arg(QString::number(value, 16).toUpper());
    QString before = QString::fromUtf8(line.left(bad)).trimmed();
    if (before.size() > 30) before = QStringLiteral("...") + before.right(30);
    if (before.isEmpty())
        return QStringLiteral("byte %1 at the start of the line is not UTF-8 (save the file as UTF-8)").arg(byte);
    return QStringLiteral("byte %1 after '%2' is not UTF-8 (save the file as UTF-8)").arg(byte, before);
}

bool IsIndented(const QString& l) { return !l.isEmpty() && (l[0] == QLatin1Char(' ') || l[0] == QLatin1Char('\t')); }

QVariant Raw(const QString& v) {
    if (v == QStringLiteral("~")) return QVariant();
    return v;
}

// The value a column is stored with, checked against what the program
// reads; what is wrong with it, if anything, in *fault.
QVariant Typed(const ColumnDef& c, const QVariant& raw, QString* fault) {
    if (!raw.isValid() || raw.isNull()) {
        if (!c.nullable) *fault = QStringLiteral("column %1 may not be Null").arg(c.name);
        return QVariant();
    }
    const QString s = raw.toString().trimmed();
    switch (c.kind) {
    case ColumnKind::Text: return raw.toString();
    case ColumnKind::Boolean: {
        // Yes and No as the sources may write them; anything else as the
        // game reads a yes/no cell: True or False, or a number, any but 0
        // being True.
        const QString l = s.toLower();
        if (l == QStringLiteral("yes")) return -1;
        if (l == QStringLiteral("no")) return 0;
        try {
            return conv::CBool(QVariant(s)) ? -1 : 0;
        } catch (const BMError&) {
            *fault = QStringLiteral("column %1 needs True or False, not '%2'").arg(c.name, s);
            return raw;
        }
    }
    case ColumnKind::Whole16:
    case ColumnKind::Whole32: {
        bool ok = false;
        const qlonglong v = s.toLongLong(&ok);
        if (!ok) {
            *fault = QStringLiteral("column %1 needs a whole number, not '%2'").arg(c.name, s);
            return raw;
        }
        const qlonglong lo = c.kind == ColumnKind::Whole16 ? -32768 : -2147483648LL;
        const qlonglong hi = c.kind == ColumnKind::Whole16 ? 32767 : 2147483647LL;
        if (v < lo || v > hi) *fault = QStringLiteral("column %1: %2 is out of range").arg(c.name, s);
        return v;
    }
    case ColumnKind::Number: {
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            *fault = QStringLiteral("column %1 needs a number, not '%2'").arg(c.name, s);
            return raw;
        }
        if (d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<qlonglong>(d);
        return d;
    }
    }
    return raw;
}

}  // namespace

ParsedTable ParseSource(const QString& table, const QString& text, const QString& origin, QStringList* faults) {
    return ParseSource(table, text.toUtf8(), origin, faults);
}

namespace {
ParsedTable Parse(const QString& table, const QByteArray& bytes, const QString& origin, Faults& fail) {
    ParsedTable out;
    out.table = table;
    out.origin = origin;
    // A line that holds a byte that is no UTF-8 is told as that, once: what
    // else is wrong with it may follow from the byte, and is not told.
    QStringList lines;
    std::vector<char> garbled;
    for (QByteArray l : bytes.split('\n')) {
        if (l.endsWith('\r')) l.chop(1);
        const qsizetype bad = FirstNonUtf8(l);
        if (bad >= 0) fail.Add(static_cast<int>(lines.size()) + 1, NotUtf8(l, bad));
        lines << QString::fromUtf8(l);
        garbled.push_back(bad >= 0);
    }
    // A line that cannot be read leaves the record beside it unread.
    bool unread = false;
    const auto lineFault = [&](int i, const QString& what) {
        unread = true;
        if (!garbled[static_cast<std::size_t>(i)]) fail.Add(i + 1, what);
    };
    // A cell read from a line that holds a byte that is no UTF-8 is told
    // already.
    const auto garbledCell = [](const QString& value) { return value.contains(QChar::ReplacementCharacter); };

    int i = 0;
    auto skipComments = [&] {
        while (i < lines.size() && lines[i].trimmed().startsWith(QLatin1Char('#'))) ++i;
    };
    // Tabular form.
    {
        int j = 0;
        while (j < lines.size() && (lines[j].trimmed().isEmpty() || lines[j].trimmed().startsWith(QLatin1Char('#')))) ++j;
        if (j < lines.size() && lines[j].trimmed().startsWith(QStringLiteral("@columns"))) {
            static const QRegularExpression ws(QStringLiteral("\\s+"));
            const QStringList cols = lines[j].trimmed().mid(8).split(ws, Qt::SkipEmptyParts);
            if (cols.isEmpty()) {
                lineFault(j, QStringLiteral("@columns names no column"));
                return out;
            }
            // A column named again, in any letters, is told, and its values
            // are read past.
            std::vector<char> again(static_cast<std::size_t>(cols.size()));
            for (int c = 0; c < cols.size(); ++c)
                for (int e = 0; e < c && !again[static_cast<std::size_t>(c)]; ++e)
                    if (cols[e].compare(cols[c], Qt::CaseInsensitive) == 0) {
                        again[static_cast<std::size_t>(c)] = 1;
                        lineFault(j, cols[e] == cols[c]
                                         ? QStringLiteral("@columns names column %1 twice").arg(cols[c])
                                         : QStringLiteral("@columns names column %1 twice, first as %2")
                                               .arg(cols[c], cols[e]));
                    }
            for (int k = j + 1; k < lines.size(); ++k) {
                const QString t = lines[k].trimmed();
                if (t.isEmpty() || t.startsWith(QLatin1Char('#'))) continue;
                const QStringList vals = t.split(ws, Qt::SkipEmptyParts);
                if (vals.size() != cols.size()) {
                    lineFault(k, QStringLiteral("%1 values for %2 columns").arg(vals.size()).arg(cols.size()));
                    continue;
                }
                QMap<QString, QVariant> row;
                for (int c = 0; c < cols.size(); ++c) {
                    if (again[static_cast<std::size_t>(c)]) continue;
                    row.insert(cols[c], Raw(vals[c]));
                    if (garbled[static_cast<std::size_t>(k)] && garbledCell(vals[c]))
                        row.insert(ToldKey(cols[c]), true);
                }
                row.insert(QStringLiteral("@line"), k + 1);
                out.rows.push_back(row);
            }
            return out;
        }
    }

    static const QRegularExpression field(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s*:\\s?(.*)$"));
    QMap<QString, QVariant> row;
    // The columns the record gives, by their names in small letters: as
    // first written, and the line.
    QHash<QString, std::pair<QString, int>> given;
    int rowLine = 0;
    // A line that cannot be read belongs to the record open at it, or to
    // the one that starts right after it.
    auto flush = [&] {
        if (!row.isEmpty()) {
            row.insert(QStringLiteral("@line"), rowLine);
            if (unread) row.insert(kUnread, true);
            out.rows.push_back(row);
            row.clear();
            given.clear();
        }
        unread = false;
    };
    while (i < lines.size()) {
        skipComments();
        if (i >= lines.size()) break;
        const QString l = lines[i];
        if (l.trimmed().isEmpty()) {
            flush();
            ++i;
            continue;
        }
        if (IsIndented(l)) {
            lineFault(i, QStringLiteral("indented line outside a value"));
            ++i;
            continue;
        }
        const auto m = field.match(l);
        if (!m.hasMatch()) {
            lineFault(i, QStringLiteral("expected 'Column: value'"));
            ++i;
            continue;
        }
        const QString name = m.captured(1);
        QString value = m.captured(2).trimmed();
        if (row.isEmpty()) rowLine = i + 1;
        const int startLine = i + 1;
        bool garbledValue = garbled[static_cast<std::size_t>(i)];
        // A column given again, in any letters (the build and the game know
        // a column in any), is told, and its second value read past.
        const auto first = given.constFind(name.toLower());
        const bool twice = first != given.constEnd();
        if (twice) {
            if (!garbledValue) fail.Add(startLine, TwiceWords(name, first->first, first->second));
        } else {
            given.insert(name.toLower(), {name, startLine});
        }
        ++i;
        const bool literal = value == QStringLiteral("|");
        if (literal) {
            // Literal block: keep line breaks; strip the common indent.
            QStringList block;
            int indent = -1;
            while (i < lines.size()) {
                const QString b = lines[i];
                if (b.trimmed().isEmpty()) {
                    // A blank line belongs to the block only if more of it follows.
                    int k = i;
                    while (k < lines.size() && lines[k].trimmed().isEmpty()) ++k;
                    if (k < lines.size() && IsIndented(lines[k])) {
                        for (; i < k; ++i) block << QString();
                        continue;
                    }
                    break;
                }
                if (!IsIndented(b)) break;
                int lead = 0;
                while (lead < b.size() && b[lead].isSpace()) ++lead;
                if (indent < 0 || lead < indent) indent = lead;
                block << b;
                garbledValue = garbledValue || garbled[static_cast<std::size_t>(i)];
                ++i;
            }
            for (QString& b : block) b = b.isEmpty() ? b : b.mid(indent);
            value = block.join(QLatin1Char('\n'));
            if (block.isEmpty() && !twice) {
                // Told here, and written empty: the check judges the rest of the row.
                fail.Add(startLine, QStringLiteral("empty literal block"));
                row.insert(ToldKey(name), true);
            }
        } else {
            while (i < lines.size() && IsIndented(lines[i]) && !lines[i].trimmed().isEmpty()) {
                value += (value.isEmpty() ? QString() : QStringLiteral(" ")) + lines[i].trimmed();
                garbledValue = garbledValue || garbled[static_cast<std::size_t>(i)];
                ++i;
            }
        }
        if (twice) continue;
        row.insert(LineKey(name), startLine);
        row.insert(name, literal ? QVariant(value) : Raw(value));
        if (garbledValue && garbledCell(value)) row.insert(ToldKey(name), true);
    }
    flush();
    return out;
}
}  // namespace

ParsedTable ParseSource(const QString& table, const QByteArray& bytes, const QString& origin, QStringList* faults) {
    Faults fail(origin);
    ParsedTable out = Parse(table, bytes, origin, fail);
    fail.Tell(faults);
    return out;
}

Sources ReadSources(const QString& dir) {
    Sources out;
    QDir d(dir);
    if (!d.exists()) throw Fail(dir, 0, QStringLiteral("content folder not found"));
    // Every source is read, and what cannot be read is told all at once.
    const QStringList files = d.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        const QString table = QFileInfo(f).completeBaseName();
        const TableDef* def = schema::Find(table);
        if (!def) {
            out.faults << FaultLine(f, 0, QStringLiteral("no table of that name"));
            continue;
        }
        if (def->characterTable) {
            out.faults << FaultLine(f, 0, QStringLiteral("%1 is a character table, not content").arg(table));
            continue;
        }
        QFile file(d.filePath(f));
        if (!file.open(QIODevice::ReadOnly)) {
            out.faults << FaultLine(f, 0, QStringLiteral("cannot be read"));
            continue;
        }
        out.tables.push_back(ParseSource(def->name, file.readAll(), d.filePath(f), &out.faults));
    }
    return out;
}

std::vector<ParsedTable> ReadFolder(const QString& dir) {
    Sources read = ReadSources(dir);
    if (!read.faults.isEmpty()) throw Refused(read.faults);
    return std::move(read.tables);
}

namespace {
const ParsedTable* SourceOf(const std::vector<ParsedTable>& content, const QString& table) {
    const ParsedTable* src = nullptr;
    for (const auto& p : content)
        if (p.table.compare(table, Qt::CaseInsensitive) == 0) src = &p;
    return src;
}

// The name a source is told by: the file it was read from, else its table's.
QString OriginOf(const ParsedTable* src, const QString& table) {
    return src && !src->origin.isEmpty() ? src->origin : table + QStringLiteral(".txt");
}

// True when every content table of the file holds as many rows as its
// source and the content passes the game's check: a cell damaged after the
// last build is mended by the next, as a missing row is.
bool HoldsTheContent(const std::vector<ParsedTable>& content, const QString& path, const QString& password,
                     const contentcheck::Needs& needs) {
    Connection c;
    c.Open(path, password);
    for (const TableDef& t : schema::Tables()) {
        if (t.characterTable) continue;
        const ParsedTable* src = SourceOf(content, t.name);
        const auto rows = src ? src->rows.size() : 0u;
        const QueryResult n = c.Query(QStringLiteral("SELECT count(*) FROM [%1]").arg(t.name));
        if (n.rows.empty() || n.rows[0][0].toULongLong() != rows) return false;
    }
    return !contentcheck::FirstFault(c, needs);
}

// What writing the sources into a file made of them: the rows written, the
// faults of their cells, and where each row written came from.
struct Filled {
    int written = 0;
    QStringList faults;  // as the tool tells them
    // By table (in small letters), the rowid each source row was written
    // under and its place in its source.
    std::map<QString, QHash<qint64, std::size_t>> sourceRow;
    // The cells whose fault is told already ("table/rowid/column" in small
    // letters): the game's check would tell them again in its own words.
    QSet<QString> told;
};

QString CellId(const QString& table, qint64 rowid, const QString& column) {
    return QStringLiteral("%1/%2/%3").arg(table.toLower()).arg(rowid).arg(column.toLower());
}

// Writes the content tables anew on the open connection, each row in the
// order of its source, and makes the character tables it lacks. A cell that
// is not of its column's type is told and written as it is written in the
// source (empty where it is missing), so the game's check judges the rest
// of its row and the rows that name it; a row whose key is not of its type,
// or is given twice, is told and not written.
Filled FillContent(Connection& c, const std::vector<ParsedTable>& content) {
    const QueryResult have = c.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    QSet<QString> tables;
    for (const auto& r : have.rows) tables.insert(r[0].toString().toLower());

    Filled out;
    for (const TableDef& t : schema::Tables()) {
        if (t.characterTable) {
            // Characters survive a content rebuild.
            if (!tables.contains(t.name.toLower())) c.Execute(schema::CreateSql(t));
            continue;
        }
        if (tables.contains(t.name.toLower())) c.Execute(QStringLiteral("DROP TABLE [%1]").arg(t.name));
        c.Execute(schema::CreateSql(t));
        const ParsedTable* src = SourceOf(content, t.name);
        if (!src) continue;
        QStringList names, marks;
        for (const auto& col : t.columns) {
            names << QStringLiteral("[%1]").arg(col.name);
            marks << QStringLiteral("?");
        }
        const QString sql = QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                                .arg(t.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        const QString origin = OriginOf(src, t.name);
        QHash<qint64, std::size_t>& sourceRow = out.sourceRow[t.name.toLower()];
        QSet<QString> keys;
        for (std::size_t place = 0; place < src->rows.size(); ++place) {
            const auto& row = src->rows[place];
            const int line = row.value(QStringLiteral("@line")).toInt();
            const auto lineOf = [&](const QString& column) { return row.value(LineKey(column), line).toInt(); };
            for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
                if (IsMeta(it.key())) continue;
                bool known = false;
                for (const auto& col : t.columns) known = known || col.name.compare(it.key(), Qt::CaseInsensitive) == 0;
                if (!known)
                    out.faults << FaultLine(origin, lineOf(it.key()),
                                            QStringLiteral("%1 has no column %2").arg(t.name, it.key()));
            }
            QVariantList params;
            QStringList badColumns;
            bool keySound = true;
            const bool unread = row.contains(kUnread);
            for (const auto& col : t.columns) {
                QVariant raw;
                QString givenAs;
                for (auto it = row.constBegin(); it != row.constEnd(); ++it)
                    if (!IsMeta(it.key()) && it.key().compare(col.name, Qt::CaseInsensitive) == 0) {
                        raw = it.value();
                        givenAs = it.key();
                    }
                QString fault;
                QVariant value;
                // A cell whose fault is told already, or one missing beside a
                // line that could not be read, is written as it was read.
                bool told = false;
                if (givenAs.isEmpty() && !col.nullable) {
                    if (unread)
                        told = true;
                    else
                        fault = QStringLiteral("column %1 is missing").arg(col.name);
                } else if (!givenAs.isEmpty() && row.contains(ToldKey(givenAs))) {
                    told = true;
                    value = raw;
                } else {
                    value = Typed(col, raw, &fault);
                }
                if (!fault.isEmpty() || told) {
                    if (!fault.isEmpty())
                        out.faults << FaultLine(origin, givenAs.isEmpty() ? line : lineOf(givenAs), fault);
                    badColumns << col.name;
                    if (col.name == t.key) keySound = false;
                    // A cell the file's column may not leave empty is
                    // written empty: the check tells the rest of the row.
                    if (!value.isValid() || value.isNull()) value = col.nullable ? QVariant() : QVariant(QString());
                }
                params << value;
            }
            if (!keySound) continue;
            if (!t.key.isEmpty()) {
                for (std::size_t ci = 0; ci < t.columns.size(); ++ci)
                    if (t.columns[ci].name == t.key) {
                        const QString kv = params[static_cast<int>(ci)].toString();
                        if (keys.contains(kv)) {
                            out.faults << FaultLine(origin, lineOf(t.key),
                                                    QStringLiteral("%1 %2 is given twice").arg(t.key, kv));
                            keySound = false;
                        }
                        keys.insert(kv);
                    }
            }
            if (!keySound) continue;
            c.Execute(sql, params);
            const qint64 rowid = c.LastInsertRowId();
            sourceRow.insert(rowid, place);
            for (const QString& column : badColumns) out.told.insert(CellId(t.name, rowid, column));
            ++out.written;
        }
    }
    for (const QString& ix : schema::IndexSql()) c.Execute(ix);
    return out;
}

// Where in the sources the check's fault lies: the file, and the line of
// the row's cell (the row the fault's rowid was written from); the file
// alone for a row or a column that is missing.
QString SourceOfFault(const std::vector<ParsedTable>& content, const Filled& filled, const contentcheck::Fault& f) {
    const ParsedTable* src = SourceOf(content, f.table);
    const QString origin = OriginOf(src, f.table);
    if (!src || f.row < 1) return origin;
    const auto rows = filled.sourceRow.find(f.table.toLower());
    if (rows == filled.sourceRow.end() || !rows->second.contains(f.rowid)) return origin;
    const auto& row = src->rows[rows->second.value(f.rowid)];
    int line = row.value(QStringLiteral("@line")).toInt();
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        if (!f.column.isEmpty() && it.key().compare(LineKey(f.column), Qt::CaseInsensitive) == 0)
            line = it.value().toInt();
    return QStringLiteral("%1:%2").arg(origin).arg(line);
}

// The content as the game would find it, built in memory and, with the
// game's needs, run through the game's check: nothing reaches the data file
// before it passes. Every fault is told at once, what of the sources could
// not be read first, then the cells', then the check's, each at its source
// line; the check judges every row that could be read.
void Check(const Sources& content, const std::optional<contentcheck::Needs>& needs) {
    Connection scratch;
    scratch.OpenUnkeyed(QStringLiteral(":memory:"), true);
    Transaction tx(scratch);
    const Filled filled = FillContent(scratch, content.tables);
    QStringList faults = content.faults + filled.faults;
    if (needs)
        for (const contentcheck::Fault& f : contentcheck::Faults(scratch, *needs)) {
            if (f.rowid != 0 && filled.told.contains(CellId(f.table, f.rowid, f.column))) continue;
            faults << SourceOfFault(content.tables, filled, f) + QStringLiteral(": ") + contentcheck::Describe(f);
        }
    if (!faults.isEmpty()) throw Refused(faults);
}

int WriteContent(const std::vector<ParsedTable>& content, const QString& outPath, const QString& password) {
    Connection c;
    c.Open(outPath, password, true);
    Transaction tx(c);
    const Filled filled = FillContent(c, content);
    if (!filled.faults.isEmpty()) throw Refused(filled.faults);
    tx.Commit();
    return filled.written;
}
}  // namespace

BuildOutcome Build(const Sources& content, const QString& outPath, const QString& password, When when,
                   const std::optional<contentcheck::Needs>& check) {
    BuildOutcome out;
    const datafile::State state = datafile::Inspect(outPath, password);
    // Sources that could not all be read are refused, whatever the file holds.
    const bool whole = content.faults.isEmpty();
    if (when == When::Lacking && whole && state == datafile::State::Usable &&
        HoldsTheContent(content.tables, outPath, password, check.value_or(contentcheck::Needs{})))
        return out;
    if (check || !whole) Check(content, check);
    if (state == datafile::State::Unreadable) {
        // Its characters cannot be read, so they cannot be carried over: the
        // file is kept as it was, under another name, and a new one made.
        out.setAside = datafile::SetAsidePath(outPath);
        if (!QFile::rename(outPath, out.setAside))
            throw Fail(outPath, 0, QStringLiteral("cannot be read, and cannot be moved aside to %1").arg(out.setAside));
    }
    out.rows = WriteContent(content.tables, outPath, password);
    out.written = true;
    return out;
}

BuildOutcome Build(const std::vector<ParsedTable>& content, const QString& outPath, const QString& password,
                   When when, const std::optional<contentcheck::Needs>& check) {
    return Build(Sources{content, {}}, outPath, password, when, check);
}

int BuildDataFile(const std::vector<ParsedTable>& content, const QString& outPath, const QString& password) {
    return Build(content, outPath, password, When::Always).rows;
}

int BuildDataFile(const QString& contentDir, const QString& outPath, const QString& password) {
    return Build(ReadSources(contentDir), outPath, password, When::Always).rows;
}

}  // namespace contentbuild
