#pragma once
// The adventure: one character in one generated dungeon. The core holds the
// per-adventure state and runs the window's handlers; it never touches a
// widget. frmStart shows the control model and the log and forwards the
// player's clicks here; tests drive the core with no window, or with a fake
// view.
//
// The class is shared by several parts of the adventure. Each part declares
// its members in a block of its own, headed by a comment naming the subject,
// and defines them in its own .cpp file.
#include "adventure/controlmodel.h"
#include "adventure/handlernames.h"
#include "adventure/tickguard.h"
#include "model/keyedcollection.h"
#include "model/monster.h"
#include "model/numeric.h"
#include "model/player.h"
#include "model/programstate.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class clsItem;
class clsRoom;

// What the core asks of the window it runs behind. Every member has a
// harmless default so that a test view overrides only what it checks.
class IAdventureView {
public:
    virtual ~IAdventureView() = default;
    // Closes the window; the window's close runs the core's Form_Unload once.
    virtual void UnloadWindow() {}
    virtual void ShowWindow() {}
    virtual void HideWindow() {}
    virtual void SetCaption(const QString& caption) { (void)caption; }
    // Puts the keyboard focus on a named control.
    virtual void SetFocusTo(const QString& name) { (void)name; }
    // Shows the death screen of a hardcore character (frmHCDeath).
    virtual void ShowDeathScreen() {}
    // The core is being destroyed: the window, which refers to it, must not
    // outlive it. Called once, with the view already detached.
    virtual void CoreGone() {}
};

// One line of the message log.
struct LogLine {
    QString text;  // without the line break
    Int32 color = 0xFFFFFF;
    QString font;
};

class AdventureCore {
public:
    AdventureCore();
    ~AdventureCore();
    AdventureCore(const AdventureCore&) = delete;
    AdventureCore& operator=(const AdventureCore&) = delete;

    // --- window and controls ------------------------------------------------
    ControlModel& Controls() { return controls_; }
    const ControlModel& Controls() const { return controls_; }
    // Puts the controls back to the window's design and empties the log (a
    // new window does this: its log box starts empty).
    void Reset_Controls();
    void SetView(IAdventureView* view) { view_ = view; }
    IAdventureView* View() const { return view_; }

    // Runs a control's event: the core's own handler or one installed by the
    // town and story (Services().Handlers), under the error rule of the
    // handlers: an error is reported as one red line and the game goes on.
    // `name` is the base name ("cmdExits"), `event` "Click", "DblClick",
    // "MouseMove", ...; together they must make a handler name
    // (adventure/handlernames.h), or UnknownHandler is thrown. A known name
    // without an installed handler does nothing.
    void Fire(const QString& name, const QString& event, Int16 Index = 0);
    // An event as the window passes it on, for a control's full objectName
    // ("cmdExits(2)" -> cmdExits, 2): the window passes every event of every
    // control, so one that makes no handler name does nothing.
    void FireControl(const QString& objectName, const QString& event, Int16 arg = 0);
    // Runs a piece of the game under the handlers' error rule.
    void Guarded(const std::function<void()>& action);
    // Registers a handler of the core's own controls under a handler name;
    // UnknownHandler for any other.
    void SetHandler(const QString& key, std::function<void(Int16 Index)> h);

    // How the map is built: the window's opener puts in mdlMap::Build_Map,
    // tests their own; empty builds nothing.
    std::function<void(Int32 dungeon)> BuildMap;
    // What the window's Unload shows at its end (the main menu; set by the
    // program's installer).
    std::function<void()> ShowMainMenu;

    // --- life cycle -----------------------------------------------------------
    Int32 TickCount = 0;
    Int16 HardcoreDeath = 0;
    Int16 FogLifted = 0;
    Int16 EventState = 0;
    Int16 EventStep = 0;
    Int32 EventRoom = 0;
    Int16 StockPending = 0;
    // Keyed by LongName, in the order of the shop list's lines.
    KeyedCollection<std::shared_ptr<clsItem>> ShopStock;
    bool HealingOn = false;
    bool AttackOn = false;
    bool DefenseOn = false;
    bool BerserkOn = false;
    Int16 SpeedOn = 0;
    // True between Form_Load and Form_Unload.
    bool Loaded() const { return loaded_; }

