#include "QLLib/presets/QLRecentList.h"

#include <cstdio>
#include <cstring>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "platform/macos/CFPreferences.h"

namespace {

constexpr size_t kKeyBytes = 128;
constexpr size_t kValueBytes = 1024;

// The key of position i; false when it does not fit the key buffer.
bool makeKey(const char* prefix, int i, char (&key)[kKeyBytes])
{
    int n = std::snprintf(key, sizeof key, "%s%d", prefix ? prefix : "", i);
    return n > 0 && static_cast<size_t>(n) < sizeof key;
}

// The library's preference domain (the application name may change at start-up).
std::string appId() { return QLRegistry(QLLIB::getApplicationName()).identifier(); }

// The value at position i; false for a gap (or a value too long for the list).
bool readPosition(const char* prefix, int i, std::string& value)
{
    char key[kKeyBytes];
    if (!makeKey(prefix, i, key))
        return false;
    if (!CFPreferencesCopyAppValue(key, appId(), value))
        return false;
    return value.size() < kValueBytes;
}

void writePosition(const char* prefix, int i, const std::string& value)
{
    char key[kKeyBytes];
    if (makeKey(prefix, i, key))
        setkeyvalue(key, value.c_str());
}

}  // namespace

void setRecentEntry(const char* prefix, char* entry, int last)
{
    if (!entry)
        return;
    if (std::strlen(entry) >= kValueBytes)
        return;
    char key[kKeyBytes];
    if (!makeKey(prefix, last > 0 ? last : 0, key))
        return;  // the list's keys do not fit

    int end = last;
    std::string value;
    for (int i = last; i >= 0; --i) {
        if (readPosition(prefix, i, value) && value == entry) {
            end = i;
            break;
        }
    }
    for (int j = end; j >= 1; --j) {
        if (readPosition(prefix, j - 1, value))
            writePosition(prefix, j, value);
    }
    writePosition(prefix, 0, entry);
}

int getQLRecentList(const char* prefix, std::vector<std::string>* list, int count)
{
    if (!list)
        return 1;
    std::string value;
    for (int i = 0; i < count; ++i) {
        if (readPosition(prefix, i, value))
            list->push_back(value);
    }
    return 1;
}
