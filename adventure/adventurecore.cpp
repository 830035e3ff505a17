// The adventure's life cycle: what Load sets up, what Unload saves, the End
// Adventure confirmation, and the handler dispatch shared by every control.
#include "adventure/adventurecore.h"

#include "adventure/controltable.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/contentrows.h"
#include "model/bmerror.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/modalloops.h"
#include "model/msgbox.h"
#include "model/room.h"
#include "model/ruletables.h"

#include <optional>
#include <utility>

namespace {
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Green = 0xFF00;
constexpr Int32 Red = 0xFF;
}  // namespace

// The character's events reach the core's handlers through this binding.
class AdventureCore::PlayerBinding : public IPlayerEvents {
public:
    explicit PlayerBinding(AdventureCore& core) : core_(core) {}
    void Move() override {
        core_.Guarded([this] { core_.EventPlayer_Move(); });
    }
    void Death() override {
        core_.Guarded([this] { core_.EventPlayer_Death(); });
    }
    void LevelUp() override {
        core_.Guarded([this] { core_.EventPlayer_LevelUp(); });
    }
    void Attacking() override {
        core_.Guarded([this] {
            const auto player = CurrentPlayer();
            if (player) core_.EventPlayer_Attacking(player->Monster());
        });
    }

private:
    AdventureCore& core_;
};

class AdventureCore::MonsterBinding : public IMonsterEvents {
public:
    explicit MonsterBinding(AdventureCore& core) : core_(core) {}
    void Death(clsMonster& monster) override {
        core_.Guarded([this, &monster] { core_.EventMonster_Death(monster); });
    }

private:
    AdventureCore& core_;
};

AdventureCore::AdventureCore()
    : playerBinding_(std::make_unique<PlayerBinding>(*this)),
      monsterBinding_(std::make_unique<MonsterBinding>(*this)) {
    controls_.SetClickListener([this](const QString& name) { FireControl(name, QStringLiteral("Click")); });
    RegisterOwnHandlers();
}

AdventureCore::~AdventureCore() {
    if (IAdventureView* view = std::exchange(view_, nullptr)) view->CoreGone();
    if (const auto m = eventMonster_.lock(); m && m->Listener() == monsterBinding_.get()) m->SetListener(nullptr);
    if (const auto p = boundPlayer_.lock(); p && p->Listener() == playerBinding_.get()) p->SetListener(nullptr);
}

namespace {
std::unique_ptr<AdventureCore>& TheAdventure() {
    // Never destroyed by the program's end: the toolkit ends it with exit()
    // from inside the event loop when its display has gone, and a core
    // destroyed then would free its window under the loop that runs it, or
    // under a box of its own. An orderly end has closed the window already.
    static auto* core = new std::unique_ptr<AdventureCore>;
    return *core;
}
}  // namespace

AdventureCore& Adventure() {
    auto& core = TheAdventure();
    if (!core) core = std::make_unique<AdventureCore>();
    return *core;
}

void Renew_Adventure() {
    std::shared_ptr<AdventureCore> old(TheAdventure().release());
    if (!old) return;
    old->Abandon();
    modal::AfterLoops([old]() mutable { old.reset(); });
}

void AdventureCore::Reset_Controls() {
    controls_.Reset();
    RegisterAdventureControls(controls_);
    log_.clear();
    logLength_ = 0;
    logLengthOneBreak_ = 0;
    logCutFront_ = 0;
}

// --- handler dispatch ----------------------------------------------------------

void AdventureCore::SetHandler(const QString& key, std::function<void(Int16 Index)> h) {
    if (!handler::Known(key)) throw UnknownHandler(key);
    handlers_[key] = std::move(h);
}

void AdventureCore::RegisterOwnHandlers() {
    SetHandler(handler::cmdExits_Click, [this](Int16 i) { cmdExits_Click(i); });
    SetHandler(handler::cmdLook_Click, [this](Int16) { cmdLook_Click(); });
    SetHandler(handler::cmdGetGold_Click, [this](Int16) { cmdGetGold_Click(); });
    SetHandler(handler::cmdGetItem_Click, [this](Int16) { cmdGetItem_Click(); });
    SetHandler(handler::cmdGetAll_Click, [this](Int16) { cmdGetAll_Click(); });
    SetHandler(handler::cmbMonsters_Click, [this](Int16) { cmbMonsters_Click(); });
    SetHandler(handler::cmdAttack_Click, [this](Int16) { cmdAttack_Click(); });
    SetHandler(handler::cmdTalk_Click, [this](Int16) { cmdTalk_Click(); });
    SetHandler(handler::cmdClose_Click, [this](Int16) { cmdClose_Click(); });
    // The clock runs only while an adventure is loaded.
    SetHandler(handler::Timer_Timer, [this](Int16) {
        if (loaded_) Timer_Timer();
    });
}

