// The parameter objects, their wiring into the plug-in object's lists, the value-read
// rule by owner kind and the mouse-area record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLLIB.h"
#include "plugin/engine/QLMouseAreaChunk.h"
#include "plugin/engine/QLParameterObject.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

// Returns the words an object writes, as a copy that outlives the chunk. Writing takes two passes
// over the same object, so its write() must produce the same length both times.
std::vector<uint32_t> writtenWords(QLChunkableClass& object)
{
    QLChunk chunk;
    // The chunk has no block yet, so this pass only counts the words that allocate() must make
    // room for.
    object.write(chunk);
    chunk.allocate();
    // Back to the start, or the second pass would write behind the space just counted.
    chunk.position = 0;
    object.write(chunk);
    return std::vector<uint32_t>(chunk.data, chunk.data + chunk.heldWords);
}

// Loads a chunk with prepared words, ready to be read from the start. The block comes from new[]
// because it must outlive this function; attach hands it to the chunk and nothing here frees it.
void attachWords(QLChunk& chunk, const std::vector<uint32_t>& words)
{
    uint32_t* block = new uint32_t[words.size()];
    for (size_t i = 0; i < words.size(); ++i)
        block[i] = words[i];
    chunk.attach(block, (uint32_t)words.size());
}

using zartest::floatWord;

TEST(QLParameterObjectTest, ConstructorDefaults)
{
    float value = 0.25f;
    QLParameterObject named(7, 12, 1, &value, nullptr, "LFO_Rate", "Hz", 1, 0.0f);
    EXPECT_EQ(named.name, "LFO_Rate");
    // The "Hz" passed above is not taken over: the label stays empty.
    EXPECT_EQ(named.label, "");
    EXPECT_EQ(named.flags, 1u);
    EXPECT_EQ(named.regEntry, -1);
    EXPECT_EQ(named.layer, 0);
    EXPECT_EQ(named.preferenceStored, 0);
    EXPECT_EQ(named.preferenceText, 0);
    EXPECT_EQ(named.propertyMarker, 0);
    EXPECT_EQ(named.auxValue, 0.0f);
    // Reads through the pointer given to the constructor, under the id passed as its second
    // argument.
    EXPECT_EQ(named.readValue(12), 0.25f);

    QLParameterObject unnamed(-1, 3, 1, nullptr, nullptr, nullptr, nullptr, 2, 1.0f);
    // A null name is replaced by "empty", the same text the plug-in object gives for an unknown
    // id.
    EXPECT_EQ(unnamed.name, "empty");
    EXPECT_TRUE(unnamed.isSwitch());
    // With neither a value pointer nor an owner there is nothing to read, so the answer is 0 and
    // no pointer is followed.
    EXPECT_EQ(unnamed.readValue(3), 0.0f);
}

