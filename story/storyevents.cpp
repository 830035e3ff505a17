// The story events outside the final dungeon: the village greeting, the
// scenes the talk and give scripts start, the portal the mist worm leaves
// and the two returns from death.
#include "story/storyevents_internal.h"

namespace story {

namespace {

// Room_Line makes a room-bound line with an empty elsewhere text, so it shows only while the hero
// stands in the event's room and prints nothing anywhere else; Line makes an unbound one that
// prints wherever the hero is.
Say Room_Line(const char* text, Ink ink = Ink::Green) { return Say{QString::fromUtf8(text), ink, true, {}}; }
Say Line(const char* text, Ink ink = Ink::Green) { return Say{QString::fromUtf8(text), ink, false, {}}; }

// Event 11 has no fight and three spaced steps. Its last step's next is EndEvent, so the greeting
// stops after Palmino's third line and the ticks between steps print nothing.
Event Greeting() {
    return {StoryEvent(11), QStringLiteral("greeting in the village of dungeon 1"), {}, {
        {2, {Room_Line("'Ho there young fella!' shouts Palmino. 'Welcome to my fair village!'", Ink::White)}},
        {5, {Room_Line("'Not much of a talker are you? Well you must be here to help out the Brotherhood. Well my "
                       "village is here to help you out', says Palmino", Ink::White)}},
        {8, {Room_Line("'Well, lookie here. Lemme know if you might need some help. I got this handy little "
                       "practice sword on me. Great for starters, you should give it a shot.'", Ink::White)},
         EndEvent},
    }};
}

// The last step is 11, where the event room gets the dropped item and two hostile creatures before
// Refill runs, so the refilled list already holds them. The default Refill refills from the hero's
// room even if the hero is elsewhere. This step leaves next at Continue, with no EndEvent.
Event Great_Oak() {
    return {StoryEvent(31), QStringLiteral("the Great Oak"), {}, {
        {1, {Room_Line("You pour the potion onto the roots of the Oak.")}},
        {3, {Room_Line("The roots begin to turn black.")}},
        {5, {Room_Line("There is a foul stench coming from the roots and the leaves on the tree begin to wither.")}},
        {7, {Room_Line("The bark of the Great Oak begins it turn black and crackling sounds eminate from with the "
                       "tree!")}},
        {9, {Room_Line("The Great Oak shatters and you feel the forest cry out in pain!")}},
        {11, {Room_Line("Two earth elementals crawl from the ground and attack!", Ink::White),
              Line("The Great Oak dropped something.", Ink::MonsterDrop),
              Dropped(100061),
              Creature(100009, true, Place::EventRoom),
              Creature(100010, true, Place::EventRoom),
              Refill{}}},
    }};
}

// Geezeek's three lines come four ticks apart, at steps 2, 6 and 10, and the third step ends the
// event.
Event Geezeek() {
    return {StoryEvent(81), QStringLiteral("Geezeek's story"), {}, {
        {2, {Room_Line("You begin to ask Geezeek about the Hole. He responds, 'Not so loud! My people are blind, "
                       "but our ears are sharp and every word carries down here. I have not met a human in a very "
                       "long time... You must be after the evil, are you not?'", Ink::White)}},
        {6, {Room_Line("He starts again, 'This evil has long since plagued my kind before yours, im sure. There is "
                       "a portal, sealed by our King. He was kind and fair once, but now he is corrupt, and the "
                       "evil comes through that portal.'", Ink::White)}},
        {10, {Room_Line("'The king has the portal sealed in a book called the Book of Eternals. But the book lacks "
                        "its pages. Find them and complete the book, and you can open the portal.' With that, "
                        "Geezeek turns back to his own affairs.", Ink::White)},
         EndEvent},
    }};
}

// Steps 1 to 7 are unbound, so the waiting lines print wherever the hero goes. From step 9 on, the
// lines are room-bound. At step 11, a hero in the event room sees the king's threat and a hero
// anywhere else gets the distant scream. The king is hostile and carries an item of template
// 100252. The three creatures of class 168 keep their NPC flag.
Event Forged_Documents() {
    return {StoryEvent(82), QStringLiteral("the forged documents"), {}, {
        {1, {Line("You patiently wait around")}},
        {3, {Line("It seems like forever.")}},
        {5, {Line("You begin pacing back and forth when you hear yelling in the distance.")}},
        {7, {Line("You can't tell what theyre saying but you think you hear the words forged and documents.")}},
        {9, {Room_Line("Suddenly bursting in the room is an enormous Moleman wearing a crown!")}},
        {11, {Say{QStringLiteral("The Moleman king screams, 'YOU SHALL DIE INFILTRATOR!!'"), Ink::White, true,
                  QStringLiteral("In the distance you hear someone scream, 'Where are you pathetics "
                                 "infiltrator!!'")},
              Creature(100057, true, Place::EventRoom, 100252),
              Creature(168, false, Place::EventRoom),
              Creature(168, false, Place::EventRoom),
              Creature(168, false, Place::EventRoom),
              Refill{}}},
    }};
}

// At step 4 the two figures appear in the event room, but Refill{true} refreshes the monster list
// only if the hero stands in that room. The last step, 17, gives no EndEvent.
Event Portal_To_Hell() {
    return {StoryEvent(91), QStringLiteral("the portal to Hell"), {}, {
        {1, {Room_Line("A blue portal opens up.")}},
        {4, {Room_Line("You see two figures pass through the portal, one in Thyreal and the other is Nelda"),
             Creature(100060, false, Place::EventRoom),
             Creature(100061, false, Place::EventRoom),
             Refill{true}}},
        {7, {Room_Line("'You hero, ' Nelda begins to speak, ' you are close! I can use the essence of the worm you "
                       "defeated to create the next portal!'", Ink::White)}},
        {11, {Room_Line("'We have been following you closely, ' Thyreal says. 'After she opens the portal we will "
                        "head back and find as many allies as we can to come support you.'", Ink::White)}},
        {14, {Room_Line("Nelda begins to wave her hand and a red portal opens in the air.")}},
        {17, {Room_Line("'I've opened the portal to Hell. This portal will take you directly to him. We wary my "
                        "friend, he will be a tricky one.'")}},
    }};
}

// The two returns from death share their first, third and last lines.
Event Return_From_Death(Int16 state, const char* second, const char* fourth, const char* fifth) {
    // For 1000 the scene name differs, the last step gives back the four town and talk buttons but
    // not the exits, and it hands over to event 101, the first of the final chain. For example,
    // state 999 gets GiveBack{true}, so the exits come back too, and its next is EndEvent.
    const bool finalDungeon = state == 1000;
    return {state,
            finalDungeon ? QStringLiteral("return from death in the final dungeon")
                         : QStringLiteral("return from death"),
            {},
            {
                {2, {Line("You feel formlessness. You look about your surroundings and see things from an outside "
                          "perspective.")}},
                {5, {Line(second)}},
                {8, {Line("You begin to feel warm and hear a soft voice.")}},
                {10, {Line(fourth)}},
                {13, {Line(fifth)}},
                {16, {Line("There is a sudden rush as your life passes through your eyes and the world is spinning "
                           "out of control!")}},
                {19, {Line("You feel whole again.", Ink::Yellow), GiveBack{!finalDungeon}},
                 finalDungeon ? Int16(101) : EndEvent},
            }};
}

// The push order keeps Events() in rising number order: 11, 31, 81, 82 and 91, then the final
// chain 101 to 114, then 999 and 1000. Final_Chain's returned vector lives for the whole loop, so
// its events can be moved out.
std::vector<Event> Build_Events() {
    std::vector<Event> events{Greeting(), Great_Oak(), Geezeek(), Forged_Documents(), Portal_To_Hell()};
    for (Event& e : Final_Chain()) events.push_back(std::move(e));
    events.push_back(Return_From_Death(
        StoryEvent(999),
        "You feel weightlessness as you float about. Passers by don't seem to notice you, as even a few pass "
        "through you.",
        "'You have not finished what you are destined to complete', the voice is soft and warm to listen to.",
        "'Return to your destiny and complete the cycle of peace and violence.'"));
    events.push_back(Return_From_Death(
        StoryEvent(1000), "You feel weightlessness as you float about. Your body lies on the floor, surrounded by hells minions",
        "'You have failed but I can change that destiny.', the voice is soft and warm to listen to.",
        "'I will bend the strands of time. Return to where you first entered hell and make this onslaught "
        "successful.'"));
    return events;
}

}  // namespace

const std::vector<Event>& Events() {
    // The function-local static is built on the first call, and that initialisation is
    // thread-safe. Every later call returns the same unchanging tables.
    static const std::vector<Event> events = Build_Events();
    return events;
}

}  // namespace story