    void Form_Load();
    // Never cancels; runs once per load whoever closes the window.
    void Form_Unload();
    void cmdClose_Click();
    // Ends the adventure without asking (the tray's Exit, the close box):
    // closes the window, or runs Form_Unload when there is none.
    void Unload();
    // Drops the adventure at once, saving nothing (the program-wide reset):
    // a handler still waiting under a box finds it over.
    void Abandon();

    // --- message log ----------------------------------------------------------
    void Display(const QString& DisplayStr, Int32 Color);
    const std::vector<LogLine>& LogLines() const { return log_; }
    // The log's text as the box holds it: every line followed by CR LF, less
    // what the length rule has cut from the front.
    QString LogText() const;
    // The characters the length rule has cut off the first kept line.
    int LogCutFront() const { return logCutFront_; }
    // The length of LogText() with each CR LF pair as one line break, as the
    // log box holds it.
    int LogLengthOneBreak() const;
    // The listener is told of each appended line and of each cut (the number
    // of characters removed from the front).
    struct LogListener {
        std::function<void(const LogLine&)> appended;
        std::function<void(int chars)> cut;
    };
    void SetLogListener(LogListener l) { logListener_ = std::move(l); }
    const LogListener& Log_Listener() const { return logListener_; }
    static QString Player_Hit_Message(const QString& MonsterName, Int16 Damage);
    static QString Monster_Hit_Message(const QString& MonsterName, Int16 Damage);
    static QString Monster_Difficulty_Text(Int16 MonsterLevel);

    // --- room view, movement and picking up -------------------------------------
    void cmdExits_Click(Int16 Index);
    void cmdExits_KeyDown(Int16 Index, Int16 KeyCode, Int16 Shift);
    void cmdExits_KeyUp(Int16 Index, Int16 KeyCode, Int16 Shift);
    void Show_Room();
    void cmdLook_Click();
    void cmdGetGold_Click();
    void cmdGetItem_Click();
    void cmdGetAll_Click();
    void cmbMonsters_Click();
    void cmdAttack_Click();
    void cmdTalk_Click();

    // --- room lists -----------------------------------------------------------
    void Fill_Room_Items(const std::shared_ptr<clsRoom>& objRoom);
    void Fill_Room_Monsters(const std::shared_ptr<clsRoom>& objRoom);
    void Add_Room_Item(const std::shared_ptr<clsItem>& objItem);
    void Remove_Room_Item(Int32 ItemNum);
    static QString Get_Room_Monster_Names(const std::shared_ptr<clsRoom>& objRoom);

    // --- entity events --------------------------------------------------------
    void EventPlayer_Move();
    void EventPlayer_Death();
    void EventPlayer_LevelUp();
    void EventPlayer_Attacking(const std::shared_ptr<clsMonster>& objMonster);
    void EventMonster_Death(clsMonster& objMonster);
    // Binds EventMonster to the monster (the clock, at every tick); no object
    // or a blank monster unbinds it.
    void Bind_EventMonster(const std::shared_ptr<clsMonster>& objMonster);
    // Completes the interface: nothing in the game calls it.
    std::shared_ptr<clsMonster> EventMonster() const { return eventMonster_.lock(); }
    void Remove_Monster_From_List(Int32 MonsterNum);
    // A monster brought to 0 or below whose death no handler took (it was
    // not the bound target) stays in its room with 1 hit point.
    static void Keep_Unhandled_Alive(const std::shared_ptr<clsMonster>& objMonster);

    // --- town and story services the window offers (forwarded to the hooks) ---
    void Set_Location_Mode(Int16 LocationCode);
    void Reload_All();

