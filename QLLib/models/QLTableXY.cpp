/*
 * Presents a stack of equally long rows as one table: the inherited QLTable part supplies the step
 * count, range and flags, while the step values are held in the rows. setPosY sets currentRow and
 * rowPosition; one-axis writes go to the current row, and one-axis reads blend it with the
 * following row. setSizeY builds new rows from the base fields, so step count and range have to be
 * in place before it runs. Copy and paste go through clones looked up by id, or through copiedRow
 * when that id is -1. write and read share one field order, and read also decodes older layouts.
 */
#include "QLLib/models/QLTableXY.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLModelSupport.h"
#include "QLLib/models/QLStepRange.h"

QLTableXY::QLTableXY(QLSystemInfo& systemIn, int steps, unsigned initLayerIn, bool noRegisterIn)
    : QLTable(systemIn, steps), QLInitInterface(initLayerIn, noRegisterIn)
{
    // The list gets the QLInitInterface base pointer, whose address can differ from this; the
    // destructor passes the same cast when leaving.
    QLModelSupport::joinInitList(system, static_cast<QLInitInterface*>(this));
    // Needs the count set by the QLTable constructor, because makeRow sizes the row from it. From
    // here on rows is not null and currentRow 0 is valid.
    setSizeY(1);
    classTag = 5;
    presetName = "Default";
}

QLTableXY::~QLTableXY()
{
    QLModelSupport::leaveInitList(system, static_cast<QLInitInterface*>(this));
    deleteTables();
}

void QLTableXY::deleteTables()
{
    // The rows are owned here. rowCount keeps its old value afterwards, so other methods test rows
    // before they index.
    if (rows) {
        for (uint32_t k = 0; k < rowCount; ++k)
            delete rows[k];
        delete[] rows;
    }
    rows = nullptr;
}

QLTable* QLTableXY::makeRow() const
{
    QLTable* row = new QLTable(*system, (int)count);
    row->minimum = minimum;
    row->maximum = maximum;
    row->defaultValue = 0.0f;
    return row;
}

void QLTableXY::setSizeY(int n)
{
    // Zero and negative counts are refused, so a built table keeps at least one row, and an
    // unchanged count costs no allocation.
    if (n <= 0 || (uint32_t)n == rowCount)
        return;
    raiseBusyAndWaitForEditor();

    // The new set is completed before the old one is deleted, because surviving rows are copied
    // from it.
    QLTable** fresh = new QLTable*[n];
    for (int k = 0; k < n; ++k) {
        QLTable* row = makeRow();
        if (rows && (uint32_t)k < rowCount) {
            // Copying by relative value keeps each step's place in the range even if minimum or
            // maximum changed since the old row was built.
            for (unsigned i = 0; i < count; ++i)
                row->setValueRelative(i, rows[k]->getValueRelative(i));
        } else {
            row->defaultize();
        }
        // This table is busy at this moment; copying that bit too would leave the new row refusing
        // every access.
        row->flags = flags.load() & ~kTableBusy;
        fresh[k] = row;
    }
    deleteTables();
    rows = fresh;
    rowCount = (uint32_t)n;
    // Reads index rows by currentRow without a test, so it must stay below rowCount: shrinking
    // from 4 rows to 2 with row 3 current selects row 1.
    if (currentRow >= rowCount)
        currentRow = rowCount - 1;
    clearBusy();
}

void QLTableXY::setDimension(int x, int y, QLTableCopyMode mode)
{
    // Steps come first so that rows added by setSizeY are already built with the new count.
    setSize(x, mode);
    setSizeY(y);
}

// Takes an int and so does not override QLTable::setSize(unsigned, ...). Pass an int to reach this
// version, which resizes the inherited array and the rows together; an unsigned argument selects
// the base version.
void QLTableXY::setSize(int n, QLTableCopyMode mode)
{
    // Cast to unsigned, -1 would become 4294967295 steps.
    if (n < 0)
        return;
    QLTable::setSize((unsigned)n, mode);
    if (rows)
        for (uint32_t k = 0; k < rowCount; ++k)
            rows[k]->setSize((unsigned)n, mode);
}

