#pragma once
// QLFlexEnvelope: an editable breakpoint envelope of up to 64 points, each with an
// integer position, a value in 0..1 and the curvature of the segment that ends at it.
// It snaps positions to a tempo grid, evaluates itself at any position, offers
// whole-envelope edits and hit tests for its editor, and writes and reads itself as a
// chunk. No operation allocates or locks; the editor uses it on the UI thread and an
// audio reader may watch `ready`, which is 0 while the points are being rewritten.
#include <atomic>
#include <cstdint>

class QLChunk;
class QLSystemInfo;

// Option bits of QLFlexEnvelope::flags; the envelope itself reads kFlexSlideFix,
// kFlexSnap and kFlexEndCentre, the others are its editor's display options.
enum {
    kFlexZoomBar = 0x1,
    kFlexDisplays = 0x2,
    kFlexGrid = 0x4,
    kFlexBars = 0x8,
    kFlexSlideFix = 0x10,
    kFlexSnap = 0x20,
    kFlexSustain = 0x40,
    kFlexRelease = 0x80,
    kFlexSideColumn = 0x100,
    kFlexEndCentre = 0x400,
    kFlexNoDoubleClick = 0x800,
};

struct QLFlexPoint {
    float curveOffset;  // A: value t units into the segment = A + B * m^t
    float curveFactor;  // m = s^(1/L)
    float curveScale;   // B
    float value;
    float slope;        // curvature of the segment from the previous point to this one
    int32_t position;
};

class QLFlexEnvelope {
public:
    static constexpr int kMaxPoints = 64;
    // The editing operations keep one slot free.
    static constexpr int kMaxEditPoints = 63;
    static constexpr int kMinEditPoints = 3;

    explicit QLFlexEnvelope(QLSystemInfo& systemInfo);
    virtual ~QLFlexEnvelope();

    void reset();
    int getSize() const;
    float getValueRelativ(int i) const;
    void setValueRelativ(int i, float v);
    float getSlopeRelativ(int i) const;
    void setSlopeRelativ(int i, float r);
    void setBreakPoint(int i, int pos, float value, float slope);
    void setPosition(int i, int pos);
    float getValueByPosition(int x) const;
    void calcSlope(int i);
    void calcinc();
    void insertpoint(int pos, float value);
    void removepoint(int i);
    int hitBP(int from, int to, float value) const;
    int hitSlope(int from, int to) const;
    void quantize();
    void quantizeposition(int i, int x);
    float checkposition(int i, float x) const;
    void mirror();
    void backward();
    void randomize();
    void randomizeSlope();
    void resyncTo(float newSpeed);
    void normalize();
    void scalevalue(float f);
    void scaleposition(float f);
    void savetochunk(QLChunk& chunk) const;
    // Reads the record written by savetochunk. A record whose point count lies outside
    // 1..64, or that holds fewer words than its count announces, is refused: the
    // envelope stays as it was and the result is false.
    bool loadfromchunk(QLChunk& chunk);
    void recreset() {}
    void recinsertpoint(float, float) {}
    void debugpoints() {}
    bool checkandrepair() { return false; }

    // The grid step g = 4 * beat * speed in position units, or 0 when there is no beat
    // length or the step is below one unit (then nothing snaps).
    float gridStep() const;

    // Relative slope (0..1, 0.5 straight) to slope and back.
    static float slopeFromRelative(float r);
    static float relativeFromSlope(float s);

    QLSystemInfo& systemInfo;
    QLFlexPoint points[kMaxPoints];
    int32_t flags = 0x1C4;
    float* beatLength = nullptr;
    float speed = 1.0f;
    int32_t sustainStart = 1;
    int32_t sustainEnd = 2;
    int32_t numPoints = 0;
    int32_t playPosition = 0;
    std::atomic<int> ready{1};

private:
    bool snapping() const { return (flags & kFlexSnap) && gridStep() > 0.0f; }
    int32_t snapDown(int i) const;
    float pinnedEndValue() const { return (flags & kFlexEndCentre) ? 0.5f : 0.0f; }
};
