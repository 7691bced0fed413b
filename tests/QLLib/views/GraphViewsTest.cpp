// The read-only graph views: the envelope graph and the AHDSR view's column values, the
// wave-form view's shapes and phase, the XY plot's fade, their tick and draw protocols,
// and pictures checked against numpy. Value arrays are guarded and table reads judged by
// their values, so a step outside either fails in every build.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLWaveTables.h"
#include "QLLib/gui/QLRawBlit.h"
#include "QLLib/views/QLAHDSRView.h"
#include "QLLib/views/QLEnvelopeView.h"
#include "QLLib/views/QLWaveFormView.h"
#include "QLLib/views/QLXYDraw.h"
#include "tests/QLLib/views/ViewTestSupport.h"

namespace {

class GraphViews : public viewtest::ViewFixture {
protected:
    float a = 0.5f, h = 0.2f, d = 0.3f, s = 0.6f, r = 0.4f;
    template <class V>
    void attach(V* v)
    {
        v->attackSource = &a;
        v->holdSource = &h;
        v->decaySource = &d;
        v->sustainSource = &s;
        v->releaseSource = &r;
    }
    static std::vector<float> columns(const QLBufferDraw& g, int n) { return std::vector<float>(g.values, g.values + n); }
};

// Gives a graph a value array of the same length between two guard rows of a marker, so
// a write beside the array shows in any build; the graph gets its own array back at the end.
class GuardedValues {
public:
    explicit GuardedValues(QLBufferDraw& g) : graph(g), own(g.values), cells(g.valueCount + 2 * kGuard, kMarker)
    {
        if (own)
            std::copy(own, own + g.valueCount, cells.begin() + kGuard);
        g.values = cells.data() + kGuard;
    }
    ~GuardedValues() { graph.values = own; }
    GuardedValues(const GuardedValues&) = delete;
    GuardedValues& operator=(const GuardedValues&) = delete;
    // The number of guard cells written (bit for bit: a NaN written counts too).
    size_t written() const
    {
        size_t n = 0;
        for (size_t i = 0; i < cells.size(); ++i)
            if (i < kGuard || i >= cells.size() - kGuard)
                n += std::memcmp(&cells[i], &kMarker, sizeof(float)) != 0;
        return n;
    }

private:
    static constexpr size_t kGuard = 1024;
    static constexpr float kMarker = -12345.0f;
    QLBufferDraw& graph;
    float* own;
    std::vector<float> cells;
};

void expectColumns(const std::vector<float>& got, const std::vector<std::pair<int, float>>& expected)
{
    for (const auto& e : expected)
        EXPECT_NEAR(got[(size_t)e.first], e.second, 1e-4f) << "column " << e.first;
}

TEST_F(GraphViews, EnvelopeColumnsOfTheWorkedExample)
{
    auto* env = add(new QLEnvelopeView(CRect(10, 10, 110, 60), nullptr, 1, frame));
    CRect ar(10, 70, 110, 120);
    auto* ahdsr = add(new QLAHDSRView(ar, nullptr, 2, frame, false));
    attach(env);
    attach(ahdsr);
    env->draw(screen());  // creates the pixel memory; before it a tick does nothing
    ticks();
    ahdsr->updateBuffer();
    std::vector<std::pair<int, float>> shared = {{0, 0.0f},    {5, 0.5f},   {9, 0.9f},    {10, 1.0f},  {13, 1.0f},
                                                 {14, 1.0f},   {15, 0.9333f}, {19, 0.6667f}, {20, 0.6f}, {91, 0.6f},
                                                 {92, 0.6f},   {93, 0.525f},  {98, 0.15f}};
    expectColumns(columns(env->graphBuffer, 100), shared);
    expectColumns(columns(ahdsr->graphBuffer, 100), shared);
    EXPECT_EQ(env->graphBuffer.values[99], 0.0f);
    EXPECT_NEAR(ahdsr->graphBuffer.values[99], 0.075f, 1e-4f);

    a = h = d = r = 0.0f;
    s = 1.0f;
    ticks();
    ahdsr->updateBuffer();
    expectColumns(columns(env->graphBuffer, 100), {{0, 0.0f}, {1, 1.0f}, {98, 1.0f}, {99, 0.0f}});
    expectColumns(columns(ahdsr->graphBuffer, 100), {{0, 1.0f}, {50, 1.0f}, {99, 1.0f}});
    a = h = d = s = r = 1.0f;
    ahdsr->updateBuffer();
    expectColumns(columns(ahdsr->graphBuffer, 100),
                  {{0, 0.0f}, {19, 0.95f}, {20, 1.0f}, {59, 1.0f}, {60, 1.0f}, {79, 1.0f}, {80, 1.0f}, {99, 0.05f}});
}

TEST_F(GraphViews, OutOfRangeStagesStayInTheirArray)
{
    CRect ar(0, 0, 40, 20);
    QLAHDSRView ahdsr(ar, nullptr, 1, frame, false);
    QLEnvelopeView env(CRect(0, 0, 40, 20), nullptr, 1, frame);
    attach(&ahdsr);
    attach(&env);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        GuardedValues guardA(ahdsr.graphBuffer), guardE(env.graphBuffer);
        for (float bad : {7.0f, -3.0f, nan, 1e30f}) {
            a = h = d = r = bad;
            ahdsr.updateBuffer();
            env.lastAttack = env.lastHold = env.lastDecay = env.lastRelease = bad;
            env.updateGraphBuffer();
            for (const std::vector<float>& graph : {columns(ahdsr.graphBuffer, 40), columns(env.graphBuffer, 40)})
                for (float level : graph)
                    EXPECT_TRUE(std::isfinite(level)) << bad << ": " << level;
            EXPECT_EQ(guardA.written(), 0u) << bad;
            EXPECT_EQ(guardE.written(), 0u) << bad;
        }
    }
    // A view that grew after construction keeps to the array it was built with.
    a = h = d = 0.9f;
    const size_t built = ahdsr.graphBuffer.valueCount;
    ahdsr.setViewSize(CRect(0, 0, 400, 20));
    {
        GuardedValues guard(ahdsr.graphBuffer);
        ahdsr.updateBuffer();
        EXPECT_EQ(guard.written(), 0u);
    }
    EXPECT_EQ(ahdsr.graphBuffer.valueCount, built);
    for (float level : columns(ahdsr.graphBuffer, 40))
        EXPECT_TRUE(std::isfinite(level)) << level;
    // A graph without columns has nothing to compute, even handed an array.
    QLEnvelopeView empty(CRect(0, 0, 0, 20), nullptr, 1, frame);
    attach(&empty);
    {
        GuardedValues guard(empty.graphBuffer);
        empty.updateGraphBuffer();
        EXPECT_EQ(guard.written(), 0u);
    }
}

