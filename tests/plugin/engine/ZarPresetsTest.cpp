// Preset files, programs and preset folders over a temporary preset folder: saving
// through the dialog, loading files into banks and programs, stepping and random
// presets, host program selection across banks, the start-up preset, damaged files and
// program names cut to the host's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/presets/QLChunkBankManager.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "plugin/engine/QLZarOvodiv.h"
#include "tests/plugin/engine/ZarTestHost.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<char> buffer(const std::string& s)
{
    std::vector<char> b(s.begin(), s.end());
    b.resize(s.size() + 2, 0);
    return b;
}

uint32_t wordAt(const std::vector<unsigned char>& bytes, size_t i)
{
    return (uint32_t)bytes[4 * i] | (uint32_t)bytes[4 * i + 1] << 8 | (uint32_t)bytes[4 * i + 2] << 16 |
           (uint32_t)bytes[4 * i + 3] << 24;
}

class ZarPresetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLLIB::setApplicationName("VYR2");
        QLLIB::setPresetVersion(4);
        zartest::resetHost();
        macos::setPrintNotices(false);
        macos::clearShownBoxes();
        CNewFileSelector::clearAnswers();
        writer = make();
        char path[1024] = {};
        QLRegistry("VYR2").getkeyvalue("presetpath0", path);
        root = path;
        testsupport::makeDirs(root);
    }
    void TearDown() override
    {
        CNewFileSelector::clearAnswers();
        macos::setPrintNotices(true);
    }
    std::unique_ptr<QLZarOvodiv> make()
    {
        return std::unique_ptr<QLZarOvodiv>(new QLZarOvodiv(zartest::hostCallback, false));
    }
    // A preset file whose state carries its own name and a resonance that tells it apart.
    void writePreset(const std::string& relative, float resonance)
    {
        const std::string path = root + relative;
        testsupport::makeDirs(path.substr(0, path.find_last_of('/')));
        writer->setParameter(2, resonance);
        writer->programName = getFileNameWithoutExtension(path);
        std::vector<char> b = buffer(path);
        ASSERT_EQ(writer->save(b.data(), 0, nullptr, nullptr, nullptr), 1);
    }
    std::vector<std::string> messages()
    {
        std::vector<std::string> m;
        for (const macos::ShownBox& b : macos::shownBoxes())
            m.push_back(b.message);
        return m;
    }
    int bankOf(QLZarOvodiv& z, std::string name) { return z.bankManager->getBankIndex(name); }

    testsupport::TempDir temp;
    std::unique_ptr<QLZarOvodiv> writer;
    std::string root;
};

