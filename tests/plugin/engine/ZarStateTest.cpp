// The plug-in state chunk: round trips through the host's chunk operations, the exact
// words of a fresh instance, older trailer and format versions, the MIDI-learn sections,
// refusals, and damaged states (truncated, oversized, random) that change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "platform/macos/CFUserNotification.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

using Words = std::vector<uint32_t>;

// A text as the chunk stores it: length word, then the bytes padded to whole words.
void pushText(Words& w, const std::string& s)
{
    w.push_back((uint32_t)s.size());
    for (size_t i = 0; i < s.size(); i += 4) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4 && i + b < s.size(); ++b)
            v |= (uint32_t)(unsigned char)s[i + b] << (8 * b);
        w.push_back(v);
    }
}

using zartest::floatWord;
using zartest::restore;
using zartest::stateOf;

// Index of the word after the parameter entries' closing -1 in a state without a
// description.
size_t entriesEnd(const Words& w)
{
    size_t i = 9;
    while ((int32_t)w[i] != -1)
        i += 2 + w[i + 1];
    return i + 1;
}

class ZarStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        QLLIB::setPresetVersion(4);
        zartest::resetHost();
        macos::setPrintNotices(false);
        macos::clearShownBoxes();
    }
    void TearDown() override { macos::setPrintNotices(true); }
    std::unique_ptr<QLZarOvodiv> make()
    {
        return std::unique_ptr<QLZarOvodiv>(new QLZarOvodiv(zartest::hostCallback, false));
    }
    // An instance with values different from the defaults everywhere a state reaches.
    std::unique_ptr<QLZarOvodiv> makeEdited()
    {
        auto z = make();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int id = 0; id < QLZarOvodiv::kNumParams; ++id)
            z->setParameter(id, unit(rng));
        for (int i = 0; i < 16; ++i)
            z->stepTable.setValue(i, 0, unit(rng));
        z->stepButtons.layers[0][3] = 1.0f;
        z->stepButtons.layers[0][9] = 1.0f;
        z->setParameter(109, -1.0f);
        z->setParameter(481, 0.25f);
        z->midiLearnMap[7].push_back({2, 0});
        z->midiLearnMap[7].push_back({6, 3});
        z->midiLearnMap[127].push_back({11, 1});
        z->pressureLearnMap.push_back({12, 5});
        z->programName = "Edited";
        z->bankIndex = 3;
        z->setPreset(5.0f, 0);
        return z;
    }
    std::vector<std::string> messages()
    {
        std::vector<std::string> m;
        for (const macos::ShownBox& b : macos::shownBoxes())
            m.push_back(b.message);
        return m;
    }
    testsupport::TempDir temp;
};

TEST_F(ZarStateTest, HostStateRoundTripsIntoFreshInstance)
{
    auto a = makeEdited();
    const Words saved = stateOf(*a);
    auto b = make();
    restore(*b, saved);

    EXPECT_EQ(stateOf(*b), saved);
    for (size_t i = 0; i < a->parameterLists[4].size(); ++i) {
        QLParameterObject* pa = a->parameterLists[4][i];
        QLParameterObject* pb = b->parameterLists[4][i];
        EXPECT_EQ(pa->readValue(pa->parameterId), pb->readValue(pb->parameterId)) << pa->name;
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(b->stepTable.getValue((unsigned)i, 0u), a->stepTable.getValue((unsigned)i, 0u));
        EXPECT_EQ(b->stepButtons.layers[0][i], a->stepButtons.layers[0][i]);
    }
    ASSERT_EQ(b->midiLearnMap[7].size(), 2u);
    EXPECT_EQ(b->midiLearnMap[7][1].target, 6);
    EXPECT_EQ(b->midiLearnMap[7][1].subIndex, 3);
    ASSERT_EQ(b->midiLearnMap[127].size(), 1u);
    ASSERT_EQ(b->pressureLearnMap.size(), 1u);
    EXPECT_EQ(b->pressureLearnMap[0].subIndex, 5);
    EXPECT_EQ(b->programName, "Edited");
    EXPECT_EQ(b->getProgram(), 5);
    EXPECT_EQ(b->bankIndex, 3);
    EXPECT_EQ(b->loadBusy.load(), 0);
    EXPECT_EQ(b->systemInfo.controlCounter, b->systemInfo.controlPeriodInt);
    EXPECT_TRUE(messages().empty());

    // The snapshot setChunk took restores the same state.
    b->setParameter(2, 0.0f);
    b->loadProgramChunk();
    EXPECT_EQ(stateOf(*b), saved);
}

