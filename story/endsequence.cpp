/*
 * Keeps the ending's two text columns as plain models and moves them on timer ticks. Display
 * appends one line to both columns through Append. Append records a span for that line and trims
 * the oldest characters once the text grows past rules::kLogMaxChars. It leaves the first column's
 * caret at the line's start, while Display moves the second column's caret to the end. Form_Load
 * must run before the ticks, because it sets Counter to 1 and puts the first caret at 1. Each
 * Timer1_Timer call then moves that caret one character until it reaches the final CR LF. It
 * counts ticks there, then hides the first column, shows the second and stops.
 */
#include "story/endsequence.h"

#include "model/gamerules.h"

#include <algorithm>

namespace story {

namespace {

void Append(EndBox& box, const QString& text, Int32 color) {
    box.text += text + QStringLiteral("\r\n");
    // The length includes the two line-end characters, so a 10-character text gets a 12-character
    // span ending exactly at the new end of box.text.
    const int length = static_cast<int>(text.size()) + 2;
    const int start = static_cast<int>(box.text.size()) - length;
    box.spans.push_back({start, length, QStringLiteral("Tempus Sans ITC"), color});
    // Every append puts the caret at the start of the line just added, not at the end of the text.
    box.caret = start;
    if (box.text.size() <= rules::kLogMaxChars) return;
    // Trimming drops a fixed block from the front, so each stored position must shift back by
    // kLogCutChars, clamped at 0.
    box.text.remove(0, rules::kLogCutChars);
    box.caret = std::max(0, box.caret - rules::kLogCutChars);
    std::vector<EndBox::Span> kept;
    for (EndBox::Span s : box.spans) {
        // The end is computed before start is clamped. A span at 10 of length 20 with a cut of 15
        // ends at 15, starts at 0 and keeps 15 characters.
        const int end = s.start + s.length - rules::kLogCutChars;
        s.start = std::max(0, s.start - rules::kLogCutChars);
        s.length = end - s.start;
        // A span lying wholly inside the removed block comes out with a length of 0 or less and is
        // dropped.
        if (s.length > 0) kept.push_back(s);
    }
    box.spans = std::move(kept);
}

}  // namespace

const QString& EndSequence::Story() {
    static const QString story = QStringLiteral(
    "... And through the darkness he appeared. Baal'Zok, lord of the pit, stepped out of the black "
    "with the stench of death and decay rolling before him like a fog. I raised my blade, alone on "
    "that island of stone, and I thought my end had come. Then the air tore open behind me. Through "
    "the magical pathway that the Seer Nelda had woven came my old comrades, every one of them, their "
    "weapons bright against the fires of Hell. They threw themselves upon the army of the pit. I saw "
    "them fall, one by one, each taking a host of demons down with them, until at last only Baal'Zok "
    "and I were left standing in the smoke. What happened then I can hardly tell. Our battle twisted "
    "the very planes of existence. The sky split and the sea of fire boiled over, and the wounds we "
    "made scarred the world so deeply that the gods themselves reached down and took magic from the "
    "hands of all creatures, so that no one could ever fight such a war again. When the lava finally "
    "cooled, I saw the demon before me, impaled upon my blade, his burning eyes gone dark. I felt my "
    "own strength run out of me and I sank into the darkness, and my last thought was to wonder "
    "whether this was the final death of the war, or only mine.... Eventually the darkness came to "
    "light. I dreamt of a meadow full of flowers, where fairies danced in the sunlight over the tall "
    "grass. My fallen friends were there, Hemmo and Thyreal and Palmino and Lord Skye, whole again "
    "and smiling, and one by one they came and embraced me. It is over, they told me, it is over, you "
    "can rest now. I woke in a soft, warm bed under a low wooden roof, with the smell of fresh bread "
    "in the air. Beside me sat Pinco, a halfling from the village of Palmino, humming softly to "
    "himself as he mended a worn boot. He told me that he had found me lying unconscious in a field "
    "outside the village, with no memory of how I got there, and that he had carried me home on his "
    "cart. He told me that what remained of the Brotherhood was riding out across the land, "
    "scattering the last of the evil forces before them, and that the people were already rebuilding "
    "their homes. Then he smiled, patted my hand and said the words I had waited so long to hear. It "
    "was finally over. THE END");
    return story;
}

EndSequence::EndSequence() { txtEnd2.visible = false; }

void EndSequence::Form_Load() {
    Counter = 1;
    Display(Story(), 0xFFFFFF);
    // The caret starts at 1 and not at 0, so the scroll begins one character in.
    txtEnd.caret = 1;
}

void EndSequence::Display(const QString& text, Int32 color) {
    Append(txtEnd, text, color);
    Append(txtEnd2, text, color);
    // This overrides the line-start caret that Append set, so the second column always stands at
    // its end.
    txtEnd2.caret = static_cast<int>(txtEnd2.text.size());
}

void EndSequence::Timer1_Timer() {
    if (!Timer1Enabled) return;
    // Equality holds when the caret sits on the CR of the last CR LF. The story has no breaks of
    // its own, so for a 1000-character story the text is 1002 long and the wait starts at caret
    // 1000, 999 ticks after caret 1.
    if (txtEnd.text.size() == txtEnd.caret + 2) {
        const Int16 before = Counter;
        Counter = num::Add16(Counter, 1);
        // The value before the add is compared. Counter starts at 1, so the swap comes on the
        // 199th tick spent at the end.
        if (before != WaitTicks) return;
        Timer1Enabled = false;
        txtEnd.visible = false;
        txtEnd2.visible = true;
        txtEnd2.caret = static_cast<int>(txtEnd2.text.size());
        return;
    }
    // The clamp keeps the caret within the text even if a tick comes with the caret already at its
    // end.
    txtEnd.caret = std::min(txtEnd.caret + 1, static_cast<int>(txtEnd.text.size()));
}

}  // namespace story