void AdventureCore::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const BMError& e) {
        // A write the file refused is told in its own words, as the store
        // tells it everywhere else.
        if (!e.PlainWords().isEmpty())
            ErrorBox(e, ErrorText::NumberDescription);
        else
            Display(QStringLiteral("Error %1: %2").arg(e.Number()).arg(e.Description()), Red);
    } catch (const std::exception& e) {
        Display(QStringLiteral("Error: %1").arg(QString::fromLocal8Bit(e.what())), Red);
    }
}

void AdventureCore::Fire(const QString& name, const QString& event, Int16 Index) {
    const QString key = name + QLatin1Char('_') + event;
    if (!handler::Known(key)) throw UnknownHandler(key);
    Run_Handler(key, Index);
}

void AdventureCore::Run_Handler(const QString& key, Int16 Index) {
    // A hardcore character that has died acts no more: its row is gone, and
    // a spell, a pick-up or a kill would store it again. Only the clock runs,
    // to end the adventure at its next tick.
    if (HardcoreDeath != 0 && loaded_ && key != handler::Timer_Timer) return;
    std::function<void(Int16)> h;
    if (const auto it = handlers_.find(key); it != handlers_.end()) {
        h = it->second;
    } else if (const auto* installed = Services().Handlers.Find(key)) {
        h = *installed;
    }
    if (h) Guarded([&] { h(Index); });
}

void AdventureCore::FireControl(const QString& objectName, const QString& event, Int16 arg) {
    QString name = objectName;
    Int16 index = arg;
    const qsizetype open = objectName.indexOf(QLatin1Char('('));
    if (open > 0 && objectName.endsWith(QLatin1Char(')'))) {
        bool ok = false;
        const int i = objectName.mid(open + 1, objectName.size() - open - 2).toInt(&ok);
        if (ok) {
            name = objectName.left(open);
            index = static_cast<Int16>(i);
        }
    }
    // The window passes on every event of every control: most have no
    // handler, and nothing runs for them.
    const QString key = name + QLatin1Char('_') + event;
    if (handler::Known(key)) Run_Handler(key, index);
}

// --- forwarded services --------------------------------------------------------

void AdventureCore::Set_Location_Mode(Int16 LocationCode) {
    if (Services().Set_Location_Mode) Services().Set_Location_Mode(LocationCode);
}

void AdventureCore::Reload_All() {
    if (Services().Reload_All) Services().Reload_All();
}

// --- Load ----------------------------------------------------------------------

void AdventureCore::Form_Load() {
    loaded_ = true;
    const auto player = CurrentPlayer();

    HardcoreDeath = 0;
    hardcoreEndShown_ = false;
    TickCount = 0;
    FogLifted = 0;

    switch (CurrentDungeon) {
    case 1:
        EventStep = 0;
        EventState = 11;
        EventRoom = 1;
        break;
    case 9:
        EventState = 0;
        EventStep = 0;
        EventRoom = 0;
        if (player->Find_Inventory_Item_Type(contentrows::ItemType(100249))->ItemNum() == -1) {
            controls_.SetCaption(QStringLiteral("txtCrumb"), QStringLiteral("You cannot tell where you are going."));
        } else {
            FogLifted = -1;
            Display(QStringLiteral("The Helm of Clarity begins to lift the fog."), Green);
        }
        break;
    case 10:
        EventStep = 0;
        EventState = 101;
        EventRoom = 0;
        break;
    default:
        EventStep = 0;
        EventState = 0;
        EventRoom = 0;
        break;
    }

    StockPending = -1;

    if (Services().Fill_Spell_Combos) Services().Fill_Spell_Combos();
    Apply_Player_Settings();

    controls_.SetValue(QStringLiteral("TabMain"), 0);
    controls_.SetValue(QStringLiteral("TabTemple"), 0);
    controls_.SetValue(QStringLiteral("tabStore"), 0);

    if (Services().Fill_Inventory_Filter) Services().Fill_Inventory_Filter();
    Show_Character_Stats();
    Stop_All_Mantras();
    if (Services().Fill_Pub_Menu) Services().Fill_Pub_Menu();

    controls_.SetText(QStringLiteral("txtWimpy"), QString::number(player->Wimpy()));
    controls_.SetEnabled(QStringLiteral("timSpell"), false);
    controls_.SetEnabled(QStringLiteral("Timer"), true);

    player->SetListener(playerBinding_.get());
    boundPlayer_ = player;

    if (BuildMap) BuildMap(CurrentDungeon);

    player->Move(QStringLiteral("Enter"));

    Location = 0;
    controls_.SetCaption(QStringLiteral("lblLocation"), QStringLiteral("Outside"));
    Display(QStringLiteral("You start your adventure!\r\n"), White);

    controls_.SetCaption(QStringLiteral("lblBankMax"), QString::number(rules::kBankLimit) + QStringLiteral(" MAX"));
    controls_.SetForeColor(QStringLiteral("txtCrumb"), White);

    controls_.SetCaption(QStringLiteral("txtRace"), mdlPublic::Race_Name(player->Race()));
    controls_.SetCaption(QStringLiteral("txtGender"), player->Sex() != 0 ? QStringLiteral("Female") : QStringLiteral("Male"));
    controls_.SetCaption(QStringLiteral("txtCharName"), player->PlayerName());
    controls_.SetText(QStringLiteral("txtDesc"), player->PlayerDesc());
}

