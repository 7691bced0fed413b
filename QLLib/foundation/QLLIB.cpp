/*
 * Holds one process-wide copy of the library's settings and random state: the name and version
 * texts live in QLLibStatics, the rest in variables private to this file. init copies in the
 * caller's data, has the square-wave table filled and seeds the generator. Nothing here locks, so
 * changes and random draws must not overlap across threads.
 */
#include "QLLib/foundation/QLLIB.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "QLLib/foundation/QLLibStatics.h"
#include "QLLib/foundation/QLMessageBox.h"

namespace {

int presetversion = 0;
bool multiscroll = true;
int randStart = 645637;

CColor QLCol[kQLNumColours] = {
    {150, 150, 150, 50}, {200, 200, 200, 0}, {16, 16, 16, 16},  {50, 50, 50, 50},    {200, 200, 200, 0},
    {240, 245, 250, 0},  {100, 100, 100, 0}, {200, 210, 250, 0}, {130, 140, 170, 0}, {100, 110, 140, 0},
    {60, 60, 60, 0},     {190, 190, 190, 0}, {0, 200, 0, 0},     {250, 250, 10, 0},   {200, 210, 250, 0},
};

struct AppId {
    const char* name;
    int id;
};
const AppId kApplicationIds[] = {
    {"Kolvareth2", 101}, {"Delvinoxia", 102}, {"Mirex", 103},       {"Vyr", 104},       {"Pallox", 105},
    {"Gandermol", 106},  {"Corvix", 107},     {"Hollowmarch", 108}, {"Nettlerod", 109},
};

// One step of the shared generator. The product is taken modulo 2^32 and the
// remainder keeps the sign of the product, so the state may turn negative.
int32_t nextRandState(int k)
{
    uint32_t u = static_cast<uint32_t>(k) + static_cast<uint32_t>(randStart);
    u *= 16807u;
    int32_t s = static_cast<int32_t>(u);
    // The remainder alters only products at the edge of the range. With state 200000 and k 0 the
    // product 3361400000 wraps to -933567296 and is kept as it is.
    s = s - (s / 2147483647) * 2147483647;
    randStart = s;
    return s;
}

}  // namespace

void QLLIB::init(QLAppData& data, int libVersion, bool guiLibraryMatches)
{
    setVersion(data.version);
    presetversion = data.presetVersion;
    setApplicationName(data.applicationName);
    if (libVersion != 1)
        QLMSGBOX("compiled lib version does not match!");
    if (!guiLibraryMatches)
        QLMSGBOX("vstgui mismatch compiled %d , init %d  ", 1, 0);
    QLLibStatics::fillPureSquareWave();
    // Overwrites the state, so a seed meant to reproduce a sequence must be set after init.
    randStart = std::rand();
}

int QLLIB::getPresetVersion() { return presetversion; }
void QLLIB::setPresetVersion(int v) { presetversion = v; }

// The pointer refers to the shared string; copy the text if it must outlive the next
// setApplicationName.
const char* QLLIB::getApplicationName() { return QLLibStatics::get().applicationName.c_str(); }
void QLLIB::setApplicationName(const char* name) { QLLibStatics::get().applicationName = name ? name : ""; }
void QLLIB::setVersion(const char* v) { QLLibStatics::get().version = v ? v : ""; }
const char* QLLIB::getVersion() { return QLLibStatics::get().version.c_str(); }

bool QLLIB::getMultiScroll() { return multiscroll; }
void QLLIB::setMultiScroll(bool on) { multiscroll = on; }

CColor* QLLIB::getQLColor(QLColours c)
{
    int i = static_cast<int>(c);
    // An index outside the table falls back to colour 0, so the setters, which write through this
    // pointer, then change colour 0.
    if (i < 0 || i >= kQLNumColours)
        i = 0;
    return &QLCol[i];
}

void QLLIB::setQLColor(QLColours c, CColor colour) { *getQLColor(c) = colour; }

void QLLIB::setQLColor(QLColours c, char red, char green, char blue)
{
    CColor* col = getQLColor(c);
    // The casts restore components above 127 where char is signed: -56 becomes 200.
    col->red = static_cast<uint8_t>(red);
    col->green = static_cast<uint8_t>(green);
    col->blue = static_cast<uint8_t>(blue);
    col->alpha = 0;
}

float QLLIB::getRandValue(int k)
{
    const int32_t s = nextRandState(k);
    const float t = static_cast<float>(s) * 4.656613e-10f;
    // Maps (-1, 1) onto (0, 1): state -933567296 gives t of about -0.435 and a result of about
    // 0.283.
    return std::fmaf(0.5f, t, 0.5f);
}

float QLLIB::getRandValue1_1() { return static_cast<float>(nextRandState(0)) * 4.656613e-10f; }

int QLLIB::getRandStart() { return randStart; }
void QLLIB::setRandStart(int seed) { randStart = seed; }

int QLLIB::getApplicationId(const char* name)
{
    if (!name)
        return 0;
    // The match is exact and case-sensitive; 0 means no match, so no entry may use it as its id.
    for (const auto& a : kApplicationIds)
        if (std::strcmp(a.name, name) == 0)
            return a.id;
    return 0;
}