TEST_F(ZarPresetsTest, SaveThroughDialog)
{
    auto z = make();
    testsupport::makeDirs(root + "User");
    const std::string target = root + "User/mine.vyr";

    CNewFileSelector::pushCancel();
    EXPECT_EQ(z->save(nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(CNewFileSelector::lastShown().title, "Save File");
    EXPECT_EQ(CNewFileSelector::lastShown().defaultSaveName, "default");
    ASSERT_EQ(CNewFileSelector::lastShown().extensions.size(), 1u);
    EXPECT_STREQ(CNewFileSelector::lastShown().extensions[0].getDescription(), "Preset File");
    EXPECT_STREQ(CNewFileSelector::lastShown().extensions[0].getExtension(), "vyr");

    CNewFileSelector::pushAnswer(target);
    z->setParameter(2, 0.125f);
    ASSERT_EQ(z->save(nullptr, 0, nullptr, nullptr, nullptr), 1);
    const std::vector<unsigned char> bytes = testsupport::readFile(target);
    ASSERT_GE(bytes.size(), 40u);
    EXPECT_EQ(wordAt(bytes, 0) * 4, bytes.size());
    EXPECT_EQ(wordAt(bytes, 4), 0x018E48D9u);
    EXPECT_EQ(z->programName, "mine");
    EXPECT_EQ(z->presetFolder, "User");
    EXPECT_EQ(z->presetPath, target);
    // The new folder became a bank and is the current one.
    ASSERT_NE(bankOf(*z, "User"), -1);
    EXPECT_EQ(z->bankIndex, bankOf(*z, "User"));
    EXPECT_EQ(z->getNumPresets(), 1);

    QLPresetDescription description;
    description.name = "described";
    const std::string second = root + "User/described.vyr";
    CNewFileSelector::pushAnswer(second);
    ASSERT_EQ(z->save(nullptr, 0, nullptr, nullptr, &description), 1);
    EXPECT_EQ(CNewFileSelector::lastShown().defaultSaveName, "described");
    EXPECT_EQ(wordAt(testsupport::readFile(second), 4), 0x018E48DAu);
    EXPECT_EQ(z->programName, "described");

    // A file that cannot be written is reported and changes nothing.
    std::vector<char> bad = buffer(root + "missing/folder/x.vyr");
    EXPECT_EQ(z->save(bad.data(), 0, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "saving preset to " + root + "missing/folder/x.vyr failed");
    EXPECT_EQ(z->programName, "described");
    EXPECT_EQ(z->save(bad.data(), 1, nullptr, nullptr, nullptr), 0);  // no such layer
}

TEST_F(ZarPresetsTest, LoadSelectsBankAndProgram)
{
    writePreset("A/a1.vyr", 0.1f);
    writePreset("B/b1.vyr", 0.2f);
    writePreset("B/b2.vyr", 0.3f);
    auto z = make();
    const int b = bankOf(*z, "B");
    ASSERT_NE(b, -1);

    std::vector<char> path = buffer(root + "B/b2.vyr");
    z->load(path.data(), 0, nullptr, nullptr);
    EXPECT_EQ(z->getParameter(2), 0.3f);
    EXPECT_EQ(z->bankIndex, b);
    EXPECT_EQ(z->getProgram(), 1);
    EXPECT_EQ(z->programName, "b2");
    EXPECT_EQ(z->presetFolder, "B");
    char name[kVstMaxProgNameLen] = {};
    AEffect* e = z->getAeffect();
    e->dispatcher(e, effGetProgramName, 0, 0, name, 0.0f);
    EXPECT_STREQ(name, "b2");

    // Through the dialog as well; a cancelled dialog does nothing.
    CNewFileSelector::pushAnswer(root + "A/a1.vyr");
    z->load(nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(z->getParameter(2), 0.1f);
    CNewFileSelector::pushCancel();
    z->load(nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(z->programName, "a1");
    EXPECT_TRUE(messages().empty());
}

// setProgram walks the banks: past the end of a bank to the next bank's first entry,
// past the last bank to bank 0, below 0 to the previous bank's last entry.
TEST_F(ZarPresetsTest, HostProgramSelectionAcrossBanks)
{
    writePreset("A/a1.vyr", 0.1f);
    writePreset("A/a2.vyr", 0.2f);
    writePreset("B/b1.vyr", 0.3f);
    writePreset("B/b2.vyr", 0.4f);
    writePreset("B/b3.vyr", 0.5f);
    auto z = make();
    QLChunkBankManager& banks = *z->bankManager;
    ASSERT_EQ(banks.bankCount, 2);
    auto entryName = [&](int bank, int program) { return banks.banks[bank].entries[(size_t)program]->name; };
    AEffect* e = z->getAeffect();
    auto select = [&](int program) { e->dispatcher(e, effSetProgram, 0, program, nullptr, 0.0f); };

    select(1);
    EXPECT_EQ(z->bankIndex, 0);
    EXPECT_EQ(z->programName, entryName(0, 1));
    EXPECT_EQ(z->presetFolder, banks.banks[0].name);

    const int size0 = (int)banks.banks[0].entries.size();
    const int size1 = (int)banks.banks[1].entries.size();
    select(size0);  // one past the end of bank 0
    EXPECT_EQ(z->bankIndex, 1);
    EXPECT_EQ(z->getProgram(), 0);
    EXPECT_EQ(z->programName, entryName(1, 0));

    select(size1);  // past the last bank
    EXPECT_EQ(z->bankIndex, 0);
    EXPECT_EQ(z->getProgram(), 0);
    EXPECT_EQ(z->programName, entryName(0, 0));

    select(-1);  // below bank 0: the last entry of the last bank
    EXPECT_EQ(z->bankIndex, 1);
    EXPECT_EQ(z->getProgram(), size1 - 1);
    EXPECT_EQ(z->programName, entryName(1, size1 - 1));

    // The current program again: nothing, even when the preset changed meanwhile.
    z->setParameter(2, 0.9f);
    select(size1 - 1);
    EXPECT_EQ(z->getParameter(2), 0.9f);

    // A preset whose file is gone from the folder: the bank entry still loads, but its
    // folder cannot be found.
    const std::string gone = entryName(1, 0);
    std::remove((root + banks.banks[1].name + "/" + gone + ".vyr").c_str());
    select(0);
    EXPECT_EQ(z->programName, gone);
    EXPECT_EQ(z->presetFolder, ":-(");

    char text[kVstMaxProgNameLen] = {};
    z->getProgramNameIndexed(0, 1, text);
    EXPECT_EQ(std::string(text), entryName(1, 1));
    EXPECT_EQ(z->getNumPresets(), size1);
}

TEST_F(ZarPresetsTest, StepAndRandomPresets)
{
    writePreset("p1.vyr", 0.1f);
    writePreset("p2.vyr", 0.2f);
    writePreset("p3.vyr", 0.3f);
    writePreset("Solo/only.vyr", 0.4f);
    writePreset("Many/m1.vyr", 0.5f);
    writePreset("Many/m2.vyr", 0.6f);
    auto z = make();

    QLFileio io;
    std::vector<std::string> files;
    int n = 0;
    std::vector<char> folder = buffer(root);
    io.scandir(folder.data(), &n, &files);
    ASSERT_EQ(files.size(), 3u);
    auto nameAt = [&](size_t i) { return getFileNameWithoutExtension(files[i]); };

    z->nextPreset(0);  // "default" is no file of the folder: the first one
    EXPECT_EQ(z->programName, nameAt(0));
    z->nextPreset(0);
    EXPECT_EQ(z->programName, nameAt(1));
    z->prevPreset(0);
    z->prevPreset(0);  // from the first to the last
    EXPECT_EQ(z->programName, nameAt(2));
    z->nextPreset(0);  // from the last to the first
    EXPECT_EQ(z->programName, nameAt(0));
    z->programName = "none of them";
    z->prevPreset(0);
    EXPECT_EQ(z->programName, nameAt(2));
    z->nextPreset(5);  // no such layer
    EXPECT_EQ(z->programName, nameAt(2));

    // Only banks with more than one preset are drawn from.
    const int bank = z->bankIndex;
    for (int i = 0; i < 8; ++i) {
        z->loadRandomPreset();
        EXPECT_TRUE(z->programName == "m1" || z->programName == "m2") << z->programName;
        EXPECT_EQ(z->presetFolder, "Many");
    }
    EXPECT_EQ(z->bankIndex, bank);
}

TEST_F(ZarPresetsTest, StartupPreset)
{
    writePreset("default.vyr", 0.321f);
    auto z = make();
    EXPECT_EQ(z->getParameter(2), 0.321f);
    EXPECT_EQ(z->programName, "default");
    EXPECT_EQ(z->presetPath, root + "default.vyr");

    zartest::resetHost("Quarnelight");
    auto maker = make();
    EXPECT_NE(maker->getParameter(2), 0.321f);
    EXPECT_TRUE(maker->presetPath.empty());
}

// Damaged files: a file shorter than its size word is passed over silently, a foreign
// or newer file is reported, a damaged state is refused by the loader; none changes a
// parameter.
TEST_F(ZarPresetsTest, DamagedPresetFiles)
{
    writePreset("good.vyr", 0.7f);
    const std::vector<unsigned char> good = testsupport::readFile(root + "good.vyr");
    struct Case {
        const char* name;
        size_t keepBytes;  // 0: all
        size_t word;
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"truncated.vyr", 200, 0, 0, nullptr},
        {"short.vyr", 12, 0, 0, nullptr},
        {"foreign.vyr", 0, 4, 0x11111111u, "\t This is no valid VYR2 format!"},
        {"newer.vyr", 0, 1, 5u, "preset was written with a newer version of VYR2"},
        {"tiny.vyr", 0, 0, 3u, nullptr},
        {"huge.vyr", 0, 0, 0x7fffffffu, nullptr},
        {"state.vyr", 0, 8, 1u, "This is not a VYR2 file"},
    };
    auto z = make();
    z->setParameter(2, 0.05f);
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = good;
        if (c.keepBytes)
            bytes.resize(c.keepBytes);
        if (c.word || c.value)
            for (int b = 0; b < 4; ++b)
                bytes[4 * c.word + (size_t)b] = (unsigned char)(c.value >> (8 * b));
        testsupport::writeFile(root + c.name, bytes);
        macos::clearShownBoxes();
        std::vector<char> path = buffer(root + c.name);
        z->load(path.data(), 0, nullptr, nullptr);
        EXPECT_EQ(z->getParameter(2), 0.05f) << c.name;
        EXPECT_EQ(z->loadBusy.load(), 0);
        if (c.message) {
            ASSERT_EQ(messages().size(), 1u) << c.name;
            EXPECT_EQ(messages()[0], c.message);
        } else {
            EXPECT_TRUE(messages().empty()) << c.name;
        }
    }
}

// A preset whose header is sound but whose body the state loader refuses (its size word
// ends the state halfway) selects nothing: neither as a file nor as a bank entry does it
// take the name, path, folder, bank or program of the preset that was loaded, so a direct
// save afterwards writes over that preset's file, never over the refused one.
TEST_F(ZarPresetsTest, ARefusedStateSelectsNothing)
{
    writePreset("A/a1.vyr", 0.1f);
    writePreset("A/a2.vyr", 0.15f);
    writePreset("A/a3.vyr", 0.2f);
    writePreset("B/b1.vyr", 0.3f);
    writePreset("B/bad.vyr", 0.4f);
    std::vector<unsigned char> bad = testsupport::readFile(root + "B/bad.vyr");
    const uint32_t halfWords = (uint32_t)(bad.size() / 8);
    for (int b = 0; b < 4; ++b)
        bad[(size_t)b] = (unsigned char)(halfWords >> (8 * b));
    testsupport::writeFile(root + "B/bad.vyr", bad);

    auto z = make();
    std::vector<char> good = buffer(root + "A/a3.vyr");
    z->load(good.data(), 0, nullptr, nullptr);
    ASSERT_EQ(z->programName, "a3");
    const int bankA = z->bankIndex, programA = z->getProgram();
    ASSERT_EQ(bankA, bankOf(*z, "A"));
    ASSERT_EQ(programA, 2);
    auto expectStillA3 = [&](const char* how) {
        EXPECT_EQ(z->programName, "a3") << how;
        EXPECT_EQ(z->presetPath, root + "A/a3.vyr") << how;
        EXPECT_EQ(z->presetFolder, "A") << how;
        EXPECT_EQ(z->bankIndex, bankA) << how;
        EXPECT_EQ(z->getProgram(), programA) << how;
        EXPECT_EQ(z->getParameter(2), 0.2f) << how;
        char name[kVstMaxProgNameLen] = {};
        z->getProgramNameIndexed(0, -1, name);
        EXPECT_STREQ(name, "a3") << how;
    };

    macos::clearShownBoxes();
    std::vector<char> path = buffer(root + "B/bad.vyr");
    z->load(path.data(), 0, nullptr, nullptr);
    ASSERT_EQ(messages(), std::vector<std::string>{"This is not a VYR2 file"});
    expectStillA3("file");

    // The refused file is a bank entry too; the host selecting it changes nothing either.
    const int bankB = bankOf(*z, "B");
    ASSERT_NE(bankB, -1);
    z->bankIndex = bankB;
    const std::vector<QLChunkEntry*>& entries = z->bankManager->banks[bankB].entries;
    int badProgram = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->name == "bad")
            badProgram = (int)i;
    ASSERT_NE(badProgram, -1);
    ASSERT_NE(badProgram, programA);
    z->setProgram(badProgram);
    EXPECT_EQ(z->bankIndex, bankB);  // as the host left it
    z->bankIndex = bankA;
    expectStillA3("program");

    // A direct save writes the state over the preset it came from; the refused file keeps
    // its bytes.
    z->load(good.data(), 0, nullptr, nullptr);
    z->load(path.data(), 0, nullptr, nullptr);
    z->setParameter(2, 0.25f);
    ASSERT_EQ(z->directSave(0, nullptr, nullptr), 1);
    EXPECT_EQ(testsupport::readFile(root + "B/bad.vyr"), bad);
    auto reader = make();
    reader->load(good.data(), 0, nullptr, nullptr);
    EXPECT_EQ(reader->getParameter(2), 0.25f);
}

TEST_F(ZarPresetsTest, ProgramNamesCutToHostSize)
{
    const std::string longName = "A very long preset name of forty chars";
    writePreset("Long/" + longName + ".vyr", 0.2f);
    auto z = make();
    z->bankIndex = bankOf(*z, "Long");

    char text[kVstMaxProgNameLen + 8];
    std::memset(text, 'X', sizeof text);
    EXPECT_EQ(z->getProgramNameIndexed(0, 0, text), 1);
    EXPECT_EQ(std::string(text), longName.substr(0, kVstMaxProgNameLen - 1));
    EXPECT_EQ(text[kVstMaxProgNameLen], 'X');

    std::memset(text, 'X', sizeof text);
    z->programName = longName + longName;
    z->getProgramNameIndexed(0, -1, text);
    EXPECT_EQ(std::string(text), z->programName.substr(0, kVstMaxProgNameLen - 1));
    EXPECT_EQ(text[kVstMaxProgNameLen], 'X');
    std::memset(text, 'X', sizeof text);
    z->getProgramName(text);
    EXPECT_EQ(std::strlen(text), (size_t)kVstMaxProgNameLen - 1);
    EXPECT_EQ(text[kVstMaxProgNameLen], 'X');
}

TEST_F(ZarPresetsTest, PresetFolders)
{
    writePreset("Deep/Er/inner.vyr", 0.2f);
    writePreset("top.vyr", 0.3f);
    auto z = make();
    z->presetPath = "before";
    EXPECT_EQ(z->getFolderForPreset(root, "top.vyr", 0), getFolderName(root));
    EXPECT_EQ(z->presetPath, "before");
    EXPECT_EQ(z->getFolderForPreset(root, "inner.vyr", 0), "Er");
    EXPECT_EQ(z->presetPath, root + "Deep/Er/inner.vyr");
    EXPECT_EQ(z->getFolderForPreset(root, "absent.vyr", 0), "");
    EXPECT_EQ(z->getFolderForPreset("", "top.vyr", 0), "");

    // Choosing the preset folder stores it under both keys and rescans the banks.
    const std::string other = temp.path() + "/OtherPresets";
    testsupport::makeDirs(other + "/Bank");
    testsupport::writeFile(other + "/Bank/x.vyr", testsupport::readFile(root + "top.vyr"));
    testsupport::writeFile(other + "/Bank/y.vyr", testsupport::readFile(root + "top.vyr"));
    CNewFileSelector::pushAnswer(other);
    char dst[1024] = {};
    EXPECT_EQ(z->choosePresetDir(dst, 0), 1);
    EXPECT_EQ(std::string(dst), other);
    char stored[1024] = {};
    ASSERT_TRUE(QLRegistry("VYR2").getkeyvalue("presetpath0", stored));
    EXPECT_EQ(std::string(stored), other);
    ASSERT_TRUE(QLRegistry("VYR2").getkeyvalue("presetpath", stored));
    EXPECT_EQ(std::string(stored), other);
    EXPECT_EQ(z->bankManager->bankCount, 1);
    EXPECT_EQ(z->getAeffect()->numPrograms, 2);
    char kept[1024] = "unchanged";
    z->getPresetDir(kept, 3);
    EXPECT_STREQ(kept, "unchanged");

    CNewFileSelector::pushCancel();
    EXPECT_EQ(z->choosePresetDir(dst, 0), 0);
}

TEST_F(ZarPresetsTest, CrowdedBankFoldersKeepTheirOrderAndTheSearchIsBounded)
{
    // A bank folder that also holds 40,000 other files: its presets come in name order
    // (case-insensitive), and a folder below it is past the search's limit of names.
    writePreset("Crowded/b.vyr", 0.2f);
    writePreset("Crowded/A.vyr", 0.3f);
    writePreset("Crowded/c.vyr", 0.4f);
    writePreset("Crowded/Below/hidden.vyr", 0.5f);
    for (int i = 0; i < 40000; ++i) {
        const std::string name = root + "Crowded/" + std::string(i % 2 ? "a" : "Z") + std::to_string(i) + ".txt";
        FILE* f = std::fopen(name.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Four folders below the searched one, and five: past the search's depth.
    writePreset("Tree/1/2/3/4/four.vyr", 0.6f);
    writePreset("Tree/1/2/3/4/5/five.vyr", 0.7f);

    auto z = make();
    int crowded = -1;
    for (int b = 0; b < z->bankManager->bankCount; ++b)
        if (z->bankManager->banks[b].name == "Crowded")
            crowded = b;
    ASSERT_GE(crowded, 0);
    std::vector<std::string> names;
    for (const QLChunkEntry* e : z->bankManager->banks[crowded].entries)
        names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));

    EXPECT_EQ(z->getFolderForPreset(root + "Tree/", "four.vyr", 0), "4");
    EXPECT_EQ(z->getFolderForPreset(root + "Tree/", "five.vyr", 0), "") << "searched deeper than a preset tree goes";
    EXPECT_EQ(z->getFolderForPreset(root + "Crowded/", "hidden.vyr", 0), "")
        << "searched on after listing more names than a preset tree holds";
    EXPECT_EQ(z->getFolderForPreset(root + "Crowded/Below/", "hidden.vyr", 0), "Below");
}

}  // namespace
