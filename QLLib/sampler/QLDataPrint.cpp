#include "QLLib/sampler/QLDataPrint.h"

#include <cstdio>
#include <cstring>

namespace {

// One element into a buffer; fixed notation of huge floats is cut at the buffer's end.
std::string element(const void* data, int index, QLDataPrintTypes type, const char* floatFormat, const char* intFormat)
{
    char buf[64];
    if (type == QLDataPrintFloat)
        std::snprintf(buf, sizeof buf, floatFormat, (double)static_cast<const float*>(data)[index]);
    else if (type == QLDataPrintInt)
        std::snprintf(buf, sizeof buf, intFormat, static_cast<const int*>(data)[index]);
    else
        buf[0] = 0;
    return buf;
}

}  // namespace

int writeData(std::string& text, void* data, QLDataPrintTypes type, int count)
{
    if (!data || count < 1)
        return 1;
    const std::string first = element(data, 0, type, " %ff ", " %d ");
    text.reserve(text.size() + 4 * (size_t)count);
    text += first;
    for (int s = 1; s < count; s += 32) {
        for (int k = 0; k < 32 && s + k < count; ++k)
            text += element(data, s + k, type, ", %f ", ", %d ");
        text += "\n";
    }
    return 1;
}

int writeData(std::string& text, void** rows, QLDataPrintTypes type, int rowCount, int cols, bool braces)
{
    if (!rows || rowCount < 1 || cols < 1 || !rows[0])
        return 1;
    const std::string first = element(rows[0], 0, type, " %ff ", " %d ");
    text.reserve(text.size() + 4 * (size_t)rowCount * (size_t)cols);
    if (braces)
        text = "{{";
    text += first;
    int counter = 64;
    for (int r = 0; r < rowCount; ++r) {
        if (braces && r > 0)
            text += ",{";
        for (int c = r == 0 ? 1 : 0; c < cols; ++c) {
            if (c > 0)
                text += ",";
            text += rows[r] ? element(rows[r], c, type, " %f ", " %d ") : std::string();
            if (--counter == 0) {
                text += "\n";
                counter = 64;
            }
        }
        if (braces)
            text += "}";
    }
    if (braces)
        text += "};";
    return 1;
}

int getValFor(char key, const charToAdd* table, unsigned count)
{
    for (unsigned i = 0; table && i < count; ++i)
        if ((signed char)table[i].key == (signed char)key)
            return table[i].value;
    return 0;
}

std::string removeVocals(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (!std::strchr("aeiouAEIOU", *p))
            out += *p;
    return out + "0";
}
