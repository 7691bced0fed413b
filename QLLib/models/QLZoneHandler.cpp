/*
 * Keeps a vector of owned key zones sorted by low key, and fills, searches, stores and empties it.
 * While the handler lives, insertions and deletions share one pattern: raise editing, wait in
 * checkAudioLock, change the vector, lower editing. A zone that cannot be deleted at once stays in
 * the vector with its removed flag up, and tryCleanUp works through those queued in removeList.
 * read, copyFrom and randomize make zones with createZone, set their keys and pass them to
 * addZone, deleting the ones it refuses. Handlers also enter themselves in a process-wide list,
 * which instanceInit walks.
 */
#include "QLLib/models/QLZoneHandler.h"

#include <algorithm>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLCopyHelper.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLLibStatics.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLModelSupport.h"
#include "QLLib/models/QLZone.h"
#include "platform/macos/Carbon.h"

QLZoneHandler* QLZoneHandler::copyHandler = nullptr;

namespace {

QLZoneHandlerInterface* copyZoneHandlerContainer = nullptr;

// Words of one stored zone: its type and the three words of the zone chunk.
constexpr uint32_t kWordsPerZone = 4;

// Compares pointers, not key ranges, so two zones with the same keys stay distinct.
template <typename T>
bool contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Takes out at most one entry and does not delete the object; a pointer that is not listed changes
// nothing.
template <typename T>
void eraseFirst(std::vector<T*>& list, const T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

}  // namespace

std::vector<QLZoneHandlerInterface*>* getStaticZoneHandlerContainerInstanceList()
{
    return &QLLibStatics::get().zoneHandlerContainerInstanceList;
}

QLZoneHandlerInterface* getCopyZoneHandlerContainer() { return copyZoneHandlerContainer; }

void setCopyZoneHandlerContainer(QLZoneHandlerInterface* container) { copyZoneHandlerContainer = container; }

QLCopyHelper* getStaticZoneHandlerContainerCopyHelper() { return &s_QLZoneHandlerDimensionalCopyHelper; }

// Enters the handler in two lists, the process-wide one that instanceInit walks and the init list
// of its system; the destructor leaves both.
QLZoneHandler::QLZoneHandler(QLSystemInfo* systemIn, unsigned initLayerIn, bool noRegisterIn)
    : QLInitInterface(initLayerIn, noRegisterIn)
{
    classTag = 0;
    system = systemIn;
    QLLibStatics::get().zoneHandlerInstanceList.push_back(this);
    QLModelSupport::joinInitList(system, static_cast<QLInitInterface*>(this));
}

QLZoneHandler::~QLZoneHandler()
{
    eraseFirst(QLLibStatics::get().zoneHandlerInstanceList, this);
    // A paste after the copied handler is gone finds nothing to copy.
    if (copyHandler == this)
        copyHandler = nullptr;
    // Neither inUse nor audioLock is consulted here, so the audio side must be done with this
    // handler before it is destroyed.
    for (QLZone* z : zones)
        delete z;
    zones.clear();
    removeList.clear();  // its entries were all in zones
    QLModelSupport::leaveInitList(system, static_cast<QLInitInterface*>(this));
}

// Callers raise editing first, so that getZones already answers with the empty list during the
// wait. False means the caller must leave the zone list as it is and lower editing again.
bool QLZoneHandler::checkAudioLock() const
{
    if (!audioLock.load())
        return true;
    for (int i = 0; i < kLockPolls; ++i) {
        Delay(0, nullptr);
        if (!audioLock.load())
            return true;
    }
    QLMSGBOX("%s", "Can't delete Zone. Reduce CPU Usage and try again.");
    return false;
}

QLZone* QLZoneHandler::createZone(int) { return new QLZone(); }

void QLZoneHandler::deleteZone(QLZone* z) { delete z; }

// On false the zone was not taken and still belongs to the caller. The position comes from z->lo,
// so the keys must be set before the call: with low keys 10, 20, 20, 30 a new zone at 20 goes to
// index 3.
bool QLZoneHandler::addZone(QLZone* z)
{
    if (!z)
        return false;
    // Zones with an equal lo keep the order in which they were added.
    auto at = std::upper_bound(zones.begin(), zones.end(), z->lo,
                               [](int lo, const QLZone* other) { return lo < other->lo; });
    const size_t index = static_cast<size_t>(at - zones.begin());
    editing.store(1);
    if (!checkAudioLock()) {
        editing.store(0);
        return false;
    }
    zones.insert(zones.begin() + static_cast<std::ptrdiff_t>(index), z);
    editing.store(0);
    return true;
}

void QLZoneHandler::insertIntoRemove(QLZone* z)
{
    if (!contains(removeList, z))
        removeList.push_back(z);
}

void QLZoneHandler::remZone(QLZone* z)
{
    // A pointer that is not in the list is ignored, so a zone already deleted is never touched
    // through it.
    if (!z || !contains(zones, z))
        return;
    // The flag goes up before inUse is read, so key lookups pass over the zone even when its
    // deletion has to wait.
    z->removed.store(1);
    if (z->inUse.load()) {
        insertIntoRemove(z);
        return;
    }
    editing.store(1);
    if (checkAudioLock()) {
        eraseFirst(zones, z);
        // The zone may have been queued by an earlier removal; it must not stay
        // listed once it is deleted.
        eraseFirst(removeList, z);
        deleteZone(z);
    } else {
        insertIntoRemove(z);
    }
    editing.store(0);
}

// With deferAll the zones are only flagged and queued, without waiting for the audio lock;
// tryCleanUp deletes them later. Otherwise each zone is deleted at once if it is not in use and
// the lock is free.
void QLZoneHandler::clearZones(bool deferAll)
{
    if (deferAll) {
        for (QLZone* z : zones) {
            z->removed.store(1);
            insertIntoRemove(z);
        }
        return;
    }
    size_t i = 0;
    while (i < zones.size()) {
        QLZone* z = zones[i];
        z->removed.store(1);
        if (z->inUse.load()) {
            insertIntoRemove(z);
            ++i;
            continue;
        }
        editing.store(1);
        if (checkAudioLock()) {
            // The queue entry goes before the zone does, or tryCleanUp would later read a deleted
            // zone. The index does not advance past a deletion, and each one shortens the list, so
            // the loop ends even though it restarts.
            eraseFirst(removeList, z);
            zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(i));
            deleteZone(z);
            i = 0;  // look at the zones passed over again
        } else {
            editing.store(0);
            ++i;
        }
    }
    editing.store(0);
}

