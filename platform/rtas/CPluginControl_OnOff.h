#pragma once
// The kit's two-state control (value 0 off, 1 on), used among others for a process's master
// bypass. Its names are a list separated by line feeds, longest first; without texts of its
// own it reads "On" and "Off".
#include <string>

#include "platform/rtas/CPluginControl.h"

class CPluginControl_OnOff : public CPluginControl {
public:
    // The kit copies the texts; onText and offText may be null.
    CPluginControl_OnOff(OSType id, const char* names, bool defaultOn, bool automatable,
                         const char* onText = nullptr, const char* offText = nullptr);

    long GetID() override { return static_cast<long>(mID); }
    long GetDefaultValue() override { return mDefault; }
    void SetDefaultValue(long value) override { mDefault = value > 0 ? 1 : 0; }
    long GetNumSteps() override { return 2; }
    // The on text, "on", "1" or "true" (any letter case) read as 1; anything else as 0.
    long ConvertStringToValue(const char* text) override;
    bool IsKeyValid(long) override { return true; }
    void GetNameOfLength(char* text, int length, unsigned long controlNameTag) override;
    long GetPriority() override { return 0; }
    long GetOrientation() override { return 0; }
    long GetControlType() override { return 2; }
    // The on text for a value above 0, else the off text, cut to maxLength.
    void GetValueString(char* text, int maxLength, long value) override;
    bool IsAutomatable() override { return mAutomatable; }

private:
    OSType mID;
    std::string mNames;
    long mDefault;
    bool mAutomatable;
    std::string mOnText;
    std::string mOffText;
};
