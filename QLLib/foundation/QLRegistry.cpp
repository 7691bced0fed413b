/*
 * Stores and reads text values in the macOS preferences, under an identifier made of a fixed
 * prefix, a dot and the application name. QLRegistry does the work. The free functions build a
 * temporary one for each call, so they keep no state and follow the application name current at
 * that moment.
 */
#include "QLLib/foundation/QLRegistry.h"

#include <cstdio>
#include <cstring>

#include "QLLib/foundation/QLLIB.h"
#include "platform/macos/CFPreferences.h"

namespace {
const char* const kIdentifierPrefix = "com.quarnelight";
constexpr size_t kTextBytes = 512;
}  // namespace

QLRegistry::QLRegistry(const char* applicationName)
    : identifier_(std::string(kIdentifierPrefix) + "." + (applicationName ? applicationName : ""))
{
}

int QLRegistry::setkeyvalue(const char* key, const char* text)
{
    if (!key)
        return 1;
    CFPreferencesSetAppValue(key, text ? text : "", identifier_);
    CFPreferencesAppSynchronize(identifier_);
    return 1;
}

int QLRegistry::setkeyvalue(const char* key, int value)
{
    char text[32];
    // 32 bytes hold any 32-bit int, the longest being the 11 characters of -2147483648.
    if (std::snprintf(text, sizeof text, "%d", value) <= 0)
        return 0;
    return setkeyvalue(key, text);
}

int QLRegistry::getkeyvalue(const char* key, char* out)
{
    std::string text;
    if (!key || !out || !CFPreferencesCopyAppValue(key, identifier_, text))
        return 0;
    // The terminator needs a byte as well, so 511 bytes is the longest text that fits.
    if (text.size() >= kTextBytes)
        return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

int QLRegistry::getkeyvalue(const char* key, int* out)
{
    if (!key || !out)
        return 0;
    // Tells a stored 0 from a missing or non-integer value, which the returned number alone could
    // not.
    bool valid = false;
    int v = CFPreferencesGetAppIntegerValue(key, identifier_, &valid);
    if (!valid)
        return 0;
    *out = v;
    return 1;
}

int setkeyvalue(const char* key, const char* text) { return QLRegistry(QLLIB::getApplicationName()).setkeyvalue(key, text); }

int setkeyvalue(const char* key, int value) { return QLRegistry(QLLIB::getApplicationName()).setkeyvalue(key, value); }

int getkeyvalue(const char* key, char* out) { return QLRegistry(QLLIB::getApplicationName()).getkeyvalue(key, out); }

int getkeyvalue(const char* key, int* out) { return QLRegistry(QLLIB::getApplicationName()).getkeyvalue(key, out); }

int getkeyvalue(const char* key)
{
    int v = 0;
    // A stored 0 and a missing key look alike here; the pointer overload tells them apart.
    return QLRegistry(QLLIB::getApplicationName()).getkeyvalue(key, &v) ? v : 0;
}

std::string regkeyToPath(const char* key)
{
    char text[kTextBytes];
    // A text too long for the buffer also ends as "error".
    if (!QLRegistry(QLLIB::getApplicationName()).getkeyvalue(key, text))
        return "error";
    return text;
}
