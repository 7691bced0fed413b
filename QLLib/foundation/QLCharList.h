#pragma once
// An owning list of zero-terminated strings. Its owner fills items and count
// directly; each item and the array itself are allocated with new[].

class QLCharList {
public:
    QLCharList() = default;
    virtual ~QLCharList();
    QLCharList(const QLCharList&) = delete;
    QLCharList& operator=(const QLCharList&) = delete;

    char** items = nullptr;
    unsigned int count = 0;
};
