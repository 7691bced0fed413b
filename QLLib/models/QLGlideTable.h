#pragma once
// A layered step pattern of whole-number values with a glide flag on every step:
// `rows` rows of `columns` steps, each step a value 0 .. maximum and a glide
// flag 0 or 1. Editing works on editRow; the player reads playRow (getYData).
// Copy and paste go through two process-wide clipboards keyed by copyGroupId
// and dimensionalCopyId; every random draw uses the library's shared generator.
//
// No synchronisation of its own: the owner and the editor must not change the
// table while another thread reads it. getYData copies without allocating; the
// other operations run on the editing thread and may allocate.
//
// The step and range arguments are not checked: a step and `from` lie below
// columns, `to` is at most columns. Operations on editRow (or playRow) do
// nothing while that row does not exist (no storage yet, or a read that
// lowered the row count).
#include <cstdint>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLInitInterface.h"

class QLChunk;
class QLCopyHelper;
class QLSystemInfo;

class QLGlideTable : public QLChunkableClass, public QLInitInterface {
public:
    static constexpr uint32_t kMarker = 0x36BAF2DDu;
    static constexpr int kVersion = 1;
    static constexpr uint32_t kHeaderWords = 6;
    // Most rows a stored table may announce (rows of no steps take no words,
    // so the chunk's length alone does not bound them).
    static constexpr uint32_t kMaxRows = 65536;

    // An empty table (no storage until init). Unless noRegister, it joins the
    // initInterfaces list of system for its lifetime.
    QLGlideTable(QLSystemInfo* system, bool noRegister, unsigned initLayer = 0);
    ~QLGlideTable() override;
    QLGlideTable(const QLGlideTable&) = delete;
    QLGlideTable& operator=(const QLGlideTable&) = delete;

    // Marker, version, rows, columns, editRow, maximum as an int, then per step
    // (row 0 first) the value and the glide flag.
    void write(QLChunk& chunk) override;
    // Replaces storage and maximum by the stored ones (editRow is not taken).
    // Returns 1; a chunk too short for its header or the pairs it announces, or one with more
    // than kMaxRows rows, returns 0 and leaves the table as it was.
    int read(QLChunk& chunk, bool skip) override;

    void doFullInit() override {}
    void doDimensionalInit() override { defaultize(); }
    void doDimensionalCopy(unsigned a, unsigned b) override;
    void doDimensionalPaste(unsigned from, unsigned to) override;
    void doDimensionalRandomize() override { randomize(); }
    void doDimensionalLeftShift(unsigned from, unsigned to) override { leftShift(from, to); }
    void doDimensionalRightShift(unsigned from, unsigned to) override { rightShift(from, to); }
    QLInitInterface* createClone() override;

    // Storage of rows x columns, all zero (the previous storage is freed).
    void init(unsigned columns, unsigned rows);
    // Frees the storage; the counts stay.
    void deInit();

    // Value of step in editRow: maximum -> 0, else + 1.
    void incValue(unsigned step);
    // Value <= 0 -> maximum, else - 1.
    void deIncValue(unsigned step);
    // Glide flag of step: 1 -> 0, anything else -> 1.
    void incBtnValue(unsigned step);
    // Every step of editRow: value 0, glide 0.
    void defaultize();
    // Rotations of steps from .. to - 1 (to 0: up to the last column).
    void leftShift(unsigned from, unsigned to);
    void rightShift(unsigned from, unsigned to);
    // Values and glide flags of editRow at random, rests with randomZeroChance.
    void randomize();
    // Moves every non-rest value of editRow upwards at random.
    void mutate();
    // Copies the columns values of playRow into out.
    void getYData(float* out) const;
    // Row clipboard: stores a clone with the step range a .. b - 1 (a == b: all).
    void copy(unsigned a, unsigned b);
    // Copies the clipboard's steps cyclically over from .. to - 1 (from == to: all).
    void paste(unsigned from, unsigned to);

    QLSystemInfo* system;     // not owned
    float** values = nullptr;  // rows arrays of columns values; owned
    int** glides = nullptr;    // rows arrays of columns glide flags; owned
    uint32_t columns = 0;
    uint32_t rows = 0;
    float maximum = 1.0f;
    uint32_t editRow = 0;
    int position = 0;          // set by the owner; editors redraw when it changes
    uint32_t playRow = 0;
    float randomZeroChance = 0.0f;

private:
    void pasteFrom(QLCopyHelper& clipboard, int key, unsigned from, unsigned to);
    bool hasRow(uint32_t row) const { return values && glides && row < rows; }
};
