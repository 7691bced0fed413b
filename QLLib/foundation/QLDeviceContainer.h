#pragma once
// MIDI device containers. This build talks to no MIDI device of its own (the host
// delivers MIDI), so the containers list no device, open nothing and store nothing;
// they keep only the number of virtual devices a caller sets.
#include <string>

class QLChunk;

class QLDeviceContainerBase {
public:
    virtual ~QLDeviceContainerBase() {}
    virtual unsigned int getNumVirtualDevices() const = 0;
    virtual unsigned int getNumRealDevices() const = 0;
    virtual void getRealDeviceName(unsigned int index, char* name) = 0;
    virtual int read(QLChunk& chunk, bool skip) = 0;
    virtual void write(QLChunk& chunk) = 0;
    virtual void setNumVirtualDevice(unsigned int n) = 0;
    virtual void close(unsigned int index) = 0;
    virtual bool restoreByRegistry() = 0;
    virtual void saveToRegistry() = 0;
};

class QLDeviceContainer : public QLDeviceContainerBase {
public:
    static constexpr int kMaxDevices = 16;

    QLDeviceContainer() = default;

    unsigned int getNumVirtualDevices() const override { return numVirtualDevices; }
    unsigned int getNumRealDevices() const override { return 0; }
    void getRealDeviceName(unsigned int, char*) override {}
    // Nothing is stored, so nothing is read: the chunk is left where it is.
    int read(QLChunk&, bool) override { return 1; }
    void write(QLChunk&) override {}
    void setNumVirtualDevice(unsigned int n) override { numVirtualDevices = n; }
    void close(unsigned int) override {}
    bool restoreByRegistry() override { return false; }
    void saveToRegistry() override {}

    std::string deviceNames[kMaxDevices];
    unsigned int numVirtualDevices = 0;
};

class QLMidiOutDeviceContainer : public QLDeviceContainer {
public:
    bool open(unsigned int) { return false; }
    bool send(char*, unsigned int) { return false; }
    bool isVirtualOpen(unsigned int) const { return false; }
    void sendMidiClock() {}
};

class QLMidiInDeviceContainer : public QLDeviceContainer {
public:
    bool open(unsigned int) { return false; }
    bool isVirtualOpen(unsigned int) const { return false; }
};

// The system's MIDI devices as this build sees them: none.
unsigned int getNumMidiInDevices();
unsigned int getNumMidiOutDevices();
void getMidiInDeviceName(unsigned int index, char* name);
void getMidiOutDeviceName(unsigned int index, char* name);