// A parameter without a value pointer is read through its owner, and the owner's classTag decides
// how.
TEST(QLParameterObjectTest, ValueReadByOwnerKind)
{
    float six[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    QLMouseAreaChunk area;
    for (int i = 0; i < 6; ++i)
        area.values[i] = &six[i];
    QLParameterObject byArea(-1, 19, 1, nullptr, &area, "Seq_Direction", nullptr, 1, 0.0f);
    // A mouse area gives its third value, index 2, which is why the six sources all differ: 0.3
    // can only come from that place.
    EXPECT_EQ(byArea.readValue(19), 0.3f);

    // An owner of a kind the value read does not know. Its tag must lead to 0 and not to a cast to
    // one of the known classes.
    struct Foreign : QLChunkableClass {
        int read(QLChunk&, bool) override { return 1; }
        void write(QLChunk&) override {}
    } foreign;
    for (int tag : {0, 1, 7}) {
        foreign.classTag = tag;
        QLParameterObject p(-1, 5, 1, nullptr, &foreign, "x", nullptr, 1, 0.0f);
        EXPECT_EQ(p.readValue(5), 0.0f) << tag;
    }
}

TEST(QLMouseAreaChunkTest, WriteAndReadBack)
{
    float source[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    QLMouseAreaChunk writer;
    for (int i = 0; i < 6; ++i)
        writer.values[i] = &source[i];
    EXPECT_EQ(writer.classTag, 6);
    const std::vector<uint32_t> words = writtenWords(writer);
    // Two leading words and six values. The second word is the number of values, so value i sits
    // in word 2 + i and word 4 holds the third one, 0.3.
    ASSERT_EQ(words.size(), 8u);
    EXPECT_EQ(words[0], 10u);
    EXPECT_EQ(words[1], 6u);
    EXPECT_EQ(words[4], floatWord(0.3f));

    float target[6] = {};
    QLMouseAreaChunk reader;
    for (int i = 0; i < 6; ++i)
        reader.values[i] = &target[i];
    QLChunk chunk;
    attachWords(chunk, words);
    EXPECT_EQ(reader.read(chunk, false), 1);
    // Values travel as bit patterns, so they must come back exactly equal.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(target[i], source[i]);
    // The position counts words, not bytes.
    EXPECT_EQ(chunk.position, 8u);
}

// Shorter, longer, empty, skipped and truncated records: each consumes what it holds
// and the next record starts right after it.
TEST(QLMouseAreaChunkTest, RecordsOfOtherLengths)
{
    // The 77 at the end of some records stands for the next record and must not be consumed. A
    // record takes two words plus its count: three values end at 5, eight at 10 although only six
    // are stored. 0xFFFFFFFF counts as negative and stores nothing. A count of 0x7FFFFFFF is cut
    // to the two values present, so reading stops at 4.
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        bool skip;
        std::vector<float> expected;
        uint32_t consumed;
    } cases[] = {
        {"three values", {10, 3, floatWord(1.0f), floatWord(2.0f), floatWord(3.0f), 77}, false,
         {1.0f, 2.0f, 3.0f, 9.0f, 9.0f, 9.0f}, 5},
        {"eight values", {11, 8, floatWord(1), floatWord(2), floatWord(3), floatWord(4), floatWord(5),
                          floatWord(6), floatWord(7), floatWord(8), 77}, false,
         {1, 2, 3, 4, 5, 6}, 10},
        {"count zero", {10, 0, 77}, false, {9, 9, 9, 9, 9, 9}, 2},
        {"negative count", {10, 0xFFFFFFFFu, 77}, false, {9, 9, 9, 9, 9, 9}, 2},
        {"skipped", {10, 6, floatWord(1), floatWord(2), floatWord(3), floatWord(4), floatWord(5),
                     floatWord(6)}, true, {9, 9, 9, 9, 9, 9}, 8},
        {"count past the end", {10, 0x7FFFFFFFu, floatWord(1), floatWord(2)}, false, {1, 2, 9, 9, 9, 9}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 9 marks slots the record did not reach; none of the records contains it as a value.
        float target[6] = {9, 9, 9, 9, 9, 9};
        QLMouseAreaChunk reader;
        for (int i = 0; i < 6; ++i)
            reader.values[i] = &target[i];
        QLChunk chunk;
        attachWords(chunk, c.words);
        // The result is 1 even for skipped and cut-off records, so a caller cannot detect those
        // from it.
        EXPECT_EQ(reader.read(chunk, c.skip), 1);
        EXPECT_EQ(chunk.position, c.consumed);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(target[i], c.expected[i]) << i;
    }
}

// Fixture that builds one plug-in object per test, without the start flag, after the name and the
// host record are in place.
class ZarParametersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        zartest::resetHost();
        z.reset(new QLZarOvodiv(zartest::hostCallback, false));
    }
    testsupport::TempDir temp;
    // Declared after temp, so it is destroyed first and teardown still finds the temporary folder.
    std::unique_ptr<QLZarOvodiv> z;
};

TEST_F(ZarParametersTest, ListsAndLookup)
{
    EXPECT_TRUE(z->parameterLists[0].empty());
    // The sizes are assertions where the test later indexes the list or takes its first or last
    // entry; list 3 is only counted.
    ASSERT_EQ(z->parameterLists[1].size(), 277u);
    ASSERT_EQ(z->parameterLists[2].size(), 1u);
    EXPECT_EQ(z->parameterLists[3].size(), 99u);
    ASSERT_EQ(z->parameterLists[4].size(), 168u);
    for (int id = 0; id < 86; ++id) {
        ASSERT_NE(z->parameterLookup[id], nullptr) << id;
        // The lookup table is indexed by host id, so an entry in the wrong place would answer for
        // another parameter.
        EXPECT_EQ(z->parameterLookup[id]->parameterId, id);
    }

    QLParameterObject* efSource = z->parameterLists[2][0];
    EXPECT_EQ(efSource->name, "EF_Source");
    EXPECT_EQ(efSource->auxValue, 1.0f);
    EXPECT_EQ(efSource->layer, 0);

    // The position in this list equals the entry number: parameter 411 is entry 0 and 414 is entry
    // 1.
    ASSERT_EQ(z->regEntryParameters.size(), 2u);
    EXPECT_EQ(z->regEntryParameters[0]->parameterId, 411);
    EXPECT_EQ(z->regEntryParameters[0]->regEntry, 0);
    EXPECT_EQ(z->regEntryParameters[1]->parameterId, 414);
    EXPECT_EQ(z->regEntryParameters[1]->regEntry, 1);

    // The stored list starts with "Vowel_A" and ends with "Bypass"; no save id repeats,
    // 10 and 67 are unused and nothing reaches 10000.
    EXPECT_EQ(z->parameterLists[4].front()->saveId, 1);
    // The last entry has 165 although the highest save id is 170, so the list is not sorted by
    // save id.
    EXPECT_EQ(z->parameterLists[4].back()->saveId, 165);
    std::set<int> saveIds;
    for (QLParameterObject* p : z->parameterLists[4]) {
        // insert() reports false in second when the id is already present, which is how a repeated
        // save id shows up.
        EXPECT_TRUE(saveIds.insert(p->saveId).second) << p->saveId;
        EXPECT_LT(p->saveId, 10000);
    }
    EXPECT_EQ(saveIds.count(10), 0u);
    EXPECT_EQ(saveIds.count(67), 0u);
    EXPECT_EQ(*saveIds.begin(), 1);
    // 168 distinct ids between 1 and 170, with 10 and 67 missing, fill the range completely, so a
    // new parameter needs an id above 170 or one of those two.
    EXPECT_EQ(*saveIds.rbegin(), 170);
}

