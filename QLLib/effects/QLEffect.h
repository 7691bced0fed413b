#pragma once
// The base of every library DSP effect.
//
// An owner constructs an effect with the instance's time base (and, for a
// tempo-aware effect, a set of sync lists), sets parameters as values 0..1, calls
// clock() once per control period when needsClock() says so, and hands it blocks
// of stereo float audio that it processes in place. The owner serialises every
// call into one effect, so no effect takes a lock. Processing (process,
// blockprocess, blockprocessWet, clock) never allocates; allocation happens only
// in constructors and in update().
//
// Status word: 0 ready; 1 allocating a DSP buffer failed (the buffers that exist
// stay, the others are missing and are never touched); 2 buffers are being rebuilt;
// 3 no buffer (the computed length is zero).
//
// Note on the two getParameterValueString overloads: a subclass that overrides the
// virtual one hides the plain (index, text) form in its own scope; call it through
// a QLEffect reference or bring it in with a using-declaration.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "QLLib/foundation/QLConvert.h"
#include "QLLib/foundation/QLPowerSyncList.h"

class QLSystemInfo;
class QLMemoryManager;
class QLChunk;
class QLBPMChangeInterface;

// The room a caller gives for a display text (that of the note names converttonotes
// writes): getParameterValueString cuts a longer text, such as that of a stored far
// value, to it.
constexpr int kQLEffectTextSize = 16;

class QLEffect {
public:
    enum Status { kStatusReady = 0, kStatusAllocFailed = 1, kStatusRebuilding = 2, kStatusNoBuffer = 3 };
    // The slowest tempo that tempo-derived buffer lengths follow (hosts go down to about
    // 20 bpm); a slower one gives the lengths of this one.
    static constexpr double kLowestTempo = 20.0;

    QLEffect(int id, int numParams, QLSystemInfo& info, QLPowerSyncList* lists);
    virtual ~QLEffect();
    QLEffect(const QLEffect&) = delete;
    QLEffect& operator=(const QLEffect&) = delete;

    // One stereo frame in place.
    virtual void process(float* left, float* right);
    // A block of frames in place, dry and wet mixed.
    virtual void blockprocess(float* left, float* right, int frames);
    // The same block written with the wet signal alone.
    virtual void blockprocessWet(float* left, float* right, int frames);
    // Stores the value (for an index below numParams) and derives the effect's own quantities.
    virtual void setParameter(unsigned int index, float value);
    virtual void setAttribute(int attribute, int value);
    virtual int getAttribute(int attribute) const;
    virtual void getAttributeOptions(int attribute, std::vector<std::string>& options);
    virtual bool hasAttribute(int attribute) const;
    virtual void setEffectAttribute(int value);
    virtual int getEffectAttribute() const;
    virtual bool hasEffectAttribute() const;
    // Copies the parameter's name; "unused" for an index at or above numParams.
    virtual void getParameterName(unsigned int index, char* text);
    virtual void reset();
    virtual void clock();
    // Re-derives sample-rate and tempo dependent values; false also clears the audio state.
    virtual void update(bool keepState);
    virtual bool prepare();
    virtual void unprepare();
    virtual bool needsClock() const;
    virtual void setNote(unsigned int note, unsigned int velocity);
    virtual void setGate(unsigned int gate);
    // Equal-power mix: wetGain = sqrt(f), dryGain = sqrt(1 - f), drywet = f as given. Outside
    // 0..1 the side whose share is negative takes 0 while the other follows the law; not a
    // number gives the starting mix 0.5, and a share past kQLValueReach (an infinity) acts
    // as that reach, so that both gains stay finite.
    virtual void setdrywet(float f);
    virtual float getDefaultValue(int index) const;
    virtual bool read(QLChunk& chunk, bool keep);
    virtual void write(QLChunk& chunk);
    virtual void setMemReset(QLMemoryManager* manager);
    // Display text of a given value; the base writes "%f". At most kQLEffectTextSize
    // bytes, the terminator included, are written.
    virtual void getParameterValueString(unsigned int index, float value, char* text);
    virtual bool getBipolarDisplay(unsigned int index);
    // Stores the mode and re-applies every parameter, lowest index first.
    virtual void setSyncMode(QLSyncFilter mode);
    virtual void fillParamMenu(unsigned int index, std::vector<std::string>& list) const;
    // Steps of a stepped parameter; 0.0 for a continuous one.
    virtual float getNumSteps(unsigned int index) const;

    // Display text of the current value.
    void getParameterValueString(unsigned int index, char* text);
    // Re-applies every stored value through setParameter, lowest index first.
    void resetParameter();

    float* values = nullptr;       // numParams, owned
    float dryGain = 0.70710677f;
    float wetGain = 0.70710677f;
    float drywet = 0.5f;
    int status = kStatusReady;
    char effectName[32];
    char** paramNames = nullptr;   // numParams buffers of 32 bytes, owned
    float* defaults = nullptr;     // numParams, owned
    int id;
    int numParams;
    QLSystemInfo* systemInfo;      // not owned
    QLMemoryManager* memoryManager;  // not owned, may be null
    QLSyncFilter syncMode = kSyncFilterFull;
    QLPowerSyncList* powerSyncList;  // not owned, may be null

protected:
    // Stores value when index < numParams; false (nothing stored) otherwise.
    bool storeValue(unsigned int index, float value);
    // Writes a parameter's name (cut to 31 characters).
    void setParamName(unsigned int index, const char* name);
    void setEffectName(const char* name);

    // Registry bookkeeping: an entry {block, bytes} appended right after allocating,
    // removed (first match) before freeing. Both do nothing without a registry or block.
    void registerBlock(void* block, int bytes);
    void unregisterBlock(void* block);
    // The time base's tempo-listener registry, when there is one.
    void addTempoListener(QLBPMChangeInterface* listener);
    void removeTempoListener(QLBPMChangeInterface* listener);

    // Whether the time base's samples per beat can derive lengths (finite and positive;
    // a tempo of 0 gives infinity). Tempo-derived lengths stay as they are otherwise.
    bool tempoUsable() const;
    // The time base's samples per beat for deriving buffer lengths: no more than a beat
    // at kLowestTempo, so that a hostile or absurdly slow host tempo (far below 1 bpm)
    // cannot size a line in gigabytes, nor have update() allocate them on the audio
    // thread. Meaningful when tempoUsable().
    float lengthSamplesPerBeat() const;
};

