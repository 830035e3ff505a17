// The message log and the sentences of combat.
#include "adventure/adventurecore.h"

#include "model/gamerules.h"
#include "model/globals.h"

#include <array>

namespace {
const QString LineBreak = QStringLiteral("\r\n");

// What is left of a line's text + CR LF from `from` on, as the box holds it:
// a CR LF pair inside the text counts once, and the closing pair once if
// its CR is kept.
int OneBreakLength(const QString& text, qsizetype from) {
    const qsizetype size = text.size();
    if (from > size) return from == size + 1 ? 1 : 0;
    int length = static_cast<int>(size - from) + 1;
    for (qsizetype k = from + 1; k < size; ++k)
        if (text[k] == QLatin1Char('\n') && text[k - 1] == QLatin1Char('\r')) --length;
    return length;
}
}  // namespace

void AdventureCore::Display(const QString& DisplayStr, Int32 Color) {
    LogLine line{DisplayStr, Color, DisplayFont};
    log_.push_back(line);
    logLength_ += static_cast<int>(DisplayStr.size()) + 2;
    // Kept as lines come and go: the box asks for it at every cut, and
    // counting every kept line again read the whole log each time.
    logLengthOneBreak_ += OneBreakLength(DisplayStr, 0);
    if (logListener_.appended) logListener_.appended(line);

    if (logLength_ > rules::kLogMaxChars) {
        // The cut ignores line boundaries: the oldest kept line may lose its
        // head, even part of its line break.
        // The whole lines go in one erase: one at a time moved every kept
        // line once per line cut.
        int remaining = rules::kLogCutChars;
        std::size_t gone = 0;
        while (remaining > 0 && gone < log_.size()) {
            const QString& text = log_[gone].text;
            logLengthOneBreak_ -= OneBreakLength(text, logCutFront_);
            const int full = static_cast<int>(text.size()) + 2 - logCutFront_;
            if (full <= remaining) {
                remaining -= full;
                ++gone;
                logCutFront_ = 0;
            } else {
                logCutFront_ += remaining;
                remaining = 0;
                logLengthOneBreak_ += OneBreakLength(text, logCutFront_);
            }
        }
        log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(gone));
        logLength_ -= rules::kLogCutChars;
        if (logListener_.cut) logListener_.cut(rules::kLogCutChars);
    }
}

int AdventureCore::LogLengthOneBreak() const { return logLengthOneBreak_; }

QString AdventureCore::LogText() const {
    QString out;
    out.reserve(logLength_);
    for (std::size_t i = 0; i < log_.size(); ++i) {
        const QString full = log_[i].text + LineBreak;
        out += i == 0 ? full.mid(logCutFront_) : full;
    }
    return out;
}

namespace {
struct HitBand {
    int upTo;  // the highest damage of the band
    const char* playerFirst;
    const char* playerLast;
    const char* monster;
};

// The damage bands of a blow; the last one takes everything above.
constexpr std::array<HitBand, 23> HitBands{{
    {0, "You hit the ", " but do no damage.", " hits you but does no damage."},
    {2, "You nicked the ", ".", " nicks you."},
    {9, "You scrape the ", ".", " scrapes you."},
    {14, "You hit lightly the ", ".", " hits lightly you."},
    {19, "You hit the ", ".", " hits you."},
    {24, "You hit the ", " hard.", " hits you hard."},
    {29, "You hit the ", " very hard.", " hits you very hard."},
    {39, "You smash the ", " hard.", " smashes you."},
    {59, "You smash the ", " real hard.", " smashes you hard."},
    {79, "You smash the ", " very hard.", " smashes you very hard."},
    {99, "You pulverize the ", ".", " pulverizes you."},
    {119, "You pulverize the ", " hard.", " pulverizes you hard."},
    {139, "You pummel the ", " into peices.", " pummels you into peices."},
    {179, "You DESTROY the ", "!", " DESTROYS you!"},
    {199, "You DEVASTATE the ", "!", " DEVASTATES you!"},
    {239, "You ANNHILATE the ", "!", " ANNHILATES you!"},
    {279, "You MAUL the ", " to shreds!", " MAULS you to shred!"},
    {319, "You FLATTEN the ", "!!", " FLATTENS you!!"},
    {359, "You SQUASH the ", " like a pancake!!", " SQUASHES you like a pancake!!"},
    {399, "You BREAK the ", "!!", " BREAKS you!!"},
    {439, "You MASSACRE the ", "!!", " MASSACRES you!!"},
    {479, "You hit the ", " so hard, you thought it died!!!!", " hit you so hard, you thought you died!!!!"},
    {32767, "You OBLITERATE the ", " into pieces!!", " OBLITERATES you into pieces!!"},
}};

const HitBand& BandOf(Int16 damage) {
    for (const HitBand& b : HitBands)
        if (damage <= b.upTo) return b;
    return HitBands.back();
}
}  // namespace

QString AdventureCore::Player_Hit_Message(const QString& MonsterName, Int16 Damage) {
    const HitBand& b = BandOf(Damage);
    return QString::fromLatin1(b.playerFirst) + MonsterName + QString::fromLatin1(b.playerLast);
}

QString AdventureCore::Monster_Hit_Message(const QString& MonsterName, Int16 Damage) {
    return MonsterName + QString::fromLatin1(BandOf(Damage).monster);
}

QString AdventureCore::Monster_Difficulty_Text(Int16 MonsterLevel) {
    const auto player = CurrentPlayer();
    const int d = static_cast<int>(num::Sub16(player ? player->Level() : 0, MonsterLevel));
    if (d >= 6) return QStringLiteral("This Monster is a gnat compared to you.");
    if (d >= 4) return QStringLiteral("This Monster Looks easy.");
    switch (d) {
    case 3: return QStringLiteral("This Monster Looks relatively easy.");
    case 2: return QStringLiteral("This Monster shouldn't be a problem.");
    case 1: return QStringLiteral("This Monster could pose a problem on an off day.");
    case 0: return QStringLiteral("This Monster looks as tough as you.");
    case -1: return QStringLiteral("This Monster could pose a big problem.");
    case -2: return QStringLiteral("This Monster looks really tough.");
    case -3: return QStringLiteral("This Monster could rip your head off.");
    default: return QStringLiteral("This Monster will Kill you.");
    }
}