TEST_F(ZarParametersTest, EveryObjectIsBound)
{
    int switches = 0;
    int owners = 0;
    std::set<float*> targets;
    for (QLParameterObject* p : z->parameterLists[1]) {
        SCOPED_TRACE(p->parameterId);
        // Exactly one of the two is set. With both, the source of the value would be unclear; with
        // neither, the parameter would read as 0.
        EXPECT_NE(p->value == nullptr, p->owner == nullptr);
        EXPECT_EQ(p->count, 1);
        EXPECT_TRUE(p->flags == 1u || p->flags == 2u);
        switches += p->flags == 2u ? 1 : 0;
        owners += p->owner ? 1 : 0;
        if (p->value) {
            // Two parameters bound to the same float would overwrite each other's value.
            EXPECT_TRUE(targets.insert(p->value).second);
            // The value float lies inside the object.
            EXPECT_GE((const char*)p->value, (const char*)z.get());
            // Compared as byte addresses: the float must start before the end of the object, so
            // none is bound to a global or to heap memory.
            EXPECT_LT((const char*)p->value, (const char*)z.get() + sizeof(QLZarOvodiv));
        }
        // Thirteen parameters take part in randomising: 23 and the twelve from 219 to 230.
        const bool randomized = p->parameterId == 23 || (p->parameterId >= 219 && p->parameterId <= 230);
        EXPECT_EQ(p->randomAmount, randomized ? 1.0f : 0.0f);
        EXPECT_EQ(p->propertyMarker, p->parameterId == 23 ? 1 : 0);
    }
    // Of the 277 parameters 108 are switches, which leaves 169 with flag value 1.
    EXPECT_EQ(switches, 108);
    // Four parameters are read through an owner, so the other 273 have a float of their own.
    EXPECT_EQ(owners, 4);

    struct {
        int id;
        QLChunkableClass* owner;
        int tag;
    } owned[] = {{19, &z->sequencerArea, 6}, {105, &z->stepTable, 5}, {109, &z->stepButtons, 8},
                 {481, &z->mouseArea, 6}};
    for (auto& o : owned) {
        // parameterIndexById turns an id into a position in parameterObjects; the two numbers need
        // not be the same.
        const QLParameterObject* p = &z->parameterObjects[z->parameterIndexById[o.id]];
        EXPECT_EQ(p->owner, o.owner);
        EXPECT_EQ(o.owner->classTag, o.tag);
    }
    EXPECT_EQ(z->parameterLookup[19]->flags, 1u);
}

TEST_F(ZarParametersTest, InitialValues)
{
    struct {
        int id;
        float value;
    } cases[] = {{2, 0.69f}, {7, 1.0f}, {18, 0.6416f}, {21, 0.48f}, {23, 0.8f}, {25, 0.5f}};
    for (auto& c : cases)
        EXPECT_EQ(z->getParameter(c.id), c.value) << c.id;
    EXPECT_EQ(z->modList3, 0.8f);
    EXPECT_EQ(z->modChoice, 0.75f);
    // The same float division gives the same bits, which a rounded literal such as 0.3333f would
    // not.
    EXPECT_EQ(z->lfoSyncMenu, 1.0f / 3.0f);
    EXPECT_EQ(z->prefCcMapRecallIsolate, 0.0f);  // set from the preferences at start-up
}