void QLTableXY::setBeats(float beatsIn, QLTableCopyMode mode)
{
    QLTable::setBeats(beatsIn, mode);
    const int n = (int)beatsIn;
    if (rows && n >= 0)
        for (uint32_t k = 0; k < rowCount; ++k)
            rows[k]->setSize((unsigned)n, mode);
}

void QLTableXY::setBars(float bars, QLTableCopyMode mode)
{
    setBeats(bars * 4.0f, mode);
    const int n = (int)bars;
    if (rows && n >= 0)
        for (uint32_t k = 0; k < rowCount; ++k)
            rows[k]->setSize((unsigned)n, mode);
}

void QLTableXY::setPosY(float y)
{
    // Written as a negated comparison so that NaN is refused as well; the previous position then
    // stays.
    if (!(y >= 0.0f) || y >= (float)rowCount)
        return;
    rowPosition = y;
    // The whole part picks the row and the fraction stays in rowPosition for the blend: 2.75
    // selects row 2 and reads take a quarter of it and three quarters of row 3.
    currentRow = (uint32_t)y;
}

void QLTableXY::setPosY(int r)
{
    if (r < 0 || (uint32_t)r >= rowCount)
        return;
    currentRow = (uint32_t)r;
    // Both fields move together; a fraction left from an earlier float position would keep
    // blending in the next row.
    rowPosition = (float)r;
}

// The caller's buffer must hold the row's count floats; the mirror entry is not copied.
void QLTableXY::getYData(float* dst)
{
    if (!rows || !dst)
        return;
    const QLTable* row = rows[currentRow];
    std::copy(row->values, row->values + row->count, dst);
}

QLTable* QLTableXY::nextRow() const
{
    // The last row is its own neighbour, so a position such as 3.5 in a table of 4 rows reads
    // plain row 3.
    return rows[currentRow + 1 < rowCount ? currentRow + 1 : currentRow];
}

float QLTableXY::rowFraction() const { return rowPosition - std::trunc(rowPosition); }

float QLTableXY::getValue(float x)
{
    readPosition = x;
    if (!rows)
        return 0.0f;
    const float a = rows[currentRow]->getValue(x);
    const float b = nextRow()->getValue(x);
    return a + (b - a) * rowFraction();
}

float QLTableXY::getValue(unsigned i)
{
    readPosition = (float)i;
    if (!rows)
        return 0.0f;
    const float a = rows[currentRow]->getValue(i);
    const float b = nextRow()->getValue(i);
    return a + (b - a) * rowFraction();
}

// Repeats the read at the step position stored by the last read that took one, but with the
// present row position.
float QLTableXY::getValue() const
{
    if (!rows)
        return 0.0f;
    const float a = rows[currentRow]->getValue(readPosition);
    const float b = nextRow()->getValue(readPosition);
    return a + (b - a) * rowFraction();
}

float QLTableXY::getValueRelative(float x) const
{
    if (!rows)
        return 0.0f;
    const float a = rows[currentRow]->getValueRelative(x);
    const float b = nextRow()->getValueRelative(x);
    return a + (b - a) * rowFraction();
}

float QLTableXY::getValueRelative(unsigned i) const
{
    if (!rows)
        return 0.0f;
    const float a = rows[currentRow]->getValueRelative(i);
    const float b = nextRow()->getValueRelative(i);
    return a + (b - a) * rowFraction();
}

// Writes touch the current row alone while reads blend. At row position 1.5, writing 1.0 to a step
// whose value in row 2 is 0.0 reads back as 0.5.
void QLTableXY::setValue(int i, float v)
{
    if (rows)
        rows[currentRow]->setValue(i, v);
}

void QLTableXY::setValue(float v)
{
    if (rows)
        rows[currentRow]->setValue(v);
}

void QLTableXY::setValueRelative(int i, float r)
{
    if (rows)
        rows[currentRow]->setValueRelative(i, r);
}

void QLTableXY::setValueRelative(unsigned i, float r)
{
    if (rows)
        rows[currentRow]->setValueRelative(i, r);
}

void QLTableXY::setValueRelative(float x, float r)
{
    if (rows)
        rows[currentRow]->setValueRelative(x, r);
}

