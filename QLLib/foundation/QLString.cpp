/*
 * Implements text helpers that work on plain character arrays, plus a random integer. The two
 * upper-casing functions share one loop and differ only in the static buffer they fill, so their
 * results can be held side by side. Formatting tries a stack buffer first and goes to the heap
 * only for longer results.
 */
#include "QLLib/foundation/QLString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

char upperBuffer[512];
char upperBuffer2[512];

char* upperInto(char* buffer, const char* s)
{
    size_t i = 0;
    if (s) {
        // Stopping at 511 leaves room for the terminator; a null text yields an empty string.
        for (; i < 511 && s[i]; ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            buffer[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
        }
    }
    buffer[i] = 0;
    return buffer;
}

}  // namespace

QLString::QLString(int size) : text(new char[size > 0 ? size : 1]), owned(true) {}

QLString::~QLString()
{
    if (text && owned)
        delete[] text;
    text = nullptr;
}

char* toupper(const char* s) { return upperInto(upperBuffer, s); }

char* toupper2(const char* s) { return upperInto(upperBuffer2, s); }

bool QLisalnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c > 191;
}

char* limitedStrCpy(char* dst, const char* src, unsigned int n)
{
    if (n == 0)
        return dst;
    size_t len = std::strlen(src);
    if (len < n) {
        std::memcpy(dst, src, len + 1);
        return dst;
    }
    // With "abcdef" and n = 4, "abcd" is copied, the d becomes the terminator, and dst + 4 is
    // returned.
    std::memcpy(dst, src, n);
    dst[n - 1] = 0;
    return dst + n;
}

std::string sprintfSTD(const char* format, ...)
{
    char small[128];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string result;
    if (needed < 0) {
        result.clear();
    } else if (needed < static_cast<int>(sizeof small)) {
        // The count excludes the terminator: 127 characters still fit, 128 take the heap path.
        result.assign(small, static_cast<size_t>(needed));
    } else {
        std::vector<char> big(static_cast<size_t>(needed) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        result.assign(big.data(), static_cast<size_t>(needed));
    }
    va_end(again);
    return result;
}

int getRandomNumber(int lo, int hi)
{
    if (lo >= hi)
        return lo;
    // The span is taken in 64 bits so that a range wider than INT_MAX does not overflow.
    long long span = static_cast<long long>(hi) - lo;
    // For lo = -2, hi = 3 the span is 5; a rand() of 7 leaves 2 and gives 0.
    return static_cast<int>(lo + std::rand() % span);
}
