/*
 * Stores a value and a glide flag for each step, in rows of equal length. Editing works on the row
 * named by editRow, while getYData hands out the one named by playRow, and a row that hasRow
 * refuses is left alone. copy puts a clone of the table into a shared clipboard, from which
 * pasteFrom repeats the copied steps over the target range. write and read carry all rows as pairs
 * of value and flag.
 */
#include "QLLib/models/QLGlideTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLModelSupport.h"

using QLModelSupport::truncToInt;

QLGlideTable::QLGlideTable(QLSystemInfo* systemIn, bool noRegisterIn, unsigned initLayerIn)
    : QLInitInterface(initLayerIn, noRegisterIn), system(systemIn)
{
    classTag = 0;
    QLModelSupport::joinInitList(system, static_cast<QLInitInterface*>(this));
}

QLGlideTable::~QLGlideTable()
{
    deInit();
    QLModelSupport::leaveInitList(system, static_cast<QLInitInterface*>(this));
}

void QLGlideTable::init(unsigned columnsIn, unsigned rowsIn)
{
    // The old arrays go first, while rows still holds their row count.
    deInit();
    columns = columnsIn;
    rows = rowsIn;
    values = new float*[rows];
    glides = new int*[rows];
    for (uint32_t r = 0; r < rows; ++r) {
        values[r] = new float[columns]();
        glides[r] = new int[columns]();
    }
}

// Leaves columns and rows as they were, so a table can have counts but no storage; write then puts
// out zeros and createClone copies the counts alone. With the pointers null, a second call does
// nothing.
void QLGlideTable::deInit()
{
    if (values) {
        for (uint32_t r = 0; r < rows; ++r)
            delete[] values[r];
        delete[] values;
        values = nullptr;
    }
    if (glides) {
        for (uint32_t r = 0; r < rows; ++r)
            delete[] glides[r];
        delete[] glides;
        glides = nullptr;
    }
}

void QLGlideTable::incValue(unsigned step)
{
    if (!hasRow(editRow))
        return;
    float& v = values[editRow][step];
    // maximum is itself a valid value: with maximum 12, 11 steps to 12 and 12 goes back to 0.
    v = (v == maximum) ? 0.0f : v + 1.0f;
}

void QLGlideTable::deIncValue(unsigned step)
{
    if (!hasRow(editRow))
        return;
    float& v = values[editRow][step];
    v = (v <= 0.0f) ? maximum : v - 1.0f;
}

void QLGlideTable::incBtnValue(unsigned step)
{
    if (!hasRow(editRow))
        return;
    int& g = glides[editRow][step];
    g = (g == 1) ? 0 : 1;
}

void QLGlideTable::defaultize()
{
    if (!hasRow(editRow))
        return;
    for (uint32_t i = 0; i < columns; ++i) {
        values[editRow][i] = 0.0f;
        glides[editRow][i] = 0;
    }
}

void QLGlideTable::leftShift(unsigned from, unsigned to)
{
    if (!hasRow(editRow))
        return;
    const uint32_t end = to == 0 ? columns : to;
    if (end == 0)
        return;
    const uint32_t last = end - 1;
    float* v = values[editRow];
    int* g = glides[editRow];
    // The first value is saved because the loop overwrites it: with from 0 and to 3, the values 5,
    // 6, 7 become 6, 7, 5.
    const float t = v[from];
    for (uint32_t i = from; i < last; ++i) {
        v[i] = v[i + 1];
        g[i] = 0;
    }
    v[last] = t;  // the last step keeps its glide flag
}

void QLGlideTable::rightShift(unsigned from, unsigned to)
{
    if (!hasRow(editRow))
        return;
    const uint32_t end = to == 0 ? columns : to;
    if (end == 0)
        return;
    float* v = values[editRow];
    int* g = glides[editRow];
    float carriedValue = v[from];
    int carriedGlide = g[from];
    for (uint32_t i = from + 1; i < end; ++i) {
        // Each swap drops the carried pair into step i and picks up the one that was there, so 5,
        // 6, 7 becomes 7, 5, 6 and the flags move with their values.
        std::swap(carriedValue, v[i]);
        std::swap(carriedGlide, g[i]);
    }
    v[from] = carriedValue;
    g[from] = carriedGlide;
}

void QLGlideTable::randomize()
{
    if (!hasRow(editRow))
        return;
    const float p = randomZeroChance;
    for (uint32_t i = 0; i < columns; ++i) {
        float value;
        const float u = QLLIB::getRandValue(0);
        if (p == 0.0f) {
            value = std::trunc(u * maximum + 0.5f);
        } else if (u <= p) {
            value = 0.0f;  // a rest
        } else {
            const float u2 = QLLIB::getRandValue(0);
            value = std::trunc(u2 * maximum + 0.5f);
        }
        values[editRow][i] = value;
        // The flag has its own draw against the same p: raising the rest chance also thins out the
        // glides, and a rest can still carry one.
        glides[editRow][i] = QLLIB::getRandValue(0) > p ? 1 : 0;
    }
}

void QLGlideTable::mutate()
{
    if (!hasRow(editRow))
        return;
    for (uint32_t i = 0; i < columns; ++i) {
        float& v = values[editRow][i];
        if (v == 0.0f)
            continue;  // rests stay rests
        const float u = QLLIB::getRandValue(0);
        // With maximum 9 and v = 3, a draw of 0.5 adds 2 and gives 5. From v = 8 the same draw
        // gives 10, which restarts at 1 and not at 0, since 0 would turn the step into a rest; the
        // lower end likewise goes to maximum - 1.
        const float n = v + u * 0.5f * (maximum - 1.0f);
        if (n >= maximum)
            v = 1.0f;
        else if (n <= 0.0f)
            v = maximum - 1.0f;
        else
            v = n;
    }
}