// The filter list is the stored form of the filter type: every one of its 22 positions,
// the first one included, selects its type in both banks of a fresh instance.
TEST_F(ZarStateTest, EveryFilterListPositionRestoresItsType)
{
    for (int position = 0; position < 22; ++position) {
        auto a = make();
        a->setParameter(442, ((float)position + 0.5f) / 22.0f);
        const Words saved = stateOf(*a);
        auto b = make();
        restore(*b, saved);
        EXPECT_EQ(b->filterListIndex, position);
        EXPECT_EQ(b->normalFilterType, position) << "list position " << position;
        EXPECT_EQ(b->vowelFilterType, position) << "list position " << position;
    }
}

TEST_F(ZarStateTest, FreshInstanceWords)
{
    auto z = make();
    const Words w = stateOf(*z);
    const Words again = stateOf(*z);
    EXPECT_EQ(w, again);

    ASSERT_GT(w.size(), 20u);
    EXPECT_EQ(w[0], w.size());
    EXPECT_EQ(w[1], 4u);
    EXPECT_EQ(w[2], floatWord(120.0f));
    EXPECT_EQ(w[3], floatWord(44100.0f));
    EXPECT_EQ(w[4], 0x018E48D9u);
    EXPECT_EQ(w[5], 5u);
    EXPECT_EQ(w[6], 1u);
    EXPECT_EQ(w[7], 4u);
    EXPECT_EQ(w[8], 70413u);

    // One entry per stored parameter, in storing order: save id, length, words.
    size_t i = 9;
    for (QLParameterObject* p : z->parameterLists[4]) {
        ASSERT_LT(i + 2, w.size());
        EXPECT_EQ((int32_t)w[i], p->saveId);
        if (!p->owner) {
            EXPECT_EQ(w[i + 1], 1u) << p->name;
            EXPECT_EQ(w[i + 2], floatWord(*p->value)) << p->name;
        }
        i += 2 + w[i + 1];
    }
    EXPECT_EQ(z->parameterLists[4].size(), 168u);

    Words tail = {0xFFFFFFFFu, (uint32_t)-3, 1u};
    pushText(tail, "default");
    for (uint32_t v : {18u, 0u, 0u, 0u, (uint32_t)-4, 0u, 0u})
        tail.push_back(v);
    pushText(tail, "Host");
    ASSERT_EQ(w.size(), i + tail.size());
    EXPECT_EQ(Words(w.begin() + (long)i, w.end()), tail);
}

