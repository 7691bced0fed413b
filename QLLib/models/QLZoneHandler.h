#pragma once
// A set of key zones that an editor changes while the audio side plays from
// them. The handler keeps the zones ordered by their low key, finds the zone of
// a key, indexes, counts, writes and reads them, copies them from another
// handler and generates random zone sets.
//
// Coordination with the audio side uses flag words, no mutex: the audio side
// raises audioLock (setAudioLock) while it reads the zones and inUse on a zone
// while it plays from it. Every change of the zone list raises `editing`, waits
// for audioLock to drop (checkAudioLock: at most 1000 zero-length waits, then a
// message and the change is given up), changes the list and lowers `editing`.
// A zone in use, or one whose removal found the lock held, is flagged removed
// and kept until a later tryCleanUp or clearZones(false) deletes it. While
// `editing` is set getZones() hands out an always-empty list.
//
// All operations run on the editing thread and may allocate; the audio side
// calls only setAudioLock, isAudioLocked and reads the zones.
#include <atomic>
#include <vector>

#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLInitInterface.h"
#include "QLLib/models/QLZoneHandlerInterface.h"

class QLCopyHelper;
class QLZone;

class QLZoneHandler : public QLChunkableClass, public QLZoneHandlerInterface, public QLInitInterface {
public:
    static constexpr int kVersion = 1;
    static constexpr int kMarker = 0x0007F29C;
    // read() result for a wrong marker, a zone that could not be read, or a
    // zone count larger than the chunk can hold.
    static constexpr int kReadFailed = 3;
    static constexpr int kLockPolls = 1000;

    QLZoneHandler(QLSystemInfo* system, unsigned initLayer, bool noRegister);
    ~QLZoneHandler() override;
    QLZoneHandler(const QLZoneHandler&) = delete;
    QLZoneHandler& operator=(const QLZoneHandler&) = delete;

    // Version 1, the marker, the zone count, then per zone its type and its
    // zone chunk. read() adds the stored zones to those already there.
    int read(QLChunk& chunk, bool skip) override;
    void write(QLChunk& chunk) override;

    void doFullInit() override;
    void doDimensionalInit() override {}

    bool addZone(QLZone* z) override;
    void remZone(QLZone* z) override;
    void clearZones(bool deferAll) override;
    void deleteZone(QLZone* z) override;
    QLZone* createZone(int type) override;
    const char* getTypeString(int) override { return "empty"; }
    QLZone* keyToZone(int key) const override;
    std::vector<QLZone*>* getZones() override;
    bool getPossibleRange(int key, int& upper) const override;
    bool tryCleanUp() override;
    bool checkAudioLock() const override;
    bool isAudioLocked() const override { return audioLock.load() != 0; }
    unsigned getNumZones() const override { return static_cast<unsigned>(zones.size()); }
    void setAudioLock(bool on) override { audioLock.store(on ? 1 : 0); }
    void keyClicked(int) override {}
    int getViewOffset(int) const override { return 0; }
    int getStateOffset() const override { return 0; }
    QLZone* IndexToZone(unsigned index) override;
    int zoneToIndex(QLZone* z) const override;

    // Clears every handler of the same plug-in instance (same instanceNumber of
    // the time base) whose initLayer equals layer, this one included.
    virtual void instanceInit(unsigned layer);

    // Remembers this handler as the source of the next paste.
    void copy() override;
    // Replaces the zones by copies of the last copied handler's.
    void paste() override;
    // A random set of non-overlapping zones over keys 0 .. keyCount - 1.
    void randomize(unsigned keyCount) override;

    // Replaces the zones by copies of the source's zones that are not flagged removed.
    void copyFrom(QLZoneHandler* source);
    // Appends z to removeList unless it is listed.
    void insertIntoRemove(QLZone* z);

    std::vector<QLZone*> zones;       // owned, ordered by lo
    std::vector<QLZone*> removeList;  // deletions that wait; each still in zones
    std::vector<QLZone*> emptyZones;  // stays empty
    std::atomic<int> audioLock{0};
    std::atomic<int> editing{0};

    // The handler last copied; reset when that handler is destroyed.
    static QLZoneHandler* copyHandler;
};

// Process-wide zone-container state, used from the editing thread only.
std::vector<QLZoneHandlerInterface*>* getStaticZoneHandlerContainerInstanceList();
QLZoneHandlerInterface* getCopyZoneHandlerContainer();
void setCopyZoneHandlerContainer(QLZoneHandlerInterface* container);
QLCopyHelper* getStaticZoneHandlerContainerCopyHelper();
