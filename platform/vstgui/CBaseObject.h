#pragma once
// Reference-counted base of the GUI kit's objects, with a message channel.

typedef const char* CMessageId;

enum CMessageResult {
    kMessageUnknown = 0,
    kMessageNotified = 1,
};

class CBaseObject {
public:
    CBaseObject() = default;
    virtual ~CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    // Takes one more reference.
    virtual void remember() { ++nbReference; }
    // Gives one reference back; the object deletes itself when none is left.
    virtual void forget()
    {
        if (--nbReference == 0)
            delete this;
    }
    int getNbReference() const { return nbReference; }

    virtual CMessageResult notify(CBaseObject* sender, CMessageId message)
    {
        (void)sender;
        (void)message;
        return kMessageUnknown;
    }

private:
    int nbReference = 1;
};