// --- Unload --------------------------------------------------------------------

void AdventureCore::Form_Unload() {
    if (!loaded_) return;
    Abandon();
    Bind_EventMonster(nullptr);
    const auto player = CurrentPlayer();
    // The character no longer plays here, however the adventure ended.
    if (const auto p = boundPlayer_.lock(); p && p->Listener() == playerBinding_.get()) p->SetListener(nullptr);
    boundPlayer_.reset();

    // The dead character's row is gone and nothing of it may be stored; the
    // adventure still ends into the main menu behind the death screen, as
    // the clock ends it, also when the window is closed before that tick.
    if (HardcoreDeath != 0) {
        Show_Hardcore_End();
        return;
    }

    // A failing save (a full disk) is told once and ends nothing: the
    // adventure still closes into the main menu, and what each save stored
    // in its own transaction stays stored. A refusal the store told in its
    // own words is not followed by "Error saving.".
    const PlainWordsWatch told;
    bool saved = true;
    std::optional<BMError> cause;
    const auto save = [&saved, &cause](const std::function<void()>& step) {
        try {
            step();
        } catch (const BMError& e) {
            saved = false;
            if (!cause) cause = e;
        } catch (const std::exception&) {
            saved = false;
        }
    };
    if (GameDB && player) saved = GameDB->Player_Update(player) != -1;

    ShopStock = {};

    for (int i = 1; i <= RoomCount && i < static_cast<int>(MapRooms.size()); ++i)
        MapRooms[static_cast<std::size_t>(i)].reset();

    EventState = 0;
    EventRoom = 0;
    EventStep = 0;

    if (GameDB && player) {
        Int32 spell[5];
        for (int i = 0; i < 5; ++i) spell[i] = controls_.SelectedData(Ctl(QStringLiteral("cmbSpell"), i), -1);
        save([&] {
            GameDB->Player_Settings_Save(player->PlayerNum(), spell[0], spell[1], spell[2], spell[3], spell[4],
                                         Color_PlayerHit, Color_MonsterHit, Color_MonsterDrop, Color_PlayerDie,
                                         Color_GetItem, Color_MonsterDeath, Color_SpellCast, Color_Mantra,
                                         Filter_PlayerMiss != 0, Filter_MonsterMiss != 0);
        });
        save([&] {
            GameDB->Player_Mantra_Settings_Save(player->PlayerNum(), player->Mantra1(), player->Mantra2(),
                                                player->Mantra3(), player->Mantra4(), player->Mantra5());
        });
    }
    if (!saved) TellOnce(told, cause ? &*cause : nullptr, QStringLiteral("Error saving."));

    if (ShowMainMenu) ShowMainMenu();
}

void AdventureCore::Abandon() {
    loaded_ = false;
    controls_.SetEnabled(QStringLiteral("Timer"), false);
    controls_.SetEnabled(QStringLiteral("timSpell"), false);
}

void AdventureCore::Unload() {
    if (!loaded_) return;
    if (view_) view_->UnloadWindow();
    // A view that did not run the unload (or no view at all): run it here.
    if (loaded_) Form_Unload();
}

void AdventureCore::cmdClose_Click() {
    const int answer = MsgBox(QStringLiteral("Are you sure you want to end the adventure?"),
                              box::Buttons::YesNo | box::Icon::Question, QStringLiteral("Quit Game"));
    // The clock keeps ticking under the box: a tick may have ended the
    // adventure meanwhile, and then the answer means nothing.
    if (answer == box::Answer::Yes && loaded_) Unload();
}