    // --- game clock, panels and saved settings (the clock's part) -------------
    void Timer_Timer();
    void Show_Character_Stats();
    void Stop_All_Mantras();
    void Set_Mantra_Indicator(Int16 Index, Int16 Off);
    Int16 Count_Active_Mantras();
    void Apply_Player_Settings();
    // The target's name and hit points beside the monster bar.
    void Show_Attack_Target(const std::shared_ptr<clsMonster>& objMonster);
    void Sober_Up();
    void Regenerate_Mana();
    void Regenerate_Hitpoints();
    // The healing mantra's mana cost of this tick, 0 when it did not heal.
    Int16 Apply_Healing_Mantra();
    // How the hardcore end unloads the character in the main menu (the
    // menu's own Unload; without one the character is simply replaced).
    std::function<void()> UnloadMenuCharacter;
    // Holds the clock off while a tick runs, boxes it opened included.
    TickGuard ClockGuard;
    // What one tick carries from step to step.
    struct TickValues {
        Int16 mantraCost = 0;
        bool defenseApplied = false;
        bool fighting = false;
        Int32 guildGain = 0;
        Int16 speed = 0;
        double armour = 0;
        double attackRating = 0;
        double damage = 0;
        std::shared_ptr<clsMonster> target;
    };

    // --- keyboard map and window controls (the effects' part) ------------------
    // 0 when the key belongs to the map, else the key code unchanged.
    Int16 Key_Press(Int16 KeyCode);
    // The wimpy box takes digits and backspace only: 0 drops the character.
    static Int16 txtWimpy_KeyPress(Int16 KeyAscii);
    // Leaving the wimpy box stores its number as the character's Wimpy.
    void txtWimpy_LostFocus();

    // --- item effects and special attacks (the effects' part) -----------------
    // Called by the clock's rounds; both raise BMError on an overflow, which
    // the clock reports.
    void Apply_Item_Effect(const std::shared_ptr<clsMonster>& objMonster, Int16 Percent_Effect,
                           const QString& Effect_Msg, Int16 Amount, Int16 Effect);
    void Monster_Special_Attack(const std::shared_ptr<clsMonster>& objMonster);

private:
    // --- the clock's steps ---------------------------------------------------
    void Clock_Tick();
    void Hardcore_Exit();
    // The end of a hardcore death: the main menu without the character,
    // and the death screen in front of it.
    void Show_Hardcore_End();
    void Player_Rounds(TickValues& t);
    void Item_Effects(TickValues& t);
    // False when a hardcore death ended the tick.
    bool Monster_Rounds(TickValues& t);
    void Mantra_Upkeep(TickValues& t);
    void Effect_Countdowns();
    void Wimpy_Flight();
    // The first load of the settings puts everything back; a later one in
    // the same adventure only re-selects the spell slots.
    bool Settings_Applied_This_Adventure() const;

    class PlayerBinding;
    class MonsterBinding;
    void RegisterOwnHandlers();
    void Run_Handler(const QString& key, Int16 Index);
    std::shared_ptr<clsMonster> Chosen_Room_Monster(const QString& busy, const QString& noChoice,
                                                    const QString& noneHere);
    void Clear_Target();

    ControlModel controls_;
    IAdventureView* view_ = nullptr;
    std::map<QString, std::function<void(Int16)>> handlers_;
    std::vector<LogLine> log_;
    int logLength_ = 0;  // characters the box holds
    int logLengthOneBreak_ = 0;  // the same with each CR LF as one
    int logCutFront_ = 0;  // characters cut off the first kept line
    LogListener logListener_;
    bool loaded_ = false;
    bool hardcoreEndShown_ = false;
    std::unique_ptr<IPlayerEvents> playerBinding_;
    std::unique_ptr<IMonsterEvents> monsterBinding_;
    std::weak_ptr<clsMonster> eventMonster_;
    std::weak_ptr<clsPlayer> boundPlayer_;
};

// The one adventure of the program.
AdventureCore& Adventure();
// Replaces it by a fresh one (the layer's reset; no window may refer to the
// old one any more). The old one is dropped at once but freed only after the
// modal loops running now (model/modalloops.h): its handler may wait in one.
void Renew_Adventure();

// The adventure layer's program-wide state: its windows, the core, the
// hooks of the town and story and the panel builders.
BM_PROGRAM_STATE_RESET(5, "adventure", ResetAdventureState)
