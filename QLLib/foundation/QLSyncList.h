#pragma once
// A sync list: the menu of note lengths that a tempo-synchronised control steps
// through. A control value v picks entry int(v * (count - 1) + 0.5); the entry's
// length in beats times the time base's samplesPerBeat is its length in samples.
// Lists are built once and then only read, so the audio thread may read them.

struct QLSyncEntry {
    double value;   // length in beats (quarter notes); 0.0 for an "Off" entry
    char name[16];  // display name, zero-terminated
};

class QLSyncList {
public:
    // A list of count entries, zero-filled (count < 0 is taken as 0).
    explicit QLSyncList(int count = 0);
    ~QLSyncList();
    QLSyncList(const QLSyncList&) = delete;
    QLSyncList& operator=(const QLSyncList&) = delete;

    // Gives the list count zero-filled entries, releasing the previous ones.
    void allocate(int count);
    // Sets entry i (0 <= i < count); the name is cut to 15 characters.
    void setEntry(int i, double value, const char* name);

    QLSyncEntry* entries = nullptr;  // one array of count entries, owned
    int count = 0;
    float countF = 0.0f;    // count as a float
    float invCount = 0.0f;  // 1 / count; infinity for an empty list
};