void QLTableXY::upShift(unsigned from, unsigned to)
{
    if (rows)
        rows[currentRow]->upShift(from, to);
}

void QLTableXY::downShift(unsigned from, unsigned to)
{
    if (rows)
        rows[currentRow]->downShift(from, to);
}

void QLTableXY::setTouched()
{
    // The star marks a changed preset once: "Lead" becomes "Lead*" and stays so on further edits,
    // until setPresetName or read replaces the name.
    if (presetName.empty() || presetName.back() != '*')
        presetName += "*";
}

void QLTableXY::setPresetName(const char* name) { presetName = name ? name : ""; }

void QLTableXY::setIntegerMode(bool on)
{
    // The base call keeps the flag on this table too, from which setSizeY passes it to rows built
    // later.
    QLTable::setIntegerMode(on);
    if (rows)
        for (uint32_t k = 0; k < rowCount; ++k)
            rows[k]->setIntegerMode(on);
}

// Two-axis reads. A row position outside the rows reads 0.0 rather than a row
// that does not exist.
float QLTableXY::getValue(float x, float y)
{
    readPosition = x;
    if (!rows || !(y >= 0.0f) || y >= (float)rowCount)
        return 0.0f;
    const uint32_t r = (uint32_t)y;
    const float a = rows[r]->getValue(x);
    const float b = rows[r + 1 < rowCount ? r + 1 : r]->getValue(x);
    // With y = 1.25 this gives row 1 plus a quarter of the difference to row 2. rowPosition is
    // neither used nor changed.
    return a + (b - a) * (y - (float)r);
}

float QLTableXY::getValue(unsigned i, unsigned r)
{
    readPosition = (float)i;
    if (!rows)
        return 0.0f;
    // A row index out of range falls back to row 0 here, whereas the overload with a float step
    // and unsigned row returns 0.0.
    const QLTable* row = rows[r < rowCount ? r : 0];
    return i < row->count ? row->values[i] : 0.0f;
}

float QLTableXY::getValue(unsigned i, float y)
{
    readPosition = (float)i;
    if (!rows || !(y >= 0.0f) || y >= (float)rowCount)
        return 0.0f;
    const uint32_t r = (uint32_t)y;
    const float a = rows[r]->getValue(i);
    const float b = rows[r + 1 < rowCount ? r + 1 : r]->getValue(i);
    return a + (b - a) * (y - std::trunc(y));
}

float QLTableXY::getValue(float x, unsigned r)
{
    readPosition = x;
    if (!rows || r >= rowCount)
        return 0.0f;
    return rows[r]->getValue(x);
}

float QLTableXY::getValueRelative(float x, int r) const
{
    if (!rows)
        return 0.0f;
    // Without the interpolate flag the position is cut to a whole step, so 3.7 reads step 3.
    if (!(flags.load() & kTableInterpolate))
        x = std::trunc(x);
    return rows[(r >= 0 && (uint32_t)r < rowCount) ? r : 0]->getValueRelative(x);
}

float QLTableXY::getValueRelative(unsigned i, int r) const
{
    if (!rows)
        return 0.0f;
    return rows[(r >= 0 && (uint32_t)r < rowCount) ? r : 0]->getValueRelative(i);
}

void QLTableXY::setValue(int i, int r, float v)
{
    // An invalid row drops the write, unlike the relative version below, which sends it to row 0.
    if (!rows || r < 0 || (uint32_t)r >= rowCount)
        return;
    rows[r]->setValue(i, v);
}

void QLTableXY::setValueRelative(unsigned i, int r, float v)
{
    if (!rows)
        return;
    rows[(r >= 0 && (uint32_t)r < rowCount) ? r : 0]->setValueRelative(i, v);
}

// randomize and mutate hold this table's busy bit while they run. These two hooks use the relative
// accessors of this class, which do not test that bit, so the values stay reachable.
float QLTableXY::bulkReadRelative(unsigned i) { return getValueRelative(i); }

void QLTableXY::bulkWriteRelative(unsigned i, float r) { setValueRelative(i, r); }

void QLTableXY::doFullInit() { defaultize(); }

void QLTableXY::doDimensionalInit() { defaultize(); }

