// The characters' scripts from the data file's rows: NPC_Script says which
// row of which character's talk or give holds, NPC_Step what each row plays.
// The codes are those of model/npccodes.h.
#include "story/npcscripts.h"

#include "datastore/bmdb.h"
#include "model/npccodes.h"
#include "model/variantconv.h"

#include <QHash>
#include <algorithm>

namespace story {

namespace {

// One table's rows, read by column name; a column the file lacks reads as
// Null.
class Table {
public:
    // Column names are stored in lower case, so every lookup ignores case. If two columns have the
    // same name, the later index replaces the earlier one.
    explicit Table(const QueryResult& result) : result_(result) {
        for (int i = 0; i < result.columns.size(); ++i) at_.insert(result.columns[i].toLower(), i);
    }
    std::size_t Size() const { return result_.rows.size(); }
    QVariant Value(std::size_t row, const char* column) const {
        const int i = at_.value(QString::fromLatin1(column).toLower(), -1);
        // A column the result lacks gives a null QVariant, which the readers below turn into
        // nullopt, 0, an empty string or false.
        return i < 0 ? QVariant() : result_.rows[row][i];
    }
    // Null and missing columns both give nullopt. Callers use this to tell an absent value from 0,
    // as with Stage, Last_Type and Steps_Of.
    std::optional<Int32> Whole(std::size_t row, const char* column) const {
        const QVariant v = Value(row, column);
        if (conv::IsNull(v)) return std::nullopt;
        return conv::CLng(v);
    }
    Int32 WholeOr0(std::size_t row, const char* column) const { return Whole(row, column).value_or(0); }
    QString Text(std::size_t row, const char* column) const {
        const QVariant v = Value(row, column);
        return conv::IsNull(v) ? QString() : conv::CStr(v);
    }
    bool Flag(std::size_t row, const char* column) const {
        const QVariant v = Value(row, column);
        return !conv::IsNull(v) && conv::CBool(v);
    }

private:
    const QueryResult& result_;
    QHash<QString, int> at_;
};

// The step of row `i`, or why it cannot be played.
std::optional<NpcStep> ReadStep(const Table& steps, std::size_t i, QString& why) {
    // The checks run in a fixed order: Action, Color, the Boss number, then for Spawn steps Level,
    // Room and Desc_Join. The first failure sets why, for example "Color 7", and no step is
    // returned.
    NpcStep s;
    const Int32 action = steps.WholeOr0(i, "Action");
    if (!npccodes::kActions.Holds(action)) {
        why = QStringLiteral("Action %1").arg(action);
        return std::nullopt;
    }
    s.kind = static_cast<NpcStep::Kind>(action);
    s.number = steps.WholeOr0(i, "Number");
    s.text = steps.Text(i, "Text");
    // A Rename step takes its text from the Name column instead of Text.
    if (s.kind == NpcStep::Rename) s.text = steps.Text(i, "Name");
    switch (steps.WholeOr0(i, "Color")) {
    case npccodes::WhiteText: s.color = 0xFFFFFF; break;
    case npccodes::GreenText: s.color = 0xFF00; break;
    case npccodes::DropText: s.color = DropColour; break;
    default: why = QStringLiteral("Color %1").arg(steps.WholeOr0(i, "Color")); return std::nullopt;
    }
    s.aggro = steps.Flag(i, "Aggro");
    s.hates = steps.Flag(i, "Hates");
    if (s.kind == NpcStep::Boss && !npccodes::kBosses.Holds(s.number)) {
        why = QStringLiteral("Number %1").arg(s.number);
        return std::nullopt;
    }
    // Steps other than Spawn return here, leaving their spawn fields at their defaults.
    if (s.kind != NpcStep::Spawn) return s;

    NpcSpawn& sp = s.spawn;
    // For a Spawn step, the step's Number is also the spawn's row.
    sp.row = s.number;
    const Int32 level = steps.WholeOr0(i, "Level");
    if (!npccodes::kSpawnLevels.Holds(level)) {
        why = QStringLiteral("Level %1").arg(level);
        return std::nullopt;
    }
    sp.level = static_cast<Int16>(level);
    sp.carries = steps.WholeOr0(i, "Carries");
    sp.name = steps.Text(i, "Name");
    switch (steps.WholeOr0(i, "Room")) {
    case npccodes::RandomRoom: sp.room = SpawnRoom::Random; break;
    case npccodes::PlayersRoom: sp.room = SpawnRoom::Here; break;
    default: why = QStringLiteral("Room %1").arg(steps.WholeOr0(i, "Room")); return std::nullopt;
    }
    const QString desc = steps.Text(i, "Desc");
    switch (steps.WholeOr0(i, "Desc_Join")) {
    case npccodes::Replaces: sp.desc = desc; break;
    case npccodes::Follows: sp.descTail = desc; break;
    // An empty description stays empty, so no bare line break is added to the creature's
    // description.
    case npccodes::FollowsOnNewLine: sp.descTail = desc.isEmpty() ? desc : QStringLiteral("\r\n") + desc; break;
    default: why = QStringLiteral("Desc_Join %1").arg(steps.WholeOr0(i, "Desc_Join")); return std::nullopt;
    }
    sp.hostile = steps.Flag(i, "Hostile");
    sp.hates = s.hates;
    sp.refreshMonsters = steps.Flag(i, "Refresh");
    return s;
}

std::optional<NpcRow> ReadRowValues(const Table& scripts, std::size_t i, const Table& steps, QString& why) {
    NpcRow row;
    // An unknown Condition rejects the row before any other column is read.
    switch (scripts.WholeOr0(i, "Condition")) {
    case npccodes::EitherWay: row.carrying = Carrying::Either; break;
    case npccodes::CarriesSomething: row.carrying = Carrying::Something; break;
    case npccodes::CarriesNothing: row.carrying = Carrying::Nothing; break;
    default: why = QStringLiteral("Condition %1").arg(scripts.WholeOr0(i, "Condition")); return std::nullopt;
    }
    row.lacksType = scripts.WholeOr0(i, "Lacks_Type");
    row.stage = scripts.Whole(i, "Stage");
    row.firstType = scripts.WholeOr0(i, "First_Type");
    // Without a Last_Type the range covers First_Type alone. First_Type 40 with no Last_Type gives
    // 40 to 40.
    row.lastType = scripts.Whole(i, "Last_Type").value_or(row.firstType);
    const Int32 own = scripts.WholeOr0(i, "Script_Num");
    // A row can play another row's steps through Steps_Of. Without it, the row plays its own.
    const Int32 played = scripts.Whole(i, "Steps_Of").value_or(own);
    bool found = played == own;
    // The search runs only when another row is named. Script_Num 12 with Steps_Of 5 needs some
    // script row with Script_Num 5.
    for (std::size_t k = 0; k < scripts.Size() && !found; ++k) found = scripts.WholeOr0(k, "Script_Num") == played;
    if (!found) {
        why = QStringLiteral("Steps_Of %1 names no row").arg(played);
        return std::nullopt;
    }
    // The steps come in the order the data store read them: by row, then step.
    for (std::size_t k = 0; k < steps.Size(); ++k) {
        // One bad step rejects the whole row, and the reason is prefixed with that step's number,
        // for example "step 3: Color 7".
        if (steps.WholeOr0(k, "Script_Num") != played) continue;
        QString stepWhy;
        std::optional<NpcStep> step = ReadStep(steps, k, stepWhy);
        if (!step) {
            why = QStringLiteral("step %1: %2").arg(steps.WholeOr0(k, "Step")).arg(stepWhy);
            return std::nullopt;
        }
        row.steps.push_back(std::move(*step));
    }
    return row;
}

// Script row `i` of the act with the steps it plays, or why it cannot be
// played (a value the file holds in a form of its own included).
std::optional<NpcRow> ReadRow(const Table& scripts, std::size_t i, const Table& steps, QString& why) {
    // The Act is checked before everything else. Any BMError raised while reading the row's values
    // becomes the row's reason.
    try {
        const Int32 act = scripts.WholeOr0(i, "Act");
        if (!npccodes::kActs.Holds(act)) {
            why = QStringLiteral("Act %1").arg(act);
            return std::nullopt;
        }
        return ReadRowValues(scripts, i, steps, why);
    } catch (const BMError& e) {
        why = e.Description();
        return std::nullopt;
    }
}

// The character and the act of script row `i`; 0 for a value that is no
// number.
std::pair<Int32, Int32> WhoAndAct(const Table& scripts, std::size_t i) {
    // If either conversion throws, both values come back as 0.
    try {
        return {scripts.WholeOr0(i, "Monster_Num"), scripts.WholeOr0(i, "Act")};
    } catch (const BMError&) {
        return {0, 0};
    }
}

// The scripts of one act, of every character or of one.
std::vector<NpcScript> ReadScripts(npccodes::Act act, std::optional<Int32> onlyClass) {
    std::vector<NpcScript> out;
    if (!GameDB) return out;
    const Table scripts(GameDB->NpcScriptRows());
    const Table steps(GameDB->NpcStepRows());
    for (std::size_t i = 0; i < scripts.Size(); ++i) {
        const auto [cls, rowAct] = WhoAndAct(scripts, i);
        // Rows of another act, or of another class when onlyClass is set, are skipped before they
        // are read.
        if (rowAct != act || (onlyClass && cls != *onlyClass)) continue;
        QString why;
        std::optional<NpcRow> row = ReadRow(scripts, i, steps, why);
        // Unplayable rows are dropped without a word here; UnplayableScriptRows is where they are
        // reported.
        if (!row) continue;
        // Rows are grouped by class in the order each class first appears, and within a script
        // they keep the order of the file.
        auto script = std::find_if(out.begin(), out.end(), [cls](const NpcScript& s) { return s.monsterClass == cls; });
        if (script == out.end()) script = out.insert(out.end(), NpcScript{cls, {}});
        script->rows.push_back(std::move(*row));
    }
    return out;
}

std::optional<NpcScript> FindScript(npccodes::Act act, Int32 monsterClass) {
    std::vector<NpcScript> found = ReadScripts(act, monsterClass);
    // The read was filtered to this class, so it yields at most one script, and front() is that
    // script.
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

}  // namespace

std::vector<NpcScript> Talk_Scripts() { return ReadScripts(npccodes::Talk, std::nullopt); }
std::vector<NpcScript> Give_Scripts() { return ReadScripts(npccodes::Give, std::nullopt); }
std::optional<NpcScript> Find_Talk_Script(Int32 monsterClass) { return FindScript(npccodes::Talk, monsterClass); }
std::optional<NpcScript> Find_Give_Script(Int32 monsterClass) { return FindScript(npccodes::Give, monsterClass); }

QStringList UnplayableScriptRows() {
    QStringList out;
    if (!GameDB) return out;
    const Table scripts(GameDB->NpcScriptRows());
    const Table steps(GameDB->NpcStepRows());
    QStringList numbers;
    // Every script row is checked here whatever its act, so an unknown Act is reported too.
    for (std::size_t i = 0; i < scripts.Size(); ++i) {
        const QString num = scripts.Text(i, "Script_Num");
        numbers << num;
        QString why;
        if (!ReadRow(scripts, i, steps, why)) out << QStringLiteral("NPC_Script %1: %2").arg(num, why);
    }
    // Step rows are matched to script rows by Script_Num as text. A step whose number appears on
    // no script row is reported once for each such step.
    for (std::size_t k = 0; k < steps.Size(); ++k) {
        const QString num = steps.Text(k, "Script_Num");
        if (!numbers.contains(num))
            out << QStringLiteral("NPC_Step %1 step %2: no such row").arg(num, steps.Text(k, "Step"));
    }
    return out;
}

}  // namespace story
