#pragma once
// QLKeyboardView: an on-screen piano keyboard of whole octaves drawn from film strips. A
// click or slide turns the pointer into a MIDI key and posts note-on and note-off
// requests into a key-state record that the note player takes them from (or, in select
// mode, makes the key the view's value). It lights every key the record marks as
// sounding. Two octave buttons, whose listener is the keyboard, move the lowest note.
// GUI thread; the record is shared with the note player through its atomic words.
#include <atomic>
#include <cstdint>

#include "QLLib/gui/QLControl.h"

// The record shared by a keyboard and the note player. A request field holds -1 while
// nothing is pending; the note player sets it back to -1 when it takes the request.
struct QLKeyState {
    std::atomic<uint32_t> pressedMask[4] = {{0u}, {0u}, {0u}, {0u}};  // key k sounds: bit k % 32 of word k / 32
    int8_t keyMarks[128] = {};  // extra film-strip frames per key
    int32_t unused = 0;
    std::atomic<int32_t> noteOnKey{-1};
    std::atomic<int32_t> noteOffKey{-1};
    std::atomic<int32_t> noteOnVelocity{0};
    std::atomic<int32_t> noteOffVelocity{0};

    bool sounds(int key) const
    {
        return key >= 0 && key < 128 && ((pressedMask[key / 32].load() >> (key % 32)) & 1u);
    }
    int mark(int key) const { return key >= 0 && key < 128 ? keyMarks[key] : 0; }
};

class QLKeyboardListener {
public:
    virtual ~QLKeyboardListener() = default;
    virtual void keyPressed(int key, int velocity, int rightButton) = 0;
};

// What the two keyboards share: their pictures, geometry and the mapping of a point to a key.
struct QLKeyboardLayout {
    CRect blackKeyRects[5];
    CBitmap* whiteBitmapCF = nullptr;
    CBitmap* whiteBitmapDGA = nullptr;
    CBitmap* whiteBitmapEB = nullptr;
    CBitmap* blackBitmap = nullptr;
    CBitmap* firstKeyBitmap = nullptr;

    // The key under where (black keys first), or -1 for none or a key outside 0..127.
    int keyAt(const CRect& view, int octaves, float lowest, const CPoint& where) const;
    // The velocity of a press at where: 27 at the top edge to 127 at the bottom.
    static int velocity(const CRect& view, const CPoint& where);
    // Draws every key; frameOf(note, white, previousWhiteNote) gives its film-strip frame.
    template <class FrameOf>
    void drawKeys(CDrawContext* context, const CRect& view, int octaves, int lowest, FrameOf frameOf) const;
};

class QLKeyboardView : public QLControl, private CControlListener, public QLKeyboardLayout {
public:
    static constexpr int kOctaveUpTag = 10055;
    static constexpr int kOctaveDownTag = 10056;

    QLKeyboardView(CRect rect, CControlListener* listener, int tag, QLFrame* frame);
    ~QLKeyboardView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void valueChanged(CControl* control) override;
    int mouseToKey(CPoint& where) const;

    uint32_t lastMask[4] = {0, 0, 0, 0};
    QLKeyState* keyState = nullptr;
    QLKeyboardListener* keyListener = nullptr;
    float* lowestNote = nullptr;
    float lastLowestNote = -1.0f;
    int32_t octaves = 4;
    int32_t heldKey = -1;
    bool joinPressed = false;
    bool selectMode = false;
    bool frozen = false;
    bool mouseIsDown = false;
};

// The octave buttons' report, shared by both keyboards: moves *lowest by an octave within
// 0..127 for the given number of octaves; false for a tag that is no octave button.
bool keyboardOctaveStep(CControl* button, float* lowest, int octaves);