void QLTableXY::doDimensionalLeftShift(unsigned from, unsigned to)
{
    // leftShift is not virtual and would work on the inherited array, so it is called on the row
    // itself.
    if (rows)
        rows[currentRow]->leftShift(from, to);
}

void QLTableXY::doDimensionalRightShift(unsigned from, unsigned to)
{
    if (rows)
        rows[currentRow]->rightShift(from, to);
}

void QLTableXY::doDimensionalRandomize() { randomize(); }

void QLTableXY::doDimensionalMutate() { mutate(); }

void QLTableXY::copyRowInto(const QLTable& source, QLTable& target) const
{
    if (!source.values || !target.values)
        return;
    // The shortest of the three counts bounds the copy, so neither array is overrun when step
    // counts differ.
    const uint32_t n = std::min(std::min(source.count, target.count), count);
    std::copy(source.values, source.values + n, target.values);
}

QLInitInterface* QLTableXY::createClone()
{
    QLTableXY* clone = new QLTableXY(*system, (int)count, initLayer, true);
    clone->setSizeY((int)rowCount);
    if (rows)
        for (uint32_t k = 0; k < rowCount && k < clone->rowCount; ++k)
            copyRowInto(*rows[k], *clone->rows[k]);
    // Rounds down to the first row of the group, so row 6 with groups of 4 becomes 4. The test for
    // more than 1 also avoids a modulo by zero.
    clone->currentRow = rowGroup > 1 ? currentRow - currentRow % rowGroup : currentRow;
    if (clone->currentRow >= clone->rowCount)
        clone->currentRow = clone->rowCount - 1;
    QLModelSupport::copyCloneKeys(*this, *clone);
    return static_cast<QLInitInterface*>(clone);
}

void QLTableXY::doDimensionalCopy(unsigned from, unsigned to)
{
    // Both kinds of copy record the row here, and both pastes fall back on it when their id is -1.
    copiedRow = currentRow;
    QLModelSupport::putClone(*this, s_tableDimensionalCopyHelper, dimensionalCopyId, from, to);
}

void QLTableXY::copy(unsigned from, unsigned to)
{
    copiedRow = currentRow;
    if (copyGroupId == -1)
        return;
    QLTableXY* clone = static_cast<QLTableXY*>(createClone());
    clone->copyRangeFrom = from;
    clone->copyRangeTo = to;
    // Undoes the group rounding of createClone, since paste takes exactly one row, the clip's
    // current one.
    clone->currentRow = currentRow;
    s_tableCopyHelper.put(static_cast<QLInitInterface*>(clone));
}

void QLTableXY::pasteFromClip(QLTableXY& clip, unsigned clipRow, unsigned targetRow, unsigned from, unsigned to)
{
    if (!rows || !clip.rows || clipRow >= clip.rowCount || targetRow >= rowCount)
        return;
    const QLTable& source = *clip.rows[clipRow];
    QLTable& target = *rows[targetRow];
    // from and to select steps in the target, while the clip carries the range that was copied.
    const unsigned targetCount = std::min(count, target.count);
    QLStepRange::pasteCyclic(target.values, targetCount, from, to, source.values, source.count,
                             clip.copyRangeFrom, clip.copyRangeTo);
}

void QLTableXY::paste(unsigned from, unsigned to)
{
    if (!rows)
        return;
    if (copyGroupId == -1) {
        if (copiedRow < rowCount)
            copyRowInto(*rows[copiedRow], *rows[currentRow]);
        return;
    }
    // The cast gives null for a clip that is not a QLTableXY, and the paste then does nothing.
    QLTableXY* clip = dynamic_cast<QLTableXY*>(s_tableCopyHelper.find(copyGroupId));
    if (!clip)
        return;
    pasteFromClip(*clip, clip->currentRow, currentRow, from, to);
}

