#pragma once
// The library's small string toolkit for zero-terminated 8-bit texts: QLString, a
// holder that may or may not own its text, and free helpers (upper-casing into
// static buffers, a character class test, a bounded copy, printf into a standard
// string, a random integer in a range).
#include <string>

class QLString {
public:
    QLString() = default;
    explicit QLString(char* t) : text(t), owned(true) {}
    QLString(char* t, bool isOwned) : text(t), owned(isOwned) {}
    // An uninitialised owned array of size characters.
    explicit QLString(int size);
    virtual ~QLString();
    QLString(const QLString&) = delete;
    QLString& operator=(const QLString&) = delete;

    // Replaces pointer and flag; the previous text is not released.
    void assign(char* t, bool isOwned)
    {
        text = t;
        owned = isOwned;
    }

    char* text = nullptr;
    bool owned = true;  // released with delete[] by the destructor
};

// Copies s upper-cased ('a'..'z' only; other bytes, those above 127 included, stay)
// into a static 512-byte buffer and returns it; longer texts are cut to 511
// characters. The next call overwrites the buffer: not reentrant.
char* toupper(const char* s);
// The same with a second buffer, so that two names can be compared with one call each.
char* toupper2(const char* s);
// True for '0'..'9', 'A'..'Z', 'a'..'z' and every byte above 191.
bool QLisalnum(unsigned char c);
// When strlen(src) < n copies src whole and returns dst; otherwise copies the first
// n characters, sets dst[n - 1] to 0 and returns dst + n. dst must hold n bytes;
// n = 0 copies nothing and returns dst.
char* limitedStrCpy(char* dst, const char* src, unsigned int n);
// printf-style formatting into a standard string, of any length.
std::string sprintfSTD(const char* format, ...) __attribute__((format(printf, 1, 2)));
// lo + rand() % (hi - lo), a value in [lo, hi); lo when lo >= hi. Does not seed rand().
int getRandomNumber(int lo, int hi);
