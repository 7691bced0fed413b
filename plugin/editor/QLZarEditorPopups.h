#pragma once
// The contents of the editor's 31 pop-up layers: the modulation pop-ups (amount knobs, a
// Reset button, learn and forget) and the MIDI pop-ups (learn and forget only), and the
// amount knobs of the modulation strip. Shared by the construction and the dispatch.

namespace QLZarPopups {

enum Kind { kThree, kFourRaised, kFourLowered, kMidi };

struct Popup {
    int layer;     // QLZarLayer index
    Kind kind;
    int knobs[4];  // pop-up amount ids, left to right (0 where none)
    int reset;     // 0 where none
    int learn;
    int forget;
};

constexpr int kCount = 31;
extern const Popup kPopups[kCount];

// The pop-up that holds the learn or forget button with this tag, or null.
const Popup* byLearnButton(int tag);
const Popup* byForgetButton(int tag);
// True for the Reset buttons of the modulation pop-ups.
bool isReset(int tag);

}  // namespace QLZarPopups
