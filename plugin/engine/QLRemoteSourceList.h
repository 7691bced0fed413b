#pragma once
// The owner of a remote slot (a stored parameter whose save id is 10000 plus the slot
// number) keeps the source numbers attached to the slot. The product itself has no
// remote slot; an owner object that takes part derives from this as well.
#include <vector>

class QLRemoteSourceList {
public:
    virtual ~QLRemoteSourceList() = default;

    std::vector<int> sources;  // in the order attached; duplicates allowed
};
