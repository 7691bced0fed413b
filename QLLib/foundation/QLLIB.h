#pragma once
// The library's process-wide settings: application name and version, preset
// version written into chunk headers, interface colours and the shared random
// generator that every randomise and mutate operation draws from.
#include <cstdint>
#include "platform/vstgui/CColor.h"

struct QLAppData {
    const char* version;
    int presetVersion;
    const char* applicationName;
};

enum QLColours {
    kQLCol0 = 0, kQLCol1, kQLCol2, kQLCol3, kQLCol4, kQLCol5, kQLCol6, kQLCol7,
    kQLCol8, kQLCol9, kQLCol10, kQLCol11, kQLCol12, kQLCol13, kQLCol14,
    kQLNumColours
};

class QLLIB {
public:
    static void init(QLAppData& data, int libVersion, bool guiLibraryMatches);
    static void init() {}
    static void deinit() {}

    static int getPresetVersion();
    static void setPresetVersion(int v);
    static const char* getApplicationName();
    static void setApplicationName(const char* name);
    static void setVersion(const char* v);
    static const char* getVersion();
    static int getCompiledVersion() { return 1; }
    static int getCompiledVersionVst3() { return 1; }
    static bool getMultiScroll();
    static void setMultiScroll(bool on);
    static CColor* getQLColor(QLColours c);
    static void setQLColor(QLColours c, CColor colour);
    static void setQLColor(QLColours c, char red, char green, char blue);

    // Next value strictly inside (0, 1); k perturbs the sequence.
    static float getRandValue(int k = 0);
    // Next value strictly inside (-1, 1).
    static float getRandValue1_1();
    // Generator state, exposed so that tests and presets can reproduce a sequence.
    static int getRandStart();
    static void setRandStart(int seed);

    static int getApplicationId(const char* name);
};