// A preset load keeps the program and bank; a description in front changes nothing of
// what is applied; a state without an EF_Source entry leaves it at 1.0; unknown entries
// are read past.
TEST_F(ZarStateTest, PresetLoadsAndEntries)
{
    auto a = makeEdited();
    QLChunk plain;
    a->save(plain, 0, nullptr);
    QLPresetDescription description;
    description.author = "someone";
    QLChunk described;
    a->save(described, 0, &description);
    EXPECT_EQ(described.data[4], 0x018E48DAu);

    for (QLChunk* c : {&plain, &described}) {
        auto b = make();
        b->bankIndex = 9;
        b->setPreset(2.0f, 0);
        b->load(*c, 0, false, false, false, false);
        EXPECT_EQ(b->bankIndex, 9);
        EXPECT_EQ(b->getProgram(), 2);
        EXPECT_EQ(b->getParameter(2), a->getParameter(2));
        EXPECT_EQ(b->programName, "Edited");
    }

    // Replace EF_Source's save id by one nobody knows and give the entry extra words.
    Words w = stateOf(*a);
    const int efSave = 170;
    size_t i = 9;
    while ((int32_t)w[i] != efSave)
        i += 2 + w[i + 1];
    w[i] = 9999;
    w[i + 1] = 3;
    w.insert(w.begin() + (long)i + 3, {0x12345678u, 0x9abcdef0u});
    w[0] = (uint32_t)w.size();
    auto b = make();
    b->setParameter(24, 0.0f);
    restore(*b, w);
    EXPECT_EQ(b->efSource, 1.0f);
    EXPECT_EQ(b->getParameter(2), a->getParameter(2));
    EXPECT_EQ(b->programName, "Edited");
    EXPECT_TRUE(messages().empty());
}

// Older states: format versions 1 and 2 carry no sub-index words (version 1 no state
// id either); the trailer version decides which trailer words follow and whether a host
// state takes the program and bank over.
TEST_F(ZarStateTest, OlderVersions)
{
    struct Case {
        int formatVersion;
        int trailer;
        bool programApplied;
        bool pressureRead;
    };
    const Case cases[] = {
        {4, 18, true, true}, {4, 17, true, true}, {4, 16, true, true}, {4, 15, true, true},
        {4, 14, true, true}, {4, 13, true, false}, {4, 12, false, false}, {4, 10, false, false},
        {4, 9, false, false}, {4, 19, false, true}, {2, 18, true, true}, {1, 18, true, true},
    };
    auto source = make();
    const Words fresh = stateOf(*source);
    const size_t body = entriesEnd(fresh);

    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.formatVersion) + " trailer " + std::to_string(c.trailer));
        const bool sub = c.formatVersion > 2;
        Words w(fresh.begin(), fresh.begin() + (long)body);
        w[7] = (uint32_t)c.formatVersion;
        if (c.formatVersion == 1)
            w.erase(w.begin() + 8);
        for (uint32_t v : {5u, 2u})  // controller 5: target 2
            w.push_back(v);
        if (sub)
            w.push_back(4u);
        w.push_back((uint32_t)-2);
        w.push_back((uint32_t)-3);
        w.push_back(1u);
        pushText(w, "Old");
        w.push_back((uint32_t)c.trailer);
        if (c.trailer >= 10 && c.trailer <= 18) {
            w.push_back(6u);
            if (c.trailer > 10)
                w.push_back(2u);
        }
        if (c.trailer >= 14) {
            w.push_back(1u);
            w.push_back(11u);
            if (sub)
                w.push_back(7u);
            w.push_back((uint32_t)-4);
        }
        if (c.trailer >= 15) {
            w.push_back(0u);
            w.push_back(0u);
        }
        if (c.trailer >= 16)
            pushText(w, "Host");
        w[0] = (uint32_t)w.size();

        auto z = make();
        z->pressureLearnMap.push_back({30, 0});
        z->bankIndex = 1;
        restore(*z, w);
        EXPECT_TRUE(messages().empty());
        macos::clearShownBoxes();
        EXPECT_EQ(z->programName, "Old");
        ASSERT_EQ(z->midiLearnMap[5].size(), 1u);
        EXPECT_EQ(z->midiLearnMap[5][0].target, 2);
        EXPECT_EQ(z->midiLearnMap[5][0].subIndex, sub ? 4 : 0);
        EXPECT_EQ(z->getProgram(), c.programApplied ? 6 : 0);
        EXPECT_EQ(z->bankIndex, c.programApplied ? 2 : 1);
        ASSERT_EQ(z->pressureLearnMap.size(), 1u);
        EXPECT_EQ(z->pressureLearnMap[0].target, c.pressureRead ? 11 : 30);
        EXPECT_EQ(z->pressureLearnMap[0].subIndex, c.pressureRead && sub ? 7 : 0);
    }
}

