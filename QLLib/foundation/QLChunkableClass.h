#pragma once
// The interface of every object that is saved: presets, the plug-in state, step
// tables, zones, sample data, program lists, controller maps.
//
// read() consumes exactly the words write() produced and returns 1 on success;
// with skip true it consumes the same words without applying them. write() must
// add the same number of words in the counting pass and in the writing pass of
// a QLChunk (see QLChunk.h).
#include "QLLib/foundation/QLMorphChunk.h"

class QLChunk;

class QLChunkableClass {
public:
    QLChunkableClass() = default;
    virtual ~QLChunkableClass() {}

    virtual int read(QLChunk& chunk, bool skip) = 0;
    virtual void write(QLChunk& chunk) = 0;
    virtual void readMorphChunk(QLMorphChunk&) {}
    virtual void writeMorphChunk(QLChunk&, QLMorphChunk&) {}
    // Called by the file loader and saver with the file name without extension.
    virtual void setPresetName(const char*) {}
    virtual const char* getPresetNamePtr() { return nullptr; }
    virtual const char* getPresetFolderPtr() { return nullptr; }

    // Kind code: 0 in the base; 1 QLSampleData, 2 QLSampleZone, 3 QLRompler, 4 QLTable,
    // 5 QLTableXY, 6 QLMouseAreaChunk, 8 QLBtnLine, 9 QLListLine.
    int classTag = 0;
};
