/*
 * Checks the named characters' scripts. ScriptRules builds the cell rules from the npccodes
 * tables, and StoryEventsText renders the story event numbers for messages. References tests the
 * gathered cross-table references. StepFaults and StageFault check NPC_Step rows against their
 * NPC_Script rows. StepFaults reads NPC_Script first, so each character's asked-for stages and the
 * script rows are known before any step is judged.
 */
#include "datastore/contentcheck_internal.h"

#include "model/npccodes.h"

#include <iterator>

namespace contentcheck::parts {

// The rules of the named characters' scripts, from their codes' one home.
std::vector<Rule> ScriptRules() {
    std::vector<Rule> out;
    // An onlyFor of 0 leaves the rule on every row; any other value limits it, through When, to
    // rows whose action column holds that value.
    const auto only = [](Rule r, Int32 action) {
        return action == 0 ? r : When(r, npccodes::kActionColumn, action);
    };
    for (const npccodes::Reference& n : npccodes::kReferences)
        out.push_back(only(Names(n.table, n.column, n.target, n.targetColumn), n.onlyFor));
    for (const npccodes::Coded* c : npccodes::kCoded)
        out.push_back(only(Codes(c->table, c->column, c->lo, c->hi), c->onlyFor));
    for (const npccodes::Coded& c : npccodes::kPays)
        out.push_back(only(Codes(c.table, c.column, c.lo, c.hi, c.as), c.onlyFor));
    // The story event rule applies only to steps whose action is an Event.
    out.push_back(only(OneOf("NPC_Step", "Number", npccodes::IsStoryEvent, "story event"), npccodes::Event));
    return out;
}

// The story events the game has, runs of numbers joined: "101 to 114".
QString StoryEventsText() {
    QStringList parts;
    const auto& events = npccodes::kStoryEvents;
    const std::size_t n = std::size(events);
    // Each pass stretches j over a run of consecutive numbers that starts at i. A run of three or
    // more becomes "a to b", and a run of two lists both numbers. For 101, 102, 103, 105, 106, 108
    // this gives "101 to 103, 105, 106, 108".
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        while (j + 1 < n && events[j + 1] == events[j] + 1) ++j;
        parts << (j - i >= 2 ? QStringLiteral("%1 to %2").arg(events[i]).arg(events[j])
                             : QString::number(events[i]));
        if (j - i == 1) parts << QString::number(events[j]);
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

void Checker::References() {
    // Many references share a rule, so each rule's target key set is fetched once and cached by
    // rule pointer as the address of the set Keys returns.
    std::map<const Rule*, const QSet<qint64>*> keysOf;
    for (const Reference& ref : refs_) {
        const QString target = QString::fromLatin1(ref.rule->target);
        // References into a table that cannot be read are skipped.
        if (!Read(target)) continue;
        const QSet<qint64>*& keys = keysOf[ref.rule];
        if (!keys) keys = &Keys(target, QString::fromLatin1(ref.rule->targetColumn));
        if (keys->contains(ref.value)) continue;
        // A value absent from the target's keys can still pass RuleFault; only a returned message
        // is told.
        if (auto what = RuleFault(*ref.rule, QVariant(static_cast<qlonglong>(ref.value)), *keys)) {
            // The referring row is read again by rowid to form its key text; if no row comes back,
            // the key is left empty.
            Statement s(c_, Select(*ref.table) + QStringLiteral(" WHERE rowid = %1").arg(ref.rowid));
            const QString key = s.Next() ? KeyOf(*ref.table, s) : QString();
            Add(Fault{ref.table->name, ref.place, key, QString::fromLatin1(ref.rule->column), *what, ref.rowid});
        }
    }
}

// What the named characters' steps do beyond their cells' codes, over
// the steps judged sound: each step of a row given once, a stage a step
// sets one that a row of its character asks for, and a coin's pay for
// the most an item its row takes may be worth. A row of NPC_Script
// serves where the cells read of it are sound.
void Checker::StepFaults() {
    if (!Read(QStringLiteral("NPC_Script")) || !Read(QStringLiteral("NPC_Step"))) return;
    // Holds what a step needs from its script row: the row's number, its character, the Script_Num
    // whose steps it plays, and its item type range.
    struct ScriptRow {
        qint64 number = 0, monster = 0, played = 0;
        std::optional<qint64> first, last;
    };
    std::vector<ScriptRow> scripts;
    std::map<qint64, std::set<qint64>> stagesOf;  // by character
    const TableRows& scriptRows = Rows("NPC_Script");
    const auto optional = [](const Statement& s, int i) {
        return s.Type(i) == SQLITE_NULL ? std::nullopt : std::optional<qint64>(WholeAt(s, i));
    };
    Statement sc(c_, QStringLiteral("SELECT rowid, [Script_Num], [Monster_Num], [Stage], [First_Type], "
                                    "[Last_Type], [Steps_Of] FROM [NPC_Script] ORDER BY rowid"));
    while (sc.Next()) {
        const qint64 rowid = sc.Whole(0);
        // Stages are gathered from rows whose character and stage are sound even when the rest of
        // the row is not; a NULL stage adds nothing.
        if (scriptRows.Sound(rowid, {QStringLiteral("Monster_Num"), QStringLiteral("Stage")}))
            if (const auto stage = optional(sc, 3)) stagesOf[WholeAt(sc, 2)].insert(*stage);
        if (!scriptRows.Sound(rowid, {QStringLiteral("Script_Num"), QStringLiteral("Monster_Num"),
                                      QStringLiteral("First_Type"), QStringLiteral("Last_Type"),
                                      QStringLiteral("Steps_Of")}))
            continue;
        ScriptRow r;
        r.number = WholeAt(sc, 1);
        r.monster = WholeAt(sc, 2);
        r.first = optional(sc, 4);
        r.last = optional(sc, 5);
        // A NULL Steps_Of makes the row play its own steps.
        r.played = optional(sc, 6).value_or(r.number);
        scripts.push_back(r);
    }

    const TableRows& stepRows = Rows("NPC_Step");
    std::map<std::pair<qint64, qint64>, int> given;  // (Script_Num, Step) -> its first row's place
    Statement st(c_, QStringLiteral("SELECT rowid, [Script_Num], [Step], [Action], [Number] FROM [NPC_Step] "
                                    "ORDER BY rowid"));
    // place counts every row from 1 in rowid order, unsound ones too, so it matches the row's
    // position in the table.
    for (int place = 1; st.Next(); ++place) {
        const qint64 rowid = st.Whole(0);
        if (!stepRows.Sound(rowid)) continue;
        const qint64 script = WholeAt(st, 1), step = WholeAt(st, 2), action = WholeAt(st, 3);
        const qint64 number = WholeAt(st, 4);
        const QString key = QStringLiteral("Script_Num %1, Step %2").arg(script).arg(step);
        const auto fault = [&](const char* column, const QString& what) {
            Add(Fault{QStringLiteral("NPC_Step"), place, key, QString::fromLatin1(column), what, rowid});
        };
        // The first row of each (Script_Num, Step) pair is kept. A later row with the same pair is
        // told pointing back to it: a second Step 2 of Script_Num 7 at place 9 names place 4 if
        // that came first.
        const auto [first, fresh] = given.emplace(std::make_pair(script, step), place);
        if (!fresh)
            fault("Step", QStringLiteral("holds %1, as row %2 of the table does for Script_Num %3: each step of "
                                         "a row is given once")
                              .arg(step)
                              .arg(first->second)
                              .arg(script));
        // A step is judged once for every script row that plays its Script_Num, each with its own
        // character and item range. The first Number fault ends the loop, so a step gets at most
        // one.
        for (const ScriptRow& r : scripts) {
            if (r.played != script) continue;
            if (action == npccodes::Stage) {
                // For a character with no stages, stagesOf's operator[] gives an empty set, so any
                // Stage value is then told.
                if (auto what = StageFault(number, r.monster, stagesOf[r.monster])) {
                    fault("Number", *what);
                    break;
                }
            }
            if (action == npccodes::Coin) {
                // The step's Number is the multiplier weighed against the dearest item that the
                // script row's First_Type to Last_Type allows.
                if (auto what = CoinFault(number, r.number, r.first, r.last)) {
                    fault("Number", *what);
                    break;
                }
            }
        }
    }
}

// The asked-for stages come out in ascending order from the set; when there are none, the message
// ends after the character.
std::optional<QString> Checker::StageFault(qint64 stage, qint64 monster, const std::set<qint64>& asked) {
    if (asked.count(stage)) return std::nullopt;
    QStringList known;
    for (const qint64 s : asked) known << QString::number(s);
    return QStringLiteral("holds %1, a stage no row of NPC_Script of its character (Monster_Num %2) asks for%3")
        .arg(stage)
        .arg(monster)
        .arg(known.isEmpty() ? QString()
                             : QStringLiteral(" (they ask for %1)").arg(known.join(QStringLiteral(", "))));
}

}  // namespace contentcheck::parts