void QLGlideTable::getYData(float* out) const
{
    // out must have room for columns floats; it stays untouched when there is no row to play.
    if (!hasRow(playRow) || !out)
        return;
    std::memcpy(out, values[playRow], sizeof(float) * columns);
}

void QLGlideTable::copy(unsigned a, unsigned b)
{
    QLModelSupport::putClone(*this, s_glidetabletableCopyHelper, copyGroupId, a, b);
}

void QLGlideTable::paste(unsigned from, unsigned to) { pasteFrom(s_glidetabletableCopyHelper, copyGroupId, from, to); }

void QLGlideTable::doDimensionalCopy(unsigned a, unsigned b)
{
    QLModelSupport::putClone(*this, s_glidetableDimensionalCopyHelper, dimensionalCopyId, a, b);
}

void QLGlideTable::doDimensionalPaste(unsigned from, unsigned to)
{
    pasteFrom(s_glidetableDimensionalCopyHelper, dimensionalCopyId, from, to);
}

void QLGlideTable::pasteFrom(QLCopyHelper& clipboard, int key, unsigned from, unsigned to)
{
    const QLGlideTable* clip = dynamic_cast<const QLGlideTable*>(clipboard.find(key));
    if (!clip || !hasRow(editRow) || !clip->hasRow(clip->editRow))
        return;
    const uint32_t destFirst = from != to ? from : 0;
    const uint32_t destEnd = from != to ? to : columns;
    if (destFirst >= destEnd)
        return;
    // The clipboards are shared by every instance, so the clip may come from a
    // table with fewer steps: its range is cut to the steps it really has.
    uint32_t srcFirst = 0;
    uint32_t srcEnd = columns;
    if (clip->copyRangeFrom != clip->copyRangeTo) {
        srcFirst = clip->copyRangeFrom;
        srcEnd = clip->copyRangeTo;
    }
    srcEnd = std::min(srcEnd, clip->columns);
    if (srcFirst >= srcEnd)
        return;
    // The clip's own editRow picks the row that was being edited at the time of the copy, which
    // need not be the row pasted into.
    const float* srcValues = clip->values[clip->editRow];
    const int* srcGlides = clip->glides[clip->editRow];
    // The source range repeats until the target is full: source steps 2 and 3 pasted over 0 to 4
    // give 2, 3, 2, 3, 2.
    uint32_t s = srcFirst;
    for (uint32_t d = destFirst; d < destEnd; ++d) {
        glides[editRow][d] = srcGlides[s];
        values[editRow][d] = srcValues[s];
        if (++s >= srcEnd)
            s = srcFirst;
    }
}

QLInitInterface* QLGlideTable::createClone()
{
    QLGlideTable* c = new QLGlideTable(system, true);
    if (values && glides) {
        c->init(columns, rows);
        for (uint32_t r = 0; r < rows; ++r) {
            std::copy(values[r], values[r] + columns, c->values[r]);
            std::copy(glides[r], glides[r] + columns, c->glides[r]);
        }
    } else {
        // No storage: the clone keeps the counts and has none either.
        c->columns = columns;
        c->rows = rows;
    }
    c->editRow = editRow;
    QLModelSupport::copyCloneKeys(*this, *c);
    return static_cast<QLInitInterface*>(c);
}

void QLGlideTable::write(QLChunk& chunk)
{
    chunk.addInt(static_cast<int>(kMarker));
    chunk.addInt(kVersion);
    chunk.addVal(rows);
    chunk.addVal(columns);
    chunk.addVal(editRow);
    // Stored as a whole number, so a maximum of 7.5 comes back as 7.
    chunk.addInt(truncToInt(maximum));
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t i = 0; i < columns; ++i) {
            chunk.addFloat(values && glides ? values[r][i] : 0.0f);
            chunk.addInt(values && glides ? glides[r][i] : 0);
        }
}

int QLGlideTable::read(QLChunk& chunk, bool skip)
{
    if (chunk.wordsLeft() < kHeaderWords)
        return 0;
    chunk.getInt();  // marker, not tested
    chunk.getInt();  // version, not tested
    unsigned storedRows = 0, storedColumns = 0, storedEditRow = 0;
    chunk.getVal(storedRows);
    chunk.getVal(storedColumns);
    chunk.getVal(storedEditRow);  // the edit row is the editor's, not the preset's
    const int storedMaximum = chunk.getInt();
    // Every pair the header announces must be in the chunk before anything is
    // allocated: a damaged count must neither exhaust memory nor read padding.
    const uint64_t words = 2u * static_cast<uint64_t>(storedRows) * storedColumns;
    // The row limit is needed besides the word count: with 0 columns any number of rows takes 0
    // words, yet init would still allocate for each row.
    if (words > chunk.wordsLeft() || storedRows > kMaxRows)
        return 0;
    if (!skip) {
        // The chunk holds rows before columns, but init takes columns first.
        init(storedColumns, storedRows);
        maximum = static_cast<float>(storedMaximum);
    }
    // Runs in skip mode too, so that the chunk ends up past this table.
    for (uint32_t r = 0; r < storedRows; ++r)
        for (uint32_t i = 0; i < storedColumns; ++i) {
            const float v = chunk.getFloat();
            const int g = chunk.getInt();
            if (!skip) {
                values[r][i] = v;
                glides[r][i] = g;
            }
        }
    return 1;
}
