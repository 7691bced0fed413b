#pragma once
// Passive level displays fed through a float their owner writes (the plug-in's
// audio processing for the editor's output meter), read on every UI tick.
//
// QLLevelMeterPic shows the square root of the level (at most 1.414) as a frame of
// a film strip (its background) and holds a peak that falls by a fixed step per
// draw; it sets the owner's float back to 0 whenever it takes a new value from it.
// QLLevelMeter draws the fourth root of the level as a yellow-to-red bar on a
// black background. UI thread only; the level float is read and reset without a
// lock (single relaxed atomic accesses), which can only drop one reading.
#include "QLLib/foundation/QLSharedValue.h"
#include "QLLib/gui/QLControl.h"

class QLLevelMeterPic : public QLControl {
public:
    QLLevelMeterPic(CRect size, CControlListener* listener, int tag, QLFrame* frame, CBitmap* strip,
                    unsigned int frames, float* level);

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;
    virtual float getMaxValue() { return qlLoadShared(*level); }
    virtual void resetMaxValue() { qlStoreShared(*level, 0.0f); }

    // The strip frame of a shown value (before clamping to the strip).
    uint32_t frameOf(float x) const;

    uint32_t lastFrame = 0;
    uint32_t numFrames;
    uint32_t unityFrame;
    float peak = 0.0f;
    float shown = 0.0f;
    float* level;
};

class QLLevelMeter : public QLControl {
public:
    QLLevelMeter(CRect& size, CControlListener* listener, int tag, QLFrame* frame, float* level, bool horizontal);

    void draw(CDrawContext* context) override;
    void update(CDrawContext* context) override;

    CColor backColor;
    float* level;
    float shown = -1.0f;
    int32_t horizontal;
};