TEST_F(ZarParametersTest, StepTableAndButtonsAfterInit)
{
    const float pattern[16] = {0.878504f, 0.0f, 0.561773f, 0.288572f, 0.953846f, 0.307692f,
                               0.695687f, 0.0f, 0.902756f, 0.430769f, 0.230769f, 0.861538f,
                               0.184285f, 0.723164f, 0.923077f, 0.450642f};
    // Asserted first because both rows are accessed below.
    ASSERT_EQ(z->stepTable.rowCount, 2u);
    EXPECT_EQ(z->stepTable.currentRow, 0u);
    EXPECT_EQ(z->stepTable.dimensionalCopyId, 520);
    EXPECT_EQ(z->stepTable.copyGroupId, -1);
    // The set-up re-applies the step drawing, which must not write step 0.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(z->stepTable.rows[0]->values[i], pattern[i]) << i;
        // The pattern belongs to the first row only; the second must stay at zero.
        EXPECT_EQ(z->stepTable.rows[1]->values[i], 0.0f) << i;
    }
    // The mask picks bits 9, 17 and 21. All three must be set, while other bits are ignored.
    EXPECT_EQ(z->stepTable.rows[1]->flags.load() & 0x220200, 0x220200);

    ASSERT_EQ(z->stepButtons.steps, 16u);
    ASSERT_EQ(z->stepButtons.layerCount, 1u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(z->stepButtons.layers[0][i], 0.0f);
    EXPECT_EQ(z->stepButtons.initLayer, 1u);
    EXPECT_EQ(z->stepButtons.copyGroupId, 0);
    EXPECT_EQ(z->stepButtons.dimensionalCopyId, 401);
    EXPECT_EQ(z->stepButtons.randomZeroChance, 0.25f);

    // Both data models are registered with the time base.
    int registered = 0;
    for (QLInitInterface* i : z->systemInfo.initInterfaces)
        registered += (i == static_cast<QLInitInterface*>(&z->stepTable) ||
                       i == static_cast<QLInitInterface*>(&z->stepButtons))
                          ? 1
                          : 0;
    EXPECT_EQ(registered, 2);

    // Asserted because entry 0 is read next.
    ASSERT_EQ(z->snapLayers.size(), 1u);
    EXPECT_EQ(z->snapLayers[0].folderName, "Presets");
    EXPECT_EQ(z->snapLayers[0].fileTypeName, "Preset File");
    EXPECT_EQ(z->snapLayers[0].userSubfolder, 1);
}

TEST_F(ZarParametersTest, EnginePointerTables)
{
    EXPECT_EQ(z->sequencerArea.values[2], &z->seqDirectionAreaValue);
    EXPECT_EQ(z->mouseArea.values[2], &z->mouseAreaValue);
    // Follows the whole chain: the member is changed directly, and parameter 19 must show it
    // through the area's entry 2. A copied value would still give the old number.
    z->seqDirectionAreaValue = 0.75f;
    EXPECT_EQ(z->getParameter(19), 0.75f);

    // The last rate appears twice, so index 12 still gives 48, the same as index 11.
    const float rates[13] = {0.5f, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 48};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(*z->wblRatePtrs[i], rates[i]) << i;
    EXPECT_EQ(z->wblShapePtrs[0], &z->wblWave1Index);
    EXPECT_EQ(z->wblShapePtrs[11], &z->wblWave12Index);
    // The last wave is repeated in the same way, so index 12 stays on a valid target.
    EXPECT_EQ(z->wblShapePtrs[12], &z->wblWave12Index);
    EXPECT_EQ(z->glideMarkPtrs[3], &z->glideMarksOff[3]);
    // One table covers both sets: entries from 16 on lead to glideMarksOn, so 19 gives its element
    // 3.
    EXPECT_EQ(z->glideMarkPtrs[19], &z->glideMarksOn[3]);

    // The A and B tables must hold equal frequencies, and both lists repeat their last entry.
    const float f1[10] = {320, 500, 700, 1000, 1500, 1650, 1800, 2300, 3200, 3200};
    const float f2[10] = {800, 1000, 1150, 1400, 500, 320, 700, 500, 320, 320};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(*z->vowelTableA1[i], f1[i]);
        EXPECT_EQ(*z->vowelTableB1[i], f1[i]);
        EXPECT_EQ(*z->vowelTableA2[i], f2[i]);
        EXPECT_EQ(*z->vowelTableB2[i], f2[i]);
    }
    EXPECT_EQ(z->outTapsC1[0], z->outDirectC1.lane);
    EXPECT_EQ(z->outTapsD14[1], z->outDecimatedD14.lane);

    EXPECT_EQ(z->wblRandomSeed, 28145);
    EXPECT_EQ(z->seqRandomSeed, 23281);
    EXPECT_EQ(z->seqRandomStepSeed, 16827);
    EXPECT_EQ(z->lfoRandomSeed, 9961);
    EXPECT_NE(z->cutoffGlide, z->cutoffGlideTarget);
    EXPECT_NE(z->lfoRandomSmooth, z->lfoRandomLast);
}

}  // namespace