TEST_F(GraphViews, EnvelopeViewRedrawsOnlyOnAChange)
{
    auto* env = add(new QLEnvelopeView(CRect(0, 0, 50, 20), nullptr, 1, frame));
    attach(env);
    env->setDirty(false);
    ticks();
    EXPECT_EQ(env->lastAttack, -1.0f);  // no pixel memory yet: the tick does nothing
    env->draw(screen());
    env->update(nullptr);
    EXPECT_EQ(env->lastAttack, 0.5f);
    EXPECT_TRUE(env->isDirty());
    env->setDirty(false);
    env->update(nullptr);
    EXPECT_FALSE(env->isDirty());
    env->setVisible(false);
    a = 0.1f;
    env->update(nullptr);
    EXPECT_EQ(env->lastAttack, 0.5f);
    env->setVisible(true);
    env->update(nullptr);
    EXPECT_EQ(env->lastAttack, 0.1f);
}

TEST_F(GraphViews, AHDSRMouse)
{
    CRect ar(10, 10, 60, 40);
    auto* v = add(new QLAHDSRView(ar, nullptr, 1, frame, false));
    CPoint p(60, 40);
    EXPECT_EQ(v->onMouseDown(p, kLButton), kMouseEventNotHandled);  // no sources
    attach(v);
    EXPECT_EQ(v->onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(v->clickPosition.x, 60);
    CPoint out(61, 40);
    EXPECT_EQ(v->onMouseDown(out, kLButton), kMouseEventNotHandled);
    v->setDirty(false);
    EXPECT_EQ(v->onMouseMoved(p, 0), kMouseEventHandled);
    EXPECT_TRUE(v->isDirty());
    v->createOffScreen();
    ASSERT_NE(v->offscreenBitmap, nullptr);
    EXPECT_EQ(v->offscreenBitmap->getWidth(), 50);
}

// A change of any one of the five stages alone, the sustain among them, marks the view
// dirty at its tick, and the frame's next picture of it is the picture of a twin view
// built with the changed values; a tick without a change leaves it clean.
TEST_F(GraphViews, AHDSRRedrawsOnAChangeOfAnyOneStage)
{
    clearScreen();
    const CColor line = {255, 0, 0, 255}, back = {0, 0, 255, 255}, fill = {0, 255, 0, 255};
    auto colour = [&](QLAHDSRView& v) {
        v.graphBuffer.lineColor = line;
        v.graphBuffer.backColor = back;
        v.graphBuffer.fillColor = fill;
        v.graphBuffer.preCacheColorFade();
    };
    CRect ar(10, 10, 110, 60);
    auto* v = add(new QLAHDSRView(ar, nullptr, 1, frame, false));
    colour(*v);
    attach(v);
    v->draw(screen());  // the first draw makes the pixel memory
    ticks();
    auto picture = [&](int top) {
        std::vector<uint32_t> p;
        for (int y = top; y < top + 50; ++y)
            for (int x = 10; x < 110; ++x)
                p.push_back(pixel(x, y));
        return p;
    };
    const std::vector<uint32_t> base = picture(10);
    v->update(nullptr);
    EXPECT_FALSE(v->isDirty());
    struct Stage {
        const char* name;
        float* source;
        float value;
    };
    const Stage stages[] = {{"attack", &a, 0.8f}, {"hold", &h, 0.6f},   {"decay", &d, 0.7f},
                            {"sustain", &s, 0.2f}, {"release", &r, 0.9f}};
    for (const Stage& st : stages) {
        SCOPED_TRACE(st.name);
        const float was = *st.source;
        *st.source = st.value;
        v->update(nullptr);
        EXPECT_TRUE(v->isDirty());
        ticks();
        EXPECT_FALSE(v->isDirty());
        CRect tr(10, 100, 110, 150);
        QLAHDSRView twin(tr, nullptr, 2, frame, false);
        colour(twin);
        attach(&twin);
        twin.updateBuffer();
        twin.draw(screen());
        twin.draw(screen());
        const std::vector<uint32_t> now = picture(10);
        EXPECT_NE(now, base);
        EXPECT_EQ(now, picture(100));
        *st.source = was;
        ticks();
        EXPECT_EQ(picture(10), base);
    }
}

TEST_F(GraphViews, WaveShapesAndPhase)
{
    float rate = 0.5f, wave = 0.0f;
    QLWaveFormView v(CRect(0, 0, 128, 40), nullptr, 1, frame);
    v.rateSource = &rate;
    v.waveSource = &wave;
    v.draw(screen());
    const float* sine = getSineTable();
    EXPECT_EQ(v.graphBuffer.values[64], sine[1024] * 0.5f + 0.5f);
    EXPECT_EQ(v.graphBuffer.values[65], sine[16] * 0.5f + 0.5f);
    EXPECT_EQ(v.graphBuffer.values[3], sine[48] * 0.5f + 0.5f);
    wave = 2.9f;
    v.update(nullptr);
    EXPECT_EQ(v.graphBuffer.values[3], getSawTable()[48] * 0.5f + 0.5f);
    for (float none : {5.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        wave = none;
        v.update(nullptr);
        EXPECT_EQ(v.graphBuffer.values[3], getSawTable()[48] * 0.5f + 0.5f);
    }
    QLWaveFormView steps(CRect(0, 0, 64, 40), nullptr, 1, frame);
    wave = 4.0f;
    steps.rateSource = &rate;
    steps.waveSource = &wave;
    steps.draw(screen());
    EXPECT_EQ(steps.graphBuffer.values[32], steps.randomSteps[0] * 0.5f + 0.5f);
    EXPECT_EQ(steps.graphBuffer.values[3], steps.randomSteps[1] * 0.5f + 0.5f);
    EXPECT_NE(steps.randomSteps[0], v.randomSteps[0]);
    // A view too narrow for its rate, and rates far outside 0..1, read inside the tables:
    // every column shows an entry of its table (sine 0..1024, the 16 steps and their repeat
    // of the first), and nothing is written beside the value array.
    QLWaveFormView narrow(CRect(0, 0, 6, 40), nullptr, 1, frame);
    narrow.rateSource = &rate;
    narrow.waveSource = &wave;
    narrow.draw(screen());  // the pixel memory
    GuardedValues guard(narrow.graphBuffer);
    std::vector<float> shown[2];
    for (int i = 0; i <= 1024; ++i)
        shown[0].push_back(sine[i] * 0.5f + 0.5f);
    for (float step : narrow.randomSteps)
        shown[1].push_back(step * 0.5f + 0.5f);
    for (int kind : {0, 1})
        for (float rt : {1.0f, 1.0555556f, 40.0f, -9.0f, 0.5f}) {
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(rt));
            wave = kind == 0 ? 0.0f : 4.0f;
            rate = rt;
            narrow.draw(screen());
            narrow.update(nullptr);
            for (int x = 0; x < 6; ++x) {
                const float v = narrow.graphBuffer.values[x];
                EXPECT_TRUE(std::find(shown[kind].begin(), shown[kind].end(), v) != shown[kind].end())
                    << "column " << x << " shows " << v << ", no entry of its table";
            }
            EXPECT_EQ(guard.written(), 0u);
        }
    QLWaveFormView flat(CRect(0, 0, 0, 40), nullptr, 1, frame);
    flat.rateSource = &rate;
    flat.waveSource = &wave;
    flat.draw(screen());
    CPoint p(1, 1);
    EXPECT_EQ(v.onMouseDown(p, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(v.onMouseMoved(p, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(v.onMouseUp(p, kLButton), kMouseEventNotHandled);
}

TEST_F(GraphViews, XYFadeKeepsItsShare)
{
    CRect rect(0, 0, 8, 4);
    auto* v = add(new QLXYDraw(rect, nullptr, 1, frame));
    QLRawBlit image(8, 4);
    CColor toward = {200, 100, 0, 255};
    float keep = 1.0f;
    v->image = &image;
    v->fadeColorSource = &toward;
    v->fadeSource = &keep;
    v->draw(screen());  // creates the image's pixels
    ASSERT_NE(image.pixels, nullptr);
    image.fill(CColor{0, 0, 255, 100});
    const uint32_t start = image.pixels[0];
    v->update(nullptr);
    EXPECT_EQ(image.pixels[0], start);
    keep = 0.5f;
    v->update(nullptr);
    const CColor half = image.getpixelColor(0, 0);
    EXPECT_EQ(half.red, 100);
    EXPECT_EQ(half.green, 50);
    keep = 0.0f;
    v->update(nullptr);
    EXPECT_EQ(image.getpixelColor(0, 0).red, 200);
    EXPECT_TRUE(v->isDirty());
    v->image = nullptr;
    v->setDirty(false);
    v->update(nullptr);
    EXPECT_FALSE(v->isDirty());
}


TEST_F(GraphViews, PicturesMatchNumpy)
{
    clearScreen();
    const CColor line = {255, 0, 0, 255}, back = {0, 0, 255, 255}, fill = {0, 255, 0, 255};
    auto* env = add(new QLEnvelopeView(CRect(20, 20, 120, 80), nullptr, 1, frame));
    env->setColors(line, back, fill);
    attach(env);
    float rate = 0.5f, wave = 0.0f;
    auto* wv = add(new QLWaveFormView(CRect(20, 100, 148, 160), nullptr, 2, frame));
    wv->setColors(line, back, fill);
    wv->rateSource = &rate;
    wv->waveSource = &wave;
    env->draw(screen());
    ticks();
    env->draw(screen());
    wv->draw(screen());
    const std::string png = dir.file("graphs.png");
    ASSERT_TRUE(frame->writePNG(png));
    EXPECT_PYTHON_CHECK(viewtest::kColumnGraphCheck, png, "env", "20", "20", "100", "60");
    EXPECT_PYTHON_CHECK(viewtest::kColumnGraphCheck, png, "wave", "20", "100", "128", "60");
}

}  // namespace