bool QLZoneHandler::tryCleanUp()
{
    // A held lock ends the call here without the polling and the message of checkAudioLock. False
    // means that no pass was made; true means that one ran, even if it stopped early.
    if (audioLock.load() || removeList.empty() || editing.load())
        return false;
    size_t i = 0;
    for (;;) {
        if (i >= removeList.size()) {
            editing.store(0);
            return true;
        }
        QLZone* z = removeList[i];
        if (z->inUse.load())
            return true;  // the rest waits for a later call
        editing.store(1);
        if (!checkAudioLock()) {
            editing.store(0);
            ++i;
            continue;
        }
        // Deletes only what the zone list still holds, so ownership is confirmed before the
        // delete. Starting again at 0 gives entries skipped because of the lock another try.
        if (contains(zones, z)) {
            eraseFirst(zones, z);
            removeList.erase(removeList.begin() + static_cast<std::ptrdiff_t>(i));
            deleteZone(z);
            editing.store(0);
            i = 0;
        } else {
            editing.store(0);
            ++i;
        }
    }
}

std::vector<QLZone*>* QLZoneHandler::getZones() { return editing.load() ? &emptyZones : &zones; }

// Both bounds are inclusive and the first match in list order wins: with zones 10 to 20 and 15 to
// 30, key 17 gives the first. A zone whose lo is above its hi matches no key.
QLZone* QLZoneHandler::keyToZone(int key) const
{
    for (QLZone* z : zones)
        if (z->lo <= key && key <= z->hi && !z->removed.load())
            return z;
    return nullptr;
}

// Counts only zones that are not flagged removed: with A, B flagged and C, index 1 is C. Null past
// the end is what stops the loop in copyFrom.
QLZone* QLZoneHandler::IndexToZone(unsigned index)
{
    unsigned n = 0;
    for (QLZone* z : zones) {
        if (z->removed.load())
            continue;
        if (n == index)
            return z;
        ++n;
    }
    return nullptr;
}

// The reverse of IndexToZone, counting the unflagged zones ahead of z. It answers -1 during an
// edit, as for a zone that is not listed.
int QLZoneHandler::zoneToIndex(QLZone* z) const
{
    if (editing.load() || !z)
        return -1;
    int n = 0;
    for (QLZone* other : zones) {
        if (other == z)
            return n;
        if (!other->removed.load())
            ++n;
    }
    return -1;
}

// Relies on the order by lo: the first zone above key limits the range. With zones 10 to 20 and 40
// to 50, key 25 gives upper 39, key 60 gives 127 and key 15 gives false.
bool QLZoneHandler::getPossibleRange(int key, int& upper) const
{
    upper = 127;
    // Keys outside the MIDI range can start no zone.
    if (key < 0 || key > 127)
        return false;
    for (QLZone* z : zones) {
        if (key < z->lo) {
            upper = z->lo - 1;
            return true;
        }
        if (key <= z->hi)
            return false;
    }
    return true;
}

