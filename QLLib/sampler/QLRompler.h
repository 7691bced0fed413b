#pragma once
// QLRompler: a multisample instrument, an ordered list of owned zones (QLSampleZone),
// with key lookup, a 128 x 128 key map for playback, automatic key mapping, batch
// edits of every zone's sample, and the instrument file (".qlr").
//
// Instrument chunk: the zone count, then each zone's record in list order.
// Instrument file: a chunk-file header (length in words, preset version, 1.0 or 0.0
// for headerFlag, 44100.0, magic 0x018E48D9), then the instrument chunk with every
// sample stored in it.
//
// Counts read from a chunk or file are checked against the words that remain; a
// zone's sample name is only ever used as a file name inside the folder given.
// UI thread only: it allocates, does file I/O and may show message boxes.
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/sampler/QLSampleZone.h"

struct charToAdd;

class QLRompler : public QLChunkableClass {
public:
    static constexpr int kFileMagic = 0x018E48D9;

    QLRompler();
    ~QLRompler() override;
    QLRompler(const QLRompler&) = delete;
    QLRompler& operator=(const QLRompler&) = delete;

    // Unless skip, replaces the zones with those of the chunk. Always 1.
    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;
    void saveQLRom(QLChunk& chunk) { write(chunk); }
    void setPresetName(const char* name) override { presetName = name ? name : ""; }
    const char* getPresetNamePtr() override { return presetName.c_str(); }

    // Instrument files; failures are shown as messages and leave the instrument as it was.
    void loadQLRom(const char* path);
    void saveQLRom(const char* path);
    // Reads the zone count and the zone records; with discard they are only consumed.
    void loadQLRom(QLChunk& chunk, bool discard);

    QLSampleZone* addZone(int key, int highKey, char* path);
    void importByRootkeyName(const char* folder);
    // Reloads every zone's sample from folder/<sample name>.wav (.Wav, .WAV); each zone
    // that loads none gets a line in failures.
    void reaload(const char* folder, std::string& failures);
    void extractFiles(const char* folder);

    QLSampleZone* getZoneByKey(int key, int velocity);
    QLSampleZone* getZoneByKey(int key);
    // Writes every zone over its ranges, clipped to 0..127.
    void createMap(QLSampleZone* map[128][128]);
    void mapUp();
    void mapDown();
    void mapEqual();
    void addZoneRange(int direction);
    void moveRootNotes(int keys);
    void moveZones(int keys);
    void delZone(QLSampleZone* zone);
    void clear();
    void crop();
    void cutStart(int n);
    void cutEnd(int n);
    void normalize();
    void multiNormalize();
    void xfade(int size, int);
    void setLoopAll(QLSampleZone* reference);
    void setLoop(bool on);
    void setTuneAll(float tune);
    void setZonesToChunkSave(bool on);
    void selectByText(const char* text);
    void readWaveLabLoopMarker() {}

    int headerFlag = 0;
    std::vector<QLSampleZone*> zones;
    std::string presetName = "Default";

private:
    bool covered(int key) const;
};