void QLTableXY::doDimensionalPaste(unsigned from, unsigned to)
{
    if (!rows)
        return;
    if (dimensionalCopyId == -1) {
        if (copiedRow < rowCount)
            copyRowInto(*rows[copiedRow], *rows[currentRow]);
        return;
    }
    QLTableXY* clip = dynamic_cast<QLTableXY*>(s_tableDimensionalCopyHelper.find(dimensionalCopyId));
    if (!clip || rowGroup == 0)
        return;
    // With rowGroup 4 and currentRow 6 the targets are rows 4 to 7. If only 6 rows exist, 6 and 7
    // are skipped and the others are still pasted.
    const uint32_t base = currentRow - currentRow % rowGroup;
    for (uint32_t g = 0; g < rowGroup; ++g) {
        const uint64_t source = (uint64_t)clip->currentRow + g;
        const uint64_t target = (uint64_t)base + g;
        if (source >= clip->rowCount || target >= rowCount)
            continue;
        pasteFromClip(*clip, (unsigned)source, (unsigned)target, from, to);
    }
}

void QLTableXY::write(QLChunk& c)
{
    c.addVal(kChunkMarker);
    c.addInt(kChunkVersion);
    c.addFloat(defaultValue);
    c.addFloat(maximum);
    c.addFloat(minimum);
    c.addVal(count);
    c.addVal(rows ? rowCount : 0u);
    if (rows)
        for (uint32_t k = 0; k < rowCount; ++k) {
            const QLTable& row = *rows[k];
            // Exactly count values are written per row, padded with the row's default, because the
            // reader derives the number of words from the two counts alone.
            for (uint32_t i = 0; i < count; ++i)
                c.addFloat(i < row.count ? row.values[i] : row.defaultValue);
        }
    c.addString(presetName.c_str());
}

int QLTableXY::read(QLChunk& c, bool skip)
{
    // Only a failure that begins during this read counts as damage below.
    const int failedBefore = c.failed;
    if (!skip)
        raiseBusy();
    unsigned w = 0;
    c.getVal(w);
    if (w != kChunkMarker) {
        // A bare table chunk, as written before the rows were stored.
        if (!skip)
            clearBusy();
        // The word just taken belongs to the bare table, so it is put back for QLTable::read. Busy
        // is cleared beforehand, as that read does its own resizing.
        c.stepBack();
        return QLTable::read(c, skip || w == kSkippedTableWord);
    }

    const int version = c.getInt();
    float storedDefault = 0.0f, storedMaximum = 0.0f, storedMinimum = 0.0f;
    c.getFloat(storedDefault);
    c.getFloat(storedMaximum);
    c.getFloat(storedMinimum);
    // The check below multiplies in 64 bits, since 65536 rows of 65536 steps would wrap to 0 in
    // 32. Counting at least one step per row also refuses a huge row count paired with zero steps.
    unsigned s = 0, n = 0;
    c.getVal(s);
    c.getVal(n);

    // Every stored row needs its values in the chunk; a row or step count the
    // chunk cannot hold is damage and is not applied (no rows are built for it).
    if ((c.failed && !failedBefore) || (uint64_t)n * std::max(s, 1u) > c.wordsLeft()) {
        if (!skip)
            clearBusy();
        // Moves to the end of the chunk so that nothing after the damage is taken for valid data.
        c.position += c.wordsLeft();
        c.failed = 1;
        return 1;
    }

    if (!skip) {
        // The range is set before setSizeY because the rows it builds copy it.
        defaultValue = storedDefault;
        maximum = storedMaximum;
        minimum = storedMinimum;
        setSizeY((int)n);
        // Still needed after setSizeY, which returns early without touching the bit when the row
        // count is unchanged or 0.
        clearBusy();
    }
    for (unsigned r = 0; r < n; ++r)
        for (unsigned i = 0; i < s; ++i) {
            // Taken from the chunk even when skipping, so that the position ends up behind the
            // values.
            const float v = c.getFloat();
            if (skip)
                continue;
            // Version 1002 stores absolute values; 1001 and older store relative ones. The name
            // exists from 1001 on, so a 1001 chunk has relative values and a name.
            if (version > 1001)
                setValue((int)i, (int)r, v);
            else
                setValueRelative(i, (int)r, v);
        }

    if (version >= 1001) {
        char* name = c.getString();
        presetName = name ? name : "";
        // getString hands over an array that has to be freed here once the name is copied.
        delete[] name;
    } else {
        presetName = "Default";
    }
    return 1;
}
