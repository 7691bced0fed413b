#pragma once
// A kind of process a group offers the host: its id and its names. Effect types
// (CEffectType) add the audio declaration and the creator.
#include <string>
#include <vector>

#include "platform/rtas/RTASTypes.h"

class CProcessType {
public:
    explicit CProcessType(OSType typeID) : mTypeID(typeID) {}
    virtual ~CProcessType() = default;
    CProcessType(const CProcessType&) = delete;
    CProcessType& operator=(const CProcessType&) = delete;

    OSType GetTypeID() const { return mTypeID; }
    // The names as declared (line feeds between them).
    const std::string& GetTypeNames() const { return mNames; }

    // The longest declared name of at most maxLength characters (the last name, cut, when
    // none fits), as a length-prefixed string: name[0] is the length, the characters follow.
    // `name` holds maxLength + 1 bytes; maxLength is clamped to 0..255.
    void GetProcessTypeName(int maxLength, unsigned char* name) const;

protected:
    void SetTypeNames(const char* names) { mNames = names ? names : ""; }

private:
    OSType mTypeID;
    std::string mNames;
};

// Picks from a list of names separated by line feeds the first that has at most maxLength
// characters; when none fits, the last name cut to maxLength. Writes at most maxLength
// characters and a terminating zero into out (which holds maxLength + 1 bytes). Answers the
// length written. A null list or negative maxLength gives an empty text.
int RTASPickName(const char* names, int maxLength, char* out);
