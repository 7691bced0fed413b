#pragma once
// The face of a key-zone container as editors and owners see it. Every
// operation has a default body (doing nothing, or answering a fixed value),
// so a container overrides only what it supports.
#include <vector>

class QLChunk;
class QLSystemInfo;
class QLZone;

class QLZoneHandlerInterface {
public:
    QLZoneHandlerInterface() = default;
    virtual ~QLZoneHandlerInterface() = default;

    // True when the container took the zone; otherwise the caller keeps it.
    virtual bool addZone(QLZone*) { return false; }
    virtual void remZone(QLZone*) {}
    virtual void clearZones(bool /*deferAll*/) {}
    virtual void deleteZone(QLZone*) {}
    virtual int read(QLChunk&, bool /*skip*/) { return 3; }
    virtual void write(QLChunk&) {}
    // A new zone that the caller owns until addZone accepts it.
    virtual QLZone* createZone(int /*type*/) { return nullptr; }
    virtual const char* getTypeString(int /*type*/) { return "empty"; }
    virtual QLZone* keyToZone(int /*key*/) const { return nullptr; }
    virtual std::vector<QLZone*>* getZones() { return nullptr; }
    // False when no zone can start at key; else true with upper the highest
    // key a zone starting there may reach.
    virtual bool getPossibleRange(int /*key*/, int& /*upper*/) const { return false; }
    virtual bool tryCleanUp() { return false; }
    virtual bool checkAudioLock() const { return false; }
    virtual bool isAudioLocked() const { return false; }
    virtual unsigned getNumZones() const { return 0; }
    virtual void setAudioLock(bool) {}
    virtual void keyClicked(int /*key*/) {}
    virtual int getViewOffset(int) const { return 0; }
    virtual int getStateOffset() const { return 0; }
    virtual void setStateOffset(int) {}
    virtual QLZone* IndexToZone(unsigned /*index*/) { return nullptr; }
    virtual int zoneToIndex(QLZone*) const { return 0; }
    virtual int getZoneIdxForKey(unsigned /*key*/) const { return -1; }
    virtual int getRedrawIdent() { return 0; }
    virtual void copy() {}
    virtual void paste() {}
    virtual void randomize(unsigned /*keyCount*/) {}
    virtual void setMax(unsigned) {}
    virtual void copyDimensional() {}
    virtual void pasteDimensional() {}
    virtual void doDimensionalCopy(unsigned, unsigned, unsigned) {}
    virtual void doDimensionalPaste(unsigned, unsigned, unsigned) {}

    // Editors redraw when it is set and clear it; the handlers never set it.
    int redrawRequest = 0;
    QLSystemInfo* system = nullptr;  // not owned
};