// Controller numbers outside 0..127 are read past; the isolate setting keeps the lists
// on preset loads but not on host states.
TEST_F(ZarStateTest, ControllerSection)
{
    auto source = make();
    const Words fresh = stateOf(*source);
    const size_t body = entriesEnd(fresh);
    Words w(fresh.begin(), fresh.begin() + (long)body);
    for (uint32_t v : {200u, 1u, 0u, (uint32_t)-2, (uint32_t)-5, 1u, 0u, (uint32_t)-2, 128u, 1u, 0u,
                       (uint32_t)-2, 3u, 9u, 1u, (uint32_t)-2, (uint32_t)-3})
        w.push_back(v);
    w.insert(w.end(), fresh.begin() + (long)body + 1, fresh.end());
    w[0] = (uint32_t)w.size();

    auto z = make();
    restore(*z, w);
    for (int cc = 0; cc < 128; ++cc)
        EXPECT_EQ(z->midiLearnMap[cc].size(), cc == 3 ? 1u : 0u) << cc;
    EXPECT_EQ(z->midiLearnMap[3][0].target, 9);

    // Isolate: a preset keeps the present lists, the host state replaces them.
    z->setRegEntryValue(1, 1, false);
    QLChunk preset;
    source->save(preset, 0, nullptr);
    z->load(preset, 0, false, false, false, false);
    EXPECT_EQ(z->midiLearnMap[3].size(), 1u);
    restore(*z, fresh);
    EXPECT_TRUE(z->midiLearnMap[3].empty());
}

// Assignment words outside 16 bits are read over: cut to 16 bits, 0xFFFDFFFE would become
// the list's end marker and the next save would no longer read back.
TEST_F(ZarStateTest, ControllerWordsOutsideSixteenBits)
{
    const Words fresh = stateOf(*make());
    const size_t body = entriesEnd(fresh);
    Words w(fresh.begin(), fresh.begin() + (long)body);
    for (uint32_t v : {5u, 0xFFFDFFFEu, 0u, 4u, 0x10000u, 9u, 1u, (uint32_t)-2, 6u, 2u, 0u, (uint32_t)-2,
                       (uint32_t)-3})
        w.push_back(v);
    w.insert(w.end(), fresh.begin() + (long)body + 1, fresh.end());
    w[0] = (uint32_t)w.size();

    auto z = make();
    restore(*z, w);
    ASSERT_EQ(z->midiLearnMap[5].size(), 1u);
    EXPECT_EQ(z->midiLearnMap[5][0].target, 9);
    EXPECT_EQ(z->midiLearnMap[5][0].subIndex, 1);
    ASSERT_EQ(z->midiLearnMap[6].size(), 1u);
    EXPECT_EQ(z->midiLearnMap[6][0].target, 2);

    const Words saved = stateOf(*z);
    auto again = make();
    restore(*again, saved);
    EXPECT_EQ(stateOf(*again), saved);
    EXPECT_EQ(again->midiLearnMap[6].size(), 1u);
}

