#pragma once
// One parameter of the plug-in object: where its value lives (an engine float or a
// data model that owns it), its name, whether it is stored in states and presets and
// under which identifier, whether it is a switch, how far randomize may move it, and
// its binding to a preference setting.
//
// A plain record: the plug-in object holds 277 of them as members and never adds or
// removes any after construction. Reading a value allocates nothing and takes no lock.
#include <string>

class QLChunkableClass;

class QLParameterObject {
public:
    // The label argument is not used: every parameter of the product has an empty label.
    QLParameterObject(int saveId, int parameterId, int count, float* value, QLChunkableClass* owner,
                      const char* name, const char* label, unsigned int flags, float randomAmount);
    ~QLParameterObject() = default;
    QLParameterObject(const QLParameterObject&) = delete;
    QLParameterObject& operator=(const QLParameterObject&) = delete;

    // The current value for the requested id: the float at `value` when there is no
    // owner, else by the owner's class tag (step tables: the value at the relative
    // position requestedId - parameterId; mouse-area record: its third float; button
    // and list lines: that entry of the play layer; anything else 0).
    float readValue(int requestedId) const;
    // Switch or button (flags bit of value 2).
    bool isSwitch() const { return (flags & 2u) != 0; }

    int saveId;          // -1: not stored
    int parameterId;     // 0..493
    int count;           // 1 in every object
    float* value;        // null when owner holds the value
    float randomAmount;  // how far randomize may move the value
    float auxValue;      // the value the loader's reset step gives the members of list 2
    QLChunkableClass* owner;
    std::string name;
    std::string label;   // always empty
    unsigned int flags;  // 1 continuous, 2 switch or button
    int layer;           // the layer the loader's reset step applies to
    int regEntry;        // index of the bound preference setting, -1 none
    int preferenceStored;
    int preferenceText;
    int propertyMarker;  // non-zero: the properties query marks the parameter
};
