/*
 * Computes the shared window tables and two prime tables on first use, and adds a few small math
 * helpers. Constructing a QLDSPWindow or asking for a table runs the window fill behind a once
 * flag; the window then points into a shared table and keeps the start and scale that map a
 * position onto it. The prime tables are built separately, by the first call to either getter.
 */
#include "QLLib/effects/QLDSPWindow.h"

#include <cmath>
#include <mutex>

float triwindow[kQLWindowTableSize];
float hannwindow[kQLWindowTableSize];
float sinewindow[kQLWindowTableSize];
float tri5percent[kQLWindowTableSize];
float tukeywindow[kQLWindowTableSize];
float blackmanharriswindow[kQLWindowTableSize];
float kaiserwindow[kQLWindowTableSize];
float const1window[kQLWindowTableSize];

std::atomic<int> PleaseInitalizeWindows{1};

namespace {

std::once_flag windowsFilled;

void fillTables()
{
    const float twoPi = 6.2831855f;
    const float pi = 3.1415927f;
    // Peaks at 127 / 128 = 0.9921875 in entries 127 and 128, so the triangle never quite reaches
    // 1.
    for (int i = 0; i < 256; ++i)
        triwindow[i] = (float)std::min(i, 255 - i) / 128.0f;
    for (int i = 0; i < 128; ++i) {
        const float v = i < 25 ? (float)i / 24.0f : 1.0f;
        tri5percent[i] = v;
        tri5percent[255 - i] = v;
    }
    hannwindow[0] = 0.0f;
    for (int k = 1; k < 256; ++k)
        hannwindow[k] = (1.0f - cosf((float)k * twoPi / 255.0f)) * 0.5f;
    for (int k = 0; k < 257; ++k)
        const1window[k] = 1.0f;
    sinewindow[0] = 0.0f;
    for (int k = 1; k < 256; ++k)
        sinewindow[k] = sinf((float)k * pi / 255.0f);
    // Needs the finished Hann table: every second entry of it forms the rise, so j = 63 reads
    // entry 126 and is mirrored to entry 192, just past the flat middle.
    tukeywindow[0] = tukeywindow[255] = hannwindow[0];
    for (int j = 1; j < 64; ++j)
        tukeywindow[j] = tukeywindow[255 - j] = hannwindow[2 * j];
    for (int j = 64; j < 192; ++j)
        tukeywindow[j] = 1.0f;
    // Four-term cosine window with Nuttall's coefficients.
    for (int k = 0; k < 256; ++k) {
        const float fk = (float)k;
        blackmanharriswindow[k] = 0.3635819f - 0.4891775f * cosf(fk * twoPi / 255.0f)
                                  + 0.1365995f * cosf(fk * pi * 4.0f / 255.0f)
                                  - 0.0106411f * cosf(fk * pi * 6.0f / 255.0f);
    }
    const float beta = 50.265484f;  // 16 pi
    const float norm = I0(beta);
    for (int k = 0; k < 256; ++k) {
        // Runs from -1 to 1, which keeps the root's argument from going negative; both ends give
        // I0(0) / norm = 1 / norm.
        const float t = 2.0f * (float)k / 255.0f - 1.0f;
        kaiserwindow[k] = I0(beta * sqrtf(1.0f - t * t)) / norm;
    }
    float* tables[] = {triwindow, hannwindow, sinewindow, tri5percent, tukeywindow,
                       blackmanharriswindow, kaiserwindow, const1window};
    for (float* t : tables)
        t[256] = t[255];
    // Stored last, so a thread that reads 0 here also sees the finished tables.
    PleaseInitalizeWindows.store(0);
}

struct PrimeTables {
    float primes[4590];
    float below[44100];
    PrimeTables()
    {
        // Sieve up to the 4590th prime.
        const int limit = 44102;
        static bool composite[limit];
        int found = 0;
        for (int n = 2; n < limit && found < 4590; ++n) {
            if (composite[n])
                continue;
            primes[found++] = (float)n;
            // Starts at n squared because smaller multiples have a smaller prime factor and are
            // already marked.
            for (long m = (long)n * n; m < limit; m += n)
                composite[m] = true;
        }
        int pos = 0;
        for (int n = 0; n < 44100; ++n) {
            // The position only moves forward as n grows: for n = 6 it stops at 2, since primes[2]
            // is 5 and primes[3] is 7.
            while (pos + 1 < 4590 && primes[pos + 1] <= (float)n)
                ++pos;
            below[n] = (float)pos;
        }
    }
};

const PrimeTables& primeTables()
{
    static const PrimeTables tables;
    return tables;
}

}  // namespace

void QLDSPWindow::initTables()
{
    // Threads that arrive during the fill wait here until it has finished.
    std::call_once(windowsFilled, fillTables);
}

const float* QLDSPWindow::getTable(int type)
{
    initTables();
    static const float* const tables[] = {triwindow, hannwindow, sinewindow, tri5percent, tukeywindow,
                                          blackmanharriswindow, kaiserwindow, const1window};
    if (type < 0 || type > 7)
        return nullptr;
    return tables[type];
}

QLDSPWindow::QLDSPWindow(unsigned int sizeIn) : table(triwindow)
{
    initTables();
    setSize(sizeIn);
}

void QLDSPWindow::setWindowType(QLDSPWindowTypes type)
{
    const float* t = getTable((int)type);
    if (t)
        table = t;
}

void QLDSPWindow::setSize(unsigned int sizeIn)
{
    start = 0;
    size = (int)sizeIn;
    // An argument of -256 gives the span -256..0 and scale 1 / 256, so position -128 maps to 0.5,
    // the middle of the table.
    if (size < 0) {
        start = size;
        size = 0;
    }
    // |start - size| in float: the span can exceed the int range only by its sign.
    scale = (double)(1.0f / std::fabs((float)start - (float)size));
}

float I0(float x)
{
    const double y = (double)(x / 2.0f);
    const double y2 = y * y;
    double sum = 1.0 + y2;
    if (y2 <= 1e-6)
        return (float)sum;
    double term = y2;
    for (int k = 2;; ++k) {
        // Each term is the previous one times (y / k) squared: for x = 2 the sum goes 2, 2.25,
        // 2.2778.
        const double r = y / (double)k;
        term *= r * r;
        sum += term;
        // The negated comparison also ends the loop when the term is not a number, and the second
        // test ends it once the sum overflows.
        if (!(term > 1e-6) || !std::isfinite(sum))
            break;
    }
    return (float)sum;
}

const float* getPrime4590() { return primeTables().primes; }
const float* getPrime44100() { return primeTables().below; }

void clipBuffer(float* buffer, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i) {
        // A sample that is not a number fails both comparisons and stays as it is.
        if (buffer[i] > 0.999f)
            buffer[i] = 0.999f;
        else if (buffer[i] < -0.999f)
            buffer[i] = -0.999f;
    }
}

float processShaped(float x)
{
    if (x > 10.0f)
        return 15.0f;
    if (x < -10.0f)
        return -15.0f;
    return (-0.25f * fabsf(x)) * x + 1.0f;
}
