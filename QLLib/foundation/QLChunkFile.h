#pragma once
// Saving any serialisable object as a chunk file and loading it back.
//
// A chunk file is the five-word chunk-file header (size of the whole file in
// words, preset version, tempo, sample rate, format id 0x018E48D9 or 0x018E48DA
// when a preset description follows) and then the object's words, all
// little-endian. Not for the audio thread: both do file I/O and allocate.
#include "QLLib/foundation/QLChunkableClass.h"

// Writes obj as a chunk file. The file is written beside the target and replaces
// it only when complete. On failure shows "saving preset to %s failed" and returns
// 0 (the old file, if any, is untouched); on success the object receives the file
// name without extension through setPresetName and the result is 1.
int saveClassWithPath(QLChunkableClass* obj, const char* path);

// Reads a chunk file into obj, which reads from word 5 (after the header) for both
// format ids. 0 without a message for a null or too-short path and for a missing,
// empty or unreadable file. A file that is no valid chunk file (too short for a
// header, a length that is not whole words, a size word that disagrees with the
// file's length, or a foreign format id) shows "\t This is no valid %s format!"
// with the application name and gives 0, obj untouched. Otherwise 1 when obj's
// read returned 1 (obj then receives the file name without extension), else 0.
int loadClassWithPath(QLChunkableClass* obj, const char* path);
