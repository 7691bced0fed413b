/*
 * Chooses the declared name that suits a host's length limit, as plain or length-prefixed text.
 */
#include "platform/rtas/CProcessType.h"

#include <cstring>

int RTASPickName(const char* names, int maxLength, char* out)
{
    if (!out) return 0;
    if (maxLength < 0) maxLength = 0;
    out[0] = 0;
    if (!names) return 0;
    const char* start = names;
    const char* lastStart = names;
    size_t lastLength = 0;
    for (;;) {
        const char* end = std::strchr(start, '\n');
        size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
        // For "Delay Long", "Delay" and "Dly", maxLength 6 rejects the first at 10 characters and
        // picks "Delay"; maxLength 2 fits none and yields "Dl". A list ending in a line feed has
        // an empty last name, which fits.
        if (length <= static_cast<size_t>(maxLength)) {
            std::memcpy(out, start, length);
            out[length] = 0;
            return static_cast<int>(length);
        }
        lastStart = start;
        lastLength = length;
        if (!end) break;
        start = end + 1;
    }
    size_t n = lastLength < static_cast<size_t>(maxLength) ? lastLength
                                                           : static_cast<size_t>(maxLength);
    std::memcpy(out, lastStart, n);
    out[n] = 0;
    return static_cast<int>(n);
}

void CProcessType::GetProcessTypeName(int maxLength, unsigned char* name) const
{
    if (!name) return;
    if (maxLength < 0) maxLength = 0;
    // name[0] is one byte, so no length above 255 can be stored.
    if (maxLength > 255) maxLength = 255;
    char text[256];
    int n = RTASPickName(mNames.c_str(), maxLength, text);
    name[0] = static_cast<unsigned char>(n);
    std::memcpy(name + 1, text, static_cast<size_t>(n));
}
