// File dialogs driven by pushed answers: the types, titles, start folders and
// default names each operation offers, the folders remembered under preference
// keys, the key-grab flag around save dialogs, and loading and saving objects.
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLChunkableClass.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/presets/QLFileChooser.h"
#include "QLLib/presets/QLKeyGrabInterface.h"
#include "platform/macos/CFUserNotification.h"
#include "platform/vst/AEffEditor.h"
#include "platform/vst/AudioEffectX.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "tests/support/TestSupport.h"

namespace {

using Types = std::vector<std::pair<std::string, std::string>>;

// An editor that also implements the key-grab interface. The chooser is handed only the effect, so
// it has to get from there to this editor to raise the flag; a plain AEffEditor has no such flag
// to raise.
class GrabEditor : public AEffEditor, public QLKeyGrabInterface {
public:
    explicit GrabEditor(AudioEffect* e) : AEffEditor(e) {}
    // Records each change with the number of dialogs shown so far, so a test can
    // tell that the flag was up while the dialog ran.
    void setKeyGrab(int f) override
    {
        flag = f;
        // The count tells when a change came: a raise is recorded with the count from before the
        // dialog, the matching lowering with a count one higher.
        calls.emplace_back(f, CNewFileSelector::shownCount());
    }
    // Last value set; 0 again once a save dialog has ended, cancelled or not.
    int flag = 0;
    // Pairs of flag value and dialogs shown by then, oldest first. It grows until a test clears
    // it.
    std::vector<std::pair<int, int>> calls;
};

class TestEffect : public AudioEffectX {
public:
    // With false the effect gets an editor without the key-grab interface and grab stays null, so
    // a test that reads effect.grab needs the default argument.
    explicit TestEffect(bool withGrabEditor = true) : AudioEffectX(nullptr, 1, 1)
    {
        if (withGrabEditor) {
            grab = new GrabEditor(this);
            setEditor(grab);
        } else {
            setEditor(new AEffEditor(this));
        }
    }
    void processReplacing(float**, float**, VstInt32) override {}
    GrabEditor* grab = nullptr;
};

// Description and extension pairs of the latest dialog, in the order offered, so comparisons also
// check the order. Call it before another dialog runs, or it describes that one.
Types offered()
{
    Types t;
    for (const CFileExtension& e : CNewFileSelector::lastShown().extensions)
        t.emplace_back(e.getDescription(), e.getExtension());
    return t;
}

// The marker for an absent key keeps it apart from a key stored with empty text, which loading a
// bare file name leaves behind.
std::string pref(const char* key)
{
    char v[512];
    return getkeyvalue(key, v) ? std::string(v) : std::string("<missing>");
}

class FileChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same name appears in the format message that the object test expects.
        QLLIB::setApplicationName("VYR2");
        // Answers wait in a queue shared by all choosers. One left over from another test would
        // answer the first dialog here and shift all later ones.
        CNewFileSelector::clearAnswers();
        macos::setPrintNotices(false);
        // The object test counts the boxes shown, so the list has to start empty.
        macos::clearShownBoxes();
    }
    void TearDown() override
    {
        CNewFileSelector::clearAnswers();
        macos::setPrintNotices(true);
    }

    testsupport::TempDir tmp;
    TestEffect effect;
};

