/*
 * Answers the host's questions about a two-state control from texts copied at construction, with
 * null texts replaced by defaults.
 */
#include "platform/rtas/CPluginControl_OnOff.h"

#include <cstring>
#include <strings.h>

#include "platform/rtas/CProcessType.h"

CPluginControl_OnOff::CPluginControl_OnOff(OSType id, const char* names, bool defaultOn,
                                           bool automatable, const char* onText,
                                           const char* offText)
    : mID(id),
      mNames(names ? names : ""),
      mDefault(defaultOn ? 1 : 0),
      mAutomatable(automatable),
      mOnText(onText ? onText : "On"),
      mOffText(offText ? offText : "Off")
{
}

long CPluginControl_OnOff::ConvertStringToValue(const char* text)
{
    if (!text) return 0;
    // The fixed words count even when the control has its own text: with an on text of "Active",
    // both "active" and "ON" give 1.
    if (strcasecmp(text, mOnText.c_str()) == 0 || strcasecmp(text, "on") == 0 ||
        std::strcmp(text, "1") == 0 || strcasecmp(text, "true") == 0)
        return 1;
    return 0;
}

void CPluginControl_OnOff::GetNameOfLength(char* text, int length, unsigned long)
{
    RTASPickName(mNames.c_str(), length, text);
}

void CPluginControl_OnOff::GetValueString(char* text, int maxLength, long value)
{
    if (!text) return;
    if (maxLength < 0) maxLength = 0;
    const std::string& s = value > 0 ? mOnText : mOffText;
    // n leaves room for the zero in a buffer of maxLength + 1 bytes; "Off" with maxLength 2
    // becomes "Of".
    size_t n = s.size() < static_cast<size_t>(maxLength) ? s.size()
                                                         : static_cast<size_t>(maxLength);
    std::memcpy(text, s.data(), n);
    text[n] = 0;
}