TEST_F(ZarStateTest, RefusedStatesChangeNothing)
{
    struct Case {
        size_t word;
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {4, 0x12345678u, "\t This is no valid VYR2 format!"},
        {6, 2u, "wrong plugin version"},
        {8, 70414u, "This is not a VYR2 file"},
        {7, 0u, "This is not a VYR2 file"},
    };
    auto source = makeEdited();
    const Words good = stateOf(*source);
    for (const Case& c : cases) {
        auto z = make();
        const Words before = stateOf(*z);
        Words w = good;
        w[c.word] = c.value;
        macos::clearShownBoxes();
        restore(*z, w);
        EXPECT_EQ(stateOf(*z), before) << c.message;
        ASSERT_EQ(messages().size(), 1u) << c.message;
        EXPECT_EQ(messages()[0], c.message);

        // Quiet loads refuse without a message.
        macos::clearShownBoxes();
        QLChunk chunk;
        uint32_t* copy = new uint32_t[w.size()];
        std::memcpy(copy, w.data(), w.size() * 4);
        chunk.attach(copy, (uint32_t)w.size());
        z->load(chunk, 0, false, true, true, false);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(stateOf(*z), before);
    }

    // Another layer than the product's is refused.
    auto z = make();
    const Words before = stateOf(*z);
    QLChunk chunk;
    uint32_t* copy = new uint32_t[good.size()];
    std::memcpy(copy, good.data(), good.size() * 4);
    chunk.attach(copy, (uint32_t)good.size());
    z->load(chunk, 1, true, false, false, false);
    EXPECT_EQ(stateOf(*z), before);
    QLChunk none;
    z->save(none, 1, nullptr);
    EXPECT_EQ(none.position, 0u);
}

// Every strict prefix of a state is refused whole; words after a complete state are
// ignored; random blocks never crash and never leave the loader's flag up.
TEST_F(ZarStateTest, DamagedStates)
{
    auto source = makeEdited();
    const Words good = stateOf(*source);
    auto z = make();
    const Words before = stateOf(*z);
    for (size_t n = 0; n < good.size(); ++n) {
        Words prefix(good.begin(), good.begin() + (long)n);
        z->setChunk(prefix.empty() ? nullptr : prefix.data(), (VstInt32)(n * 4));
        ASSERT_EQ(stateOf(*z), before) << "prefix of " << n << " words";
    }
    // A byte count that is not whole words reads only the whole words.
    Words cut = good;
    z->setChunk(cut.data(), (VstInt32)(cut.size() * 4 - 1));
    EXPECT_EQ(stateOf(*z), before);

    Words longer = good;
    for (uint32_t v = 0; v < 50; ++v)
        longer.push_back(0xDEADBEEFu + v);
    restore(*z, longer);
    EXPECT_EQ(stateOf(*z), good);

    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        Words w = good;
        const int flips = 1 + (int)(rng() % 8);
        for (int f = 0; f < flips; ++f)
            w[5 + rng() % (w.size() - 5)] = rng() % 3 == 0 ? rng() : (uint32_t)((int)(rng() % 300) - 10);
        w.resize(5 + rng() % (w.size() - 4));
        restore(*z, w);
        ASSERT_EQ(z->loadBusy.load(), 0);
        ASSERT_EQ(z->midiMapBusy.load(), 0);
        for (const std::vector<intshort>& list : z->midiLearnMap)
            ASSERT_LT(list.size(), 1000u);
    }
}

// The program-change worker's load does not wait for the audio callback to leave its
// block.
TEST_F(ZarStateTest, WorkerLoadDoesNotWait)
{
    auto source = makeEdited();
    QLChunk chunk;
    source->save(chunk, 0, nullptr);
    auto z = make();
    z->processBusy.store(1);
    z->systemInfo.controlCounter = 3;
    z->load(chunk, 0, false, true, true, false);
    EXPECT_EQ(z->getParameter(2), source->getParameter(2));
    EXPECT_EQ(z->systemInfo.controlCounter, 3);
    EXPECT_EQ(z->loadBusy.load(), 0);
    z->processBusy.store(0);
}

// A maker's host hears the stored tempo after each load.
TEST_F(ZarStateTest, MakerHostHearsTempo)
{
    zartest::resetHost("Quarnelight");
    auto z = make();
    z->systemInfo.bpm = 98.0;
    const Words w = stateOf(*z);
    zartest::host().calls.clear();
    restore(*z, w);
    ASSERT_EQ(zartest::host().count(50), 1);
    for (const zartest::HostCall& c : zartest::host().calls) {
        if (c.opcode == 50) {
            EXPECT_EQ(c.opt, 98.0f);
        }
    }
}

}  // namespace
