#pragma once
// QLTableXY: a step table of several rows (the plug-in's 16-step sequencer).
//
// Each row is a QLTable of the same step count; one row is current and the
// value operations inherited from QLTable act on it (reads blend towards the
// next row by the fraction of the row position). As a QLInitInterface it takes
// part in layered init, copy, paste, shift, randomise and mutate, and it keeps
// a preset name. The chunk holds the range, every row and the name.
//
// Threads: setValue(int, float), setPosY and getYData are called from the audio
// thread: constant time (getYData is linear in the step count), no allocation,
// no lock. setSizeY and setSize allocate; they raise the busy bit of the
// layered table and wait while an editor holds its reading bit.
#include <string>

#include "QLLib/foundation/QLInitInterface.h"
#include "QLLib/models/QLTable.h"

class QLTableXY : public QLTable, public QLInitInterface {
public:
    static constexpr uint32_t kChunkMarker = 0x27BAD581u;
    static constexpr int kChunkVersion = 1002;
    // First word of a bare table chunk that is read over without being applied.
    static constexpr uint32_t kSkippedTableWord = 0x3ECCCCCDu;

    QLTableXY(QLSystemInfo& system, int steps, unsigned initLayer, bool noRegister);
    ~QLTableXY() override;

    using QLTable::copy;
    using QLTable::getValue;
    using QLTable::getValueRelative;
    using QLTable::paste;
    using QLTable::setSize;
    using QLTable::setValue;
    using QLTable::setValueRelative;

    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;
    void setPresetName(const char* name) override;
    const char* getPresetNamePtr() override { return presetName.c_str(); }

    void setBeats(float beatsIn, QLTableCopyMode mode) override;
    void setBars(float bars, QLTableCopyMode mode) override;
    void upShift(unsigned from, unsigned to) override;
    void downShift(unsigned from, unsigned to) override;
    void setTouched() override;
    float getValue(float x) override;
    float getValue(unsigned i) override;
    float getValue() const override;
    void setValue(int i, float v) override;
    void setValue(float v) override;
    float getValueRelative(float x) const override;
    float getValueRelative(unsigned i) const override;
    void setValueRelative(int i, float r) override;
    void setValueRelative(unsigned i, float r) override;
    void setValueRelative(float x, float r) override;
    void setIntegerMode(bool on) override;
    int getYChange() override { return (int)currentRow; }

    void doFullInit() override;
    void doDimensionalInit() override;
    void doDimensionalCopy(unsigned from, unsigned to) override;
    void doDimensionalPaste(unsigned from, unsigned to) override;
    void doDimensionalLeftShift(unsigned from, unsigned to) override;
    void doDimensionalRightShift(unsigned from, unsigned to) override;
    void doDimensionalMutate() override;
    void doDimensionalRandomize() override;
    QLInitInterface* createClone() override;

    virtual void setSize(int n, QLTableCopyMode mode);
    virtual float getValue(float x, float y);
    virtual float getValue(unsigned i, unsigned r);
    virtual float getValue(unsigned i, float y);
    virtual float getValue(float x, unsigned r);
    virtual float getValueRelative(float x, int r) const;
    virtual float getValueRelative(unsigned i, int r) const;
    virtual void setValue(int i, int r, float v);
    virtual void copy(unsigned from, unsigned to);
    virtual void paste(unsigned from, unsigned to);

    void setSizeY(int n);
    void setDimension(int x, int y, QLTableCopyMode mode);
    void setPosY(float y);
    void setPosY(int r);
    QLTable* getCurrentTable() { return rows[currentRow]; }
    float* getYDataRaw() { return rows[currentRow]->values; }
    void getYData(float* dst);
    void setValueRelative(unsigned i, int r, float v);
    void deleteTables();

    QLTable** rows = nullptr;
    uint32_t rowCount = 0;
    int spareIndex = -1;
    uint32_t copiedRow = 0;
    float rowPosition = 0.0f;
    uint32_t currentRow = 0;
    std::string presetName;
    uint32_t rowGroup = 1;

protected:
    float bulkReadRelative(unsigned i) override;
    void bulkWriteRelative(unsigned i, float r) override;

private:
    QLTable* nextRow() const;
    float rowFraction() const;
    QLTable* makeRow() const;
    void copyRowInto(const QLTable& source, QLTable& target) const;
    void pasteFromClip(QLTableXY& clip, unsigned clipRow, unsigned targetRow, unsigned from, unsigned to);
};
