#pragma once
// Window tables and small DSP helpers.
//
// QLDSPWindow is a plain value (no virtual operations, owns nothing) that selects
// one of eight process-wide window tables of 257 floats and maps a position inside
// a span of samples onto it. Its users read it inline:
//   x = (p - start) * scale;  f = x * 255;  i = (int)f;
//   value = table[i] + (table[i + 1] - table[i]) * (f - i)
// Entry 256 of every table repeats entry 255, so the read after i = 255 stays inside.
//
// The tables are filled once per process, by the first QLDSPWindow constructed (or
// by QLDSPWindow::initTables()), thread-safely; afterwards they are only read. The
// fill computes cosines, sines and Bessel sums: construct the first window outside
// the audio thread.
#include <atomic>

enum QLDSPWindowTypes {
    kQLWindowTriangle = 0,
    kQLWindowHann = 1,
    kQLWindowSine = 2,
    kQLWindowTri5Percent = 3,
    kQLWindowTukey = 4,
    kQLWindowBlackmanHarris = 5,
    kQLWindowKaiser = 6,
    kQLWindowConst1 = 7
};

constexpr int kQLWindowTableSize = 257;

extern float triwindow[kQLWindowTableSize];
extern float hannwindow[kQLWindowTableSize];
extern float sinewindow[kQLWindowTableSize];
extern float tri5percent[kQLWindowTableSize];
extern float tukeywindow[kQLWindowTableSize];
extern float blackmanharriswindow[kQLWindowTableSize];
extern float kaiserwindow[kQLWindowTableSize];
extern float const1window[kQLWindowTableSize];

// 1 until the tables are filled, then 0.
extern std::atomic<int> PleaseInitalizeWindows;

class QLDSPWindow {
public:
    // Fills the tables on the first construction, selects the triangle, then setSize(size).
    explicit QLDSPWindow(unsigned int size);

    // Selects the table of the type value; a value above 7 keeps the selection.
    void setWindowType(QLDSPWindowTypes type);
    // start 0 and size = the argument; an argument negative as a signed number gives
    // size 0 and start = the argument. scale = 1 / |start - size| (single precision,
    // infinity when the span is empty).
    void setSize(unsigned int size);

    // The value at position p of the span (the inline read above); a position
    // outside the span reads the nearest end of the table.
    float read(float p) const
    {
        const float x = (float)((double)(p - (float)start) * scale);
        float f = x * 255.0f;
        if (!(f >= 0.0f))
            f = 0.0f;
        if (f > 255.0f)
            f = 255.0f;
        const int i = (int)f;
        return table[i] + (table[i + 1] - table[i]) * (f - (float)i);
    }

    // Fills the tables if no window has done so yet.
    static void initTables();
    // The table of a type value 0..7; null for another value. Fills the tables first.
    static const float* getTable(int type);

    const float* table;
    int start = 0;
    int size = 0;
    double scale = 0.0;
};

// The modified Bessel function of the first kind of order 0, by its power series
// summed in double precision, each term from the previous one (finite up to the
// Kaiser table's argument 16 pi and far beyond).
float I0(float x);

// The n-th prime counted from 0 (2, 3, 5, ...; 4590 entries, the last 44101).
const float* getPrime4590();
// For n = 0..44099 the position in getPrime4590() of the largest prime not above n
// (0 for n = 0 and 1).
const float* getPrime44100();

// Clamps count values in place to -0.999 .. 0.999.
void clipBuffer(float* buffer, unsigned int count);
// 15 above 10, -15 below -10, otherwise 1 - 0.25 x |x|.
float processShaped(float x);