void QLZoneHandler::doFullInit() { clearZones(false); }

void QLZoneHandler::instanceInit(unsigned layer)
{
    // Handlers are never created or destroyed by clearZones, so the list is
    // stable while it is walked.
    std::vector<QLZoneHandler*>& handlers = QLLibStatics::get().zoneHandlerInstanceList;
    for (size_t i = 0; i < handlers.size(); ++i) {
        QLZoneHandler* h = handlers[i];
        if (h->initLayer != layer)
            continue;
        // Two handlers match when they share the system pointer, both null included, or when both
        // systems exist and carry the same instanceNumber.
        const bool sameInstance =
            h->system == system || (h->system && system && h->system->instanceNumber == system->instanceNumber);
        if (sameInstance)
            h->clearZones(false);
    }
}

void QLZoneHandler::copy() { copyHandler = this; }

void QLZoneHandler::paste()
{
    if (copyHandler)
        copyFrom(copyHandler);
}

void QLZoneHandler::copyFrom(QLZoneHandler* source)
{
    clearZones(false);
    if (!source)
        return;
    for (unsigned i = 0;; ++i) {
        QLZone* s = source->IndexToZone(i);
        if (!s)
            break;
        QLZone* z = createZone(s->getType());
        if (!z)
            continue;
        // The keys are set before addZone because it sorts by lo; type and key range are what the
        // copy takes over.
        z->setHiLoKey(s->lo, s->hi);
        if (!addZone(z))
            deleteZone(z);  // refused: nobody else holds it
    }
}

// Walks the keys upwards with one draw each; a draw below the threshold p starts a zone, or
// extends the one that ended on the key before. A missed key always separates two zones, so they
// cannot overlap.
void QLZoneHandler::randomize(unsigned keyCount)
{
    clearZones(false);
    const float u0 = QLLIB::getRandValue(0);
    if (keyCount == 0)
        return;
    float base = (u0 * 2.1f) * (1.0f / static_cast<float>(keyCount));
    float p = base;
    long long last = -1;  // the key that last started or extended a zone
    for (unsigned key = 0; key < keyCount; ++key) {
        // Every fourth key, from key 0, has its threshold halved.
        const float f = (key % 4u == 0u) ? 0.5f : 1.0f;
        const float u = QLLIB::getRandValue(0);
        if (u < f * p) {
            if (last >= 0 && last + 1 == static_cast<long long>(key)) {
                // A zone refused earlier leaves nothing to extend; the sequence
                // of draws goes on as if it had been extended.
                if (QLZone* z = keyToZone(static_cast<int>(last)))
                    z->setHi(static_cast<int>(key));
                p = p * 0.9f;
            } else {
                QLZone* z = createZone(0);
                if (z) {
                    z->setHiLoKey(static_cast<int>(key), static_cast<int>(key));
                    if (!addZone(z))
                        deleteZone(z);
                }
                // With keyCount 100 and u0 0.5, base is 0.0105, so the first zone sets p to 0.763
                // and each extension multiplies it by 0.9. base then shrinks to about 0.0098, and
                // the next zone sets p to about 0.43.
                p = (last == -1) ? base * 6.0f + 0.7f : base * 3.0f + 0.4f;
                base = base * 0.93f;
            }
            last = key;
        } else {
            p = (last == -1) ? base : p * 0.75f;
        }
    }
}

void QLZoneHandler::write(QLChunk& chunk)
{
    chunk.addInt(kVersion);
    chunk.addInt(kMarker);
    chunk.addInt(static_cast<int>(zones.size()));
    for (QLZone* z : zones) {
        chunk.addInt(z->getType());
        z->write(chunk);
    }
}

// Zones added before a failure stay in the handler. A count below 1 is a valid empty set and
// returns 1.
int QLZoneHandler::read(QLChunk& chunk, bool skip)
{
    const int version = chunk.getInt();
    // Version 0 data has no marker word; its zone count follows the version directly.
    if (version > 0 && chunk.getInt() != kMarker)
        return kReadFailed;
    const int n = chunk.getInt();
    if (n < 1)
        return 1;
    // A count that the chunk cannot hold is refused before any zone is made.
    if (static_cast<uint64_t>(n) * kWordsPerZone > chunk.wordsLeft())
        return kReadFailed;
    for (int i = 0; i < n; ++i) {
        const int type = chunk.getInt();
        QLZone* z = createZone(type);
        if (!z)
            return kReadFailed;
        if (z->read(chunk, skip) != 1) {
            deleteZone(z);
            return kReadFailed;
        }
        // With skip the zone served only to consume its words. A zone that addZone refuses is
        // dropped and reading goes on.
        if (skip || !addZone(z))
            deleteZone(z);
    }
    return 1;
}
