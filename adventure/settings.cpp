// The character's saved interface settings put into effect: spell slots,
// message colours, miss filters and chosen mantra levels.
#include "adventure/adventurecore.h"
#include "adventure/displayoptions.h"
#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/msgbox.h"
#include "model/player.h"

bool AdventureCore::Settings_Applied_This_Adventure() const {
    // The adventure's load applies the settings before it binds the
    // character; any later call finds the character bound here.
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    return p && loaded_ && boundPlayer_.lock() == p && p->Listener() == playerBinding_.get();
}

void AdventureCore::Apply_Player_Settings() {
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    if (!GameDB || !p) return;
    QString unreadable;
    const std::vector<Int32> s = GameDB->Player_Settings_Load(p->PlayerNum(), &unreadable);
    if (s.size() < 21 || s[1] == -999) return;
    const bool later = Settings_Applied_This_Adventure();
    // Told once, as the adventure begins. Nothing is written here: the
    // adventure's end stores the settings in use then, as it always does.
    if (!unreadable.isEmpty() && !later)
        MsgBox(QStringLiteral("%1's window settings could not all be read (%2): the defaults are used in their place. "
                              "The data file keeps them as they are until the adventure ends, which stores the "
                              "settings in use then.")
                   .arg(clsBMDB::Called(p->PlayerName()), unreadable),
               box::Buttons::OkOnly | box::Icon::Exclamation);

    for (int i = 0; i < 5; ++i) {
        const QString list = Ctl(QStringLiteral("cmbSpell"), i);
        // A spell's number, whatever its width: no slot's entry holds another.
        const Int32 wanted = s[static_cast<size_t>(i + 1)];
        int found = -1;
        for (int k = 0; k < controls_.ListCount(list); ++k) {
            if (controls_.ItemData(list, k) == wanted) {
                found = k;
                break;
            }
        }
        // Each selection runs the list's click, as a player's choice does.
        controls_.SetListIndex(list, found >= 0 ? found : 0);
    }
    // A spell learnt during the adventure re-selects the slots only: the
    // colours, filters and mantra levels chosen since the start stay.
    if (later) return;

    for (int i = 0; i < displayoptions::kColorCount; ++i) {
        const Int32 colour = s[static_cast<size_t>(6 + i)];
        if (colour != -1) displayoptions::Color_Slot(i) = colour;
    }
    Filter_PlayerMiss = num::Flag(s[14] != 0);
    Filter_MonsterMiss = num::Flag(s[15] != 0);
    const std::function<void(Int32)> setLevel[] = {
        [&](Int32 v) { p->SetMantra1(v); }, [&](Int32 v) { p->SetMantra2(v); }, [&](Int32 v) { p->SetMantra3(v); },
        [&](Int32 v) { p->SetMantra4(v); }, [&](Int32 v) { p->SetMantra5(v); }};
    for (int i = 0; i < 5; ++i) {
        const Int32 level = s[static_cast<size_t>(16 + i)];
        if (level != -1) setLevel[i](level);
    }
}