// Each case runs its operation twice on one path buffer: first cancelled, which must leave the
// buffer alone, then answered. The offered types follow from the extension argument, and for a
// folder they are the same whatever the title.
TEST_F(FileChooser, CharBufferFamilyOffersFixedTypes)
{
    enum Op { kLoad, kSave, kDir };
    struct Case {
        Op op;
        const char* ext;    // load/save extension, dir title
        const char* start;  // save's start folder
        CNewFileSelector::Style style;
        const char* title;
        const char* shownStart;
        Types types;
    };
    // Loading "wav" offers three types but saving it only two, without "aiff". A null start folder
    // falls back to the path's own "/p/", and a null title for a folder dialog gives "Select
    // Directory".
    const Case cases[] = {
        {kLoad, "wav", nullptr, CNewFileSelector::kSelectFile, "Choose a file to load", "/p/",
         {{"Audio IFF file", "aif"}, {"Audio IFF file", "aiff"}, {"Audio file", "wav"}}},
        {kLoad, "vyr", nullptr, CNewFileSelector::kSelectFile, "Choose a file to load", "/p/", {{"Preset file", "vyr"}}},
        {kSave, "wav", nullptr, CNewFileSelector::kSelectSaveFile, "Choose a file to save", "/p/",
         {{"Audio IFF file", "aif"}, {"Audio file", "wav"}}},
        {kSave, "qle", "/start/", CNewFileSelector::kSelectSaveFile, "Choose a file to save", "/start/",
         {{"Vevidodo", "qle"}}},
        {kDir, nullptr, nullptr, CNewFileSelector::kSelectDirectory, "Select Directory", "/p/",
         {{"Kolvareth file", "wav"}}},
        {kDir, "Pick", nullptr, CNewFileSelector::kSelectDirectory, "Pick", "/p/", {{"Kolvareth file", "wav"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + (c.ext ? c.ext : "-"));
        // Built without a type of its own, so the types seen below can only come from the
        // operation.
        QLFileChooser chooser(&effect, nullptr, nullptr);
        // save and dir are given writable copies of the texts, load the literal itself. Both
        // arrays hold 16 bytes, so the texts in a new case may have at most 15 characters.
        auto run = [&](char* path) {
            char ext[16] = {};
            char start[16] = {};
            if (c.ext)
                std::strcpy(ext, c.ext);
            if (c.start)
                std::strcpy(start, c.start);
            switch (c.op) {
            case kLoad: return chooser.load(path, c.ext);
            case kSave: return chooser.save(path, ext, c.start ? start : nullptr);
            default: return chooser.dir(path, c.ext ? ext : nullptr);
            }
        };
        char path[QLFileChooser::kPathBufferSize] = "/p/";
        // The effect is shared by all cases, so calls from the case before must go. The dialog
        // counter is not reset, which is why the expected values are relative to before.
        effect.grab->calls.clear();
        int before = CNewFileSelector::shownCount();

        // The cancelled run has to come first: it leaves "/p/" in the buffer, while the answered
        // run replaces it.
        CNewFileSelector::pushCancel();
        EXPECT_EQ(run(path), 0);
        EXPECT_STREQ(path, "/p/");
        const CNewFileSelector::Shown& shown = CNewFileSelector::lastShown();
        EXPECT_EQ(shown.style, c.style);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.initialDirectory, c.shownStart);
        EXPECT_EQ(shown.defaultSaveName, "new file");
        EXPECT_EQ(offered(), c.types);

        CNewFileSelector::pushAnswer("/chosen/file.x");
        EXPECT_EQ(run(path), 1);
        // The answer comes back exactly as chosen. This form of save adds no extension, unlike the
        // one that takes a string.
        EXPECT_STREQ(path, "/chosen/file.x");

        // Only save dialogs raise the editor's key-grab flag, and only while they run.
        if (c.op == kSave) {
            // Two runs give two raise and lower pairs. With before at 3 the list is {1,3}, {0,4},
            // {1,4}, {0,5}.
            const std::vector<std::pair<int, int>> expected{{1, before}, {0, before + 1}, {1, before + 1},
                                                            {0, before + 2}};
            EXPECT_EQ(effect.grab->calls, expected);
        } else {
            EXPECT_TRUE(effect.grab->calls.empty());
        }
    }
}

TEST_F(FileChooser, DialogsThatCannotRunOrAnswerTooLong)
{
    QLFileChooser chooser(&effect, "Preset File", "vyr");
    char path[QLFileChooser::kPathBufferSize] = "/keep";
    std::string s = "/keep";

    CNewFileSelector::failNextCreate();
    EXPECT_EQ(chooser.load(path, "vyr"), 0);
    CNewFileSelector::failNextCreate();
    EXPECT_EQ(chooser.save(s, "k", "t", nullptr), 0);
    CNewFileSelector::failNextCreate();
    EXPECT_EQ(chooser.load(s, "k"), 0);
    CNewFileSelector::failNextCreate();
    // The folder dialog answers 1 even when no dialog could be made, where load and save answer 0.
    // Only the unchanged path shows that nothing was chosen.
    EXPECT_EQ(chooser.dir(s, "k", "t"), 1);
    EXPECT_STREQ(path, "/keep");
    EXPECT_EQ(s, "/keep");
    EXPECT_EQ(pref("k"), "<missing>");

    // A chosen path that does not fit the caller's buffer counts as no choice.
    CNewFileSelector::pushAnswer("/" + std::string(QLFileChooser::kPathBufferSize, 'x'));
    EXPECT_EQ(chooser.load(path, "vyr"), 0);
    EXPECT_STREQ(path, "/keep");

    // Without an editor that knows the flag, or without a plug-in, dialogs still run.
    TestEffect plain(false);
    // The casts give both list elements one type, which the loop needs to deduce the list; a bare
    // nullptr next to a TestEffect pointer would not compile.
    for (AudioEffectX* fx : {static_cast<AudioEffectX*>(&plain), static_cast<AudioEffectX*>(nullptr)}) {
        QLFileChooser c(fx, "Preset File", "vyr");
        CNewFileSelector::pushAnswer("/a/b.vyr");
        std::string p;
        EXPECT_EQ(c.save(p, "notset", "Save File", nullptr), 1);
        EXPECT_EQ(p, "/a/b.vyr");
    }
}

// A chosen path goes into the caller's buffer of kPathBufferSize bytes only with its
// terminator: 1,023 characters fill it, 1,024 or more count as no choice. A guard row
// after the buffer (inside one record, where a sanitizer sees nothing) must keep its bytes.
TEST_F(FileChooser, ChosenPathsKeepToTheCallersBuffer)
{
    constexpr size_t kRoom = QLFileChooser::kPathBufferSize;
    // Both members are byte arrays, so no padding lies between them and the first byte written too
    // far lands in guard[0].
    struct Caller {
        char path[kRoom];
        unsigned char guard[64];
    };
    QLFileChooser chooser(&effect, "Preset File", "vyr");
    char ext[] = "vyr", title[] = "Pick";
    const std::function<int(char*)> ops[] = {
        [&](char* p) { return chooser.load(p, "vyr"); },
        [&](char* p) { return chooser.save(p, ext, nullptr); },
        [&](char* p) { return chooser.dir(p, title); },
    };
    // With room for 1,024 bytes the lengths are 1,022, 1,023, 1,024, 1,025 and 4,096. The first
    // two must be accepted and the other three refused.
    for (size_t length : {kRoom - 2, kRoom - 1, kRoom, kRoom + 1, 4 * kRoom}) {
        // The slash counts towards the length, hence one fewer 'x'.
        const std::string answer = "/" + std::string(length - 1, 'x');
        for (size_t op = 0; op < std::size(ops); ++op) {
            SCOPED_TRACE("length " + std::to_string(length) + ", operation " + std::to_string(op));
            Caller caller;
            // The fill value differs from both 'x' and the terminating zero, so even a lone
            // terminator written past the end shows up in the guard.
            std::memset(&caller, 0xa5, sizeof caller);
            std::strcpy(caller.path, "/keep");
            CNewFileSelector::pushAnswer(answer);
            const int chosen = ops[op](caller.path);
            for (unsigned char g : caller.guard)
                ASSERT_EQ(g, 0xa5) << "written past the caller's buffer";
            if (length < kRoom) {
                EXPECT_EQ(chosen, 1);
                EXPECT_EQ(std::string(caller.path), answer);
            } else {
                EXPECT_EQ(chosen, 0);
                EXPECT_STREQ(caller.path, "/keep");
            }
        }
    }
}

// The string form of load starts in the folder stored under the key and, after a choice, stores
// the answer up to and including its last separator. Cancelling stores nothing.
TEST_F(FileChooser, StringLoadRemembersTheFolder)
{
    QLFileChooser chooser(&effect, "Preset File", "vyr");
    // Added types follow the one given to the constructor, and the dialog must offer them in that
    // order.
    chooser.addFileType("CC Map", "qlm");
    std::string path = "unused";

    CNewFileSelector::pushAnswer("/Users/x/Presets/a.vyr");
    EXPECT_EQ(chooser.load(path, "presets"), 1);
    EXPECT_EQ(CNewFileSelector::lastShown().initialDirectory, "");  // nothing stored yet
    EXPECT_EQ(CNewFileSelector::lastShown().title, "Choose a file to load");
    EXPECT_EQ(CNewFileSelector::lastShown().defaultSaveName, "new file");
    EXPECT_EQ(offered(), (Types{{"Preset File", "vyr"}, {"CC Map", "qlm"}}));
    EXPECT_EQ(path, "/Users/x/Presets/a.vyr");
    EXPECT_EQ(pref("presets"), "/Users/x/Presets/");

    CNewFileSelector::pushCancel();
    EXPECT_EQ(chooser.load(path, "presets"), 0);
    EXPECT_EQ(CNewFileSelector::lastShown().initialDirectory, "/Users/x/Presets/");
    EXPECT_EQ(pref("presets"), "/Users/x/Presets/");

    struct Case {
        const char* stored;  // value under the key before, null: none
        const char* key;
        const char* pathIn;
        const char* answer;
        const char* shownStart;
        const char* storedAfter;
    };
    // A stored "/q" is shown as "/q/". The key "notset" bypasses the preferences: the start folder
    // comes from the path passed in. A backslash also ends a folder, and an answer without any
    // separator stores an empty text.
    const Case cases[] = {
        {"/q", "k1", "", "/q/r/s.vyr", "/q/", "/q/r/"},
        {"/q/", "notset", "/from/path", "/z/s.vyr", "/from/path/", "<missing>"},
        {nullptr, "k2", "", "C:\\x\\a.vyr", "", "C:\\x\\"},
        {nullptr, "k3", "", "bare.vyr", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A null leaves the key absent, so the dialog has no start folder.
        if (c.stored)
            setkeyvalue(c.key, c.stored);
        std::string p = c.pathIn;
        CNewFileSelector::pushAnswer(c.answer);
        EXPECT_EQ(chooser.load(p, c.key), 1);
        EXPECT_EQ(CNewFileSelector::lastShown().initialDirectory, c.shownStart);
        EXPECT_EQ(p, c.answer);
        // For "notset" the value stored beforehand must survive, and the row's storedAfter is not
        // looked at. Such a row needs a non-null stored value, since a string cannot be compared
        // with a null pointer.
        if (std::strcmp(c.key, "notset") == 0)
            EXPECT_EQ(pref("notset"), c.stored);  // untouched
        else
            EXPECT_EQ(pref(c.key), c.storedAfter);
    }
}

// The string form of save adds a dot and the first type's extension unless the answer already ends
// in that extension's letters.
TEST_F(FileChooser, StringSaveAppendsTheFirstExtension)
{
    struct Case {
        Types types;
        const char* answer;
        const char* result;
    };
    // "/d/myvyr" stays as it is because no dot is asked for, while ".VYR" gets a second extension
    // because case counts. "/d/map.qlm" is extended too, although "qlm" is the second type
    // offered. An empty extension or no types at all adds nothing.
    const Case cases[] = {
        {{{"Preset File", "vyr"}}, "/d/name", "/d/name.vyr"},
        {{{"Preset File", "vyr"}}, "/d/name.vyr", "/d/name.vyr"},
        {{{"Preset File", "vyr"}}, "/d/myvyr", "/d/myvyr"},
        {{{"Preset File", "vyr"}}, "/d/name.VYR", "/d/name.VYR.vyr"},
        {{{"Preset File", "vyr"}, {"CC Map", "qlm"}}, "/d/map.qlm", "/d/map.qlm.vyr"},
        {{{"Any", ""}}, "/d/name", "/d/name"},
        {{}, "/d/name", "/d/name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Null description and extension add no type, so the last row really offers an empty list.
        QLFileChooser chooser(&effect, nullptr, nullptr);
        for (const auto& t : c.types)
            chooser.addFileType(t.first, t.second);
        std::string path;
        CNewFileSelector::pushAnswer(c.answer);
        EXPECT_EQ(chooser.save(path, "presetsavepath0", "Save File", "Deep Bass"), 1);
        EXPECT_EQ(path, c.result);
        EXPECT_EQ(pref("presetsavepath0"), "/d/");
        EXPECT_EQ(offered(), c.types);
        EXPECT_EQ(CNewFileSelector::lastShown().title, "Save File");
        EXPECT_EQ(CNewFileSelector::lastShown().defaultSaveName, "Deep Bass");
        EXPECT_EQ(CNewFileSelector::lastShown().style, CNewFileSelector::kSelectSaveFile);
    }

    // Cancelled: 0, nothing stored; the path is the start folder's text with the extension.
    QLFileChooser chooser(&effect, "Preset File", "vyr");
    setkeyvalue("k", "/start");
    std::string path = "x";
    effect.grab->calls.clear();
    CNewFileSelector::pushCancel();
    // The stored "/start" gets its slash only for the dialog. The path is built from the text as
    // stored, giving "/start.vyr" and not "/start/.vyr", and the "x" passed in is lost.
    EXPECT_EQ(chooser.save(path, "k", "T", nullptr), 0);
    EXPECT_EQ(CNewFileSelector::lastShown().initialDirectory, "/start/");
    EXPECT_EQ(CNewFileSelector::lastShown().defaultSaveName, "new file");
    EXPECT_EQ(path, "/start.vyr");
    EXPECT_EQ(pref("k"), "/start");
    EXPECT_EQ(effect.grab->flag, 0);
    // One raise and one lowering: a cancelled dialog must still release the flag.
    EXPECT_EQ(effect.grab->calls.size(), 2u);
}

// The return value says nothing about a choice here; a caller can tell only from whether the path
// changed.
TEST_F(FileChooser, StringDirAlwaysAnswersOne)
{
    QLFileChooser chooser(&effect, "Preset File", "vyr");
    std::string path = "/old";
    CNewFileSelector::pushCancel();
    EXPECT_EQ(chooser.dir(path, "presetpath0", "Choose Preset Directory"), 1);
    EXPECT_EQ(path, "/old");
    EXPECT_EQ(pref("presetpath0"), "<missing>");
    EXPECT_EQ(CNewFileSelector::lastShown().style, CNewFileSelector::kSelectDirectory);
    EXPECT_EQ(CNewFileSelector::lastShown().title, "Choose Preset Directory");
    // The chooser's own "vyr" type is not passed on, and unlike the character buffer form no "wav"
    // type takes its place.
    EXPECT_TRUE(offered().empty());

    CNewFileSelector::pushAnswer("/f/g");
    EXPECT_EQ(chooser.dir(path, "presetpath0", "t"), 1);
    EXPECT_EQ(path, "/f/g");
    // The answer is itself a folder, so all of it is stored with a slash added, not cut at the
    // last separator as for a file. An answer that already ends in a slash, as "/h/" below, gets
    // no second one.
    EXPECT_EQ(pref("presetpath0"), "/f/g/");

    CNewFileSelector::pushAnswer("/h/");
    EXPECT_EQ(chooser.dir(path, "presetpath0", "t"), 1);
    EXPECT_EQ(CNewFileSelector::lastShown().initialDirectory, "/f/g/");
    EXPECT_EQ(pref("presetpath0"), "/h/");

    setkeyvalue("notset", "/never");
    CNewFileSelector::pushAnswer("/i");
    EXPECT_EQ(chooser.dir(path, "notset", "t"), 1);
    // With "notset" the dialog gets no start folder, though the path is not empty; the string form
    // of load would use the path here.
    EXPECT_EQ(CNewFileSelector::lastShown().initialDirectory, "");
    EXPECT_EQ(path, "/i");
    EXPECT_EQ(pref("notset"), "/never");
}

// The smallest useful object to send through a file: two integers, read back in the order they
// were written.
class Pair : public QLChunkableClass {
public:
    int read(QLChunk& c, bool skip) override
    {
        int x = c.getInt(), y = c.getInt();
        // Tested after both reads and before any member is set, so a chunk that ends early leaves
        // the object as it was.
        if (c.failed)
            return 0;
        // Skipping still takes both integers from the chunk, so that its position moves on; only
        // the assignments are left out. The comma puts both under the one condition.
        if (!skip)
            a = x, b = y;
        return 1;
    }
    void write(QLChunk& c) override
    {
        c.addInt(a);
        c.addInt(b);
    }
    // Loading passes the file's name without folder and extension, so "pair.qlp" arrives as
    // "pair".
    void setPresetName(const char* n) override { name = n; }
    int a = 0, b = 0;
    std::string name;
};

TEST_F(FileChooser, ObjectsLoadAndSaveThroughDialogs)
{
    Pair out;
    out.a = 7;
    out.b = 8;
    // Answered without an extension: the save has to add "qlp" itself, or the file read back below
    // would not exist.
    CNewFileSelector::pushAnswer(tmp.file("pair"));
    EXPECT_EQ(saveClass(&out, &effect, "Pair file", "qlp", "pairpath"), 1);
    EXPECT_EQ(CNewFileSelector::lastShown().title, "Save File");
    EXPECT_EQ(offered(), (Types{{"Pair file", "qlp"}}));
    EXPECT_EQ(pref("pairpath"), tmp.path() + "/");
    // Two integers of 4 bytes make 8; the other 20 are the header written before them.
    EXPECT_EQ(testsupport::readFile(tmp.file("pair.qlp")).size(), 28u);

    Pair in;
    CNewFileSelector::pushAnswer(tmp.file("pair.qlp"));
    EXPECT_EQ(loadClass(&in, &effect, "Pair file", "qlp", "pairpath"), 1);
    // Saving and loading share the key "pairpath", so the load dialog opens where the save ended.
    EXPECT_EQ(CNewFileSelector::lastShown().initialDirectory, tmp.path() + "/");
    EXPECT_EQ(in.a, 7);
    EXPECT_EQ(in.b, 8);
    EXPECT_EQ(in.name, "pair");

    // Cancelled dialogs do nothing; a foreign file gives the format message.
    CNewFileSelector::pushCancel();
    EXPECT_EQ(saveClass(&out, &effect, "Pair file", "qlp", "pairpath"), 0);
    CNewFileSelector::pushCancel();
    EXPECT_EQ(loadClass(&in, &effect, "Pair file", "qlp", "pairpath"), 0);
    EXPECT_TRUE(macos::shownBoxes().empty());

    // As long as the valid file, so it must be refused for its content and not for its size.
    testsupport::writeFile(tmp.file("foreign.qlp"), std::string(28, 'z'));
    CNewFileSelector::pushAnswer(tmp.file("foreign.qlp"));
    Pair untouched;
    EXPECT_EQ(loadClass(&untouched, &effect, "Pair file", "qlp", "pairpath"), 0);
    EXPECT_EQ(untouched.a, 0);
    // Stops the test if no box was shown, since the next line reads the first one.
    ASSERT_EQ(macos::shownBoxes().size(), 1u);
    EXPECT_EQ(macos::shownBoxes()[0].message, "\t This is no valid VYR2 format!");
}

}  // namespace
