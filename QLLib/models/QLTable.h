#pragma once
// QLTable: the library's one-dimensional value table.
//
// `count` float values between `minimum` and `maximum`, plus one mirror entry
// behind the last value: every accessor write of value 0 also writes the mirror,
// so a read interpolating past the last value wraps to the first. Values can be
// read and written absolutely or relatively (0..1), shifted, randomised,
// copied through a one-table clipboard and stored as a chunk. It is the row type
// of QLTableXY and the resizable sample store of the synced delays.
//
// Threads: the value accessors are constant time, allocate nothing and take no
// lock, so the audio thread may call them. setSize (and read, which resizes)
// allocates and replaces the array; it raises kTableBusy, then waits while an
// editor holds kTableReading. Every accessor refuses while busy (reads give
// 0.0, writes do nothing). Both bits live in one atomic flag word updated with
// sequentially consistent operations: each side raises its own bit before it
// tests the other's.
#include <atomic>
#include <cstdint>

#include "QLLib/foundation/QLChunkableClass.h"

class QLChunk;
class QLSystemInfo;

// Bits of QLTable::flags. The table itself uses busy, reading, interpolate,
// no-repeat (distinct neighbours), integer and registered; the others are
// display options that the table views read.
enum QLTableFlags {
    kTableBusy = 0x1,
    kTableReading = 0x2,
    kTableInterpolate = 0x8,
    kTableSyncGrid = 0x10,
    kTableLayoutBit = 0x20,
    kTableRuler = 0x40,
    kTableLoopStrip = 0x80,
    kTableStepGrid = 0x100,
    kTableCurveFill = 0x200,
    kTableBipolar = 0x400,
    kTableToggle = 0x800,
    kTableNoRepeat = 0x1000,
    kTableRulerButton = 0x4000,
    kTableInteger = 0x8000,
    kTableDashed = 0x10000,
    kTableMouseEdit = 0x20000,
    kTablePlayPos = 0x40000,
    kTableRegistered = 0x80000,
    kTableRawGraph = 0x100000,
    kTableNoBackground = 0x200000,
    kTableTransparentBars = 0x400000,
    kTableWatchValues = 0x800000,
    kTableConnectSteps = 0x1000000
};

// How a resize fills the new array: keep the old values, resample them, or
// reset every entry to the default value (any other value, 0 by convention).
typedef int QLTableCopyMode;
enum { kQLTableReset = 0, kQLTableKeep = 1, kQLTableResample = 2 };

class QLTable : public QLChunkableClass {
public:
    static constexpr uint32_t kChunkMarker = 0xFFCB4286u;
    static constexpr int kChunkVersion = 1;

    QLTable(QLSystemInfo& system, int size);
    ~QLTable() override;
    QLTable(const QLTable&) = delete;
    QLTable& operator=(const QLTable&) = delete;

    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;
    void readMorphChunk(QLMorphChunk& morph) override;
    void writeMorphChunk(QLChunk& chunk, QLMorphChunk& morph) override;

    virtual void setSize(unsigned n, QLTableCopyMode mode);
    virtual void setBeats(float beatsIn, QLTableCopyMode mode);
    virtual void setBars(float bars, QLTableCopyMode mode);
    virtual void upShift(unsigned from, unsigned to);
    virtual void downShift(unsigned from, unsigned to);
    virtual void defaultize();
    virtual void setTouched() {}
    virtual float getValue(float x);
    virtual float getValue(unsigned i);
    virtual float getValue() const;
    virtual void setValue(int i, float v);
    virtual void setValue(float v);
    virtual void setValueFloat(float v);
    virtual void setValueInteger(float v);
    virtual float getValueRelative(float x) const;
    virtual float getValueRelative(unsigned i) const;
    virtual void setValueRelative(int i, float r);
    virtual void setValueRelative(unsigned i, float r);
    virtual void setValueRelative(float x, float r);
    virtual void setIntegerMode(bool on);
    virtual int getYChange() { return 0; }
    virtual void copy();
    virtual void paste();

    void setLoopS(float s);
    void setLoopE(float e);
    void leftShift(unsigned from, unsigned to);
    void rightShift(unsigned from, unsigned to);
    void mutate();
    void randomize();
    void normalize();
    void outofrangefix();
    void middlefilter(int from, int to);
    void checkForRepeat();
    void dealloc();

    bool isBusy() const { return (flags.load() & kTableBusy) != 0; }

    QLSystemInfo* system;
    std::atomic<int> flags{0};
    float readPosition = 0.0f;
    float writePosition = 0.0f;
    int setting1 = 10;   // loop-strip height of the table view, in pixels
    int setting2 = 1;    // shortest loop of the table view, in steps
    float* values = nullptr;  // count + 1 entries, the mirror last
    uint32_t count = 0;
    float beats = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;

protected:
    // The bulk operations (randomize, mutate) run with busy raised on this
    // table and reach the values through these; a layered table sends them to
    // its current row.
    virtual float bulkReadRelative(unsigned i);
    virtual void bulkWriteRelative(unsigned i, float r);

    float interpolatedAt(float x) const;
    float relativeOf(float v) const;
    void relativeWrite(unsigned i, float r);  // without the busy test
    void raiseBusy();
    void raiseBusyAndWaitForEditor();
    void clearBusy();

private:
    void freeValues();
};

// The table last copied with QLTable::copy, shared by every table of the
// process; cleared when that table is destroyed.
extern QLTable* copytable;
