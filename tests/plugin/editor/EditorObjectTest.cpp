// The editor object: construction, keys, help, the shared bitmap table across instances,
// and closing in every state.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLKnob.h"
#include "QLLib/gui/QLLinks.h"
#include "QLLib/gui/QLPictureFont.h"
#include "QLLib/gui/QLViewContainer.h"
#include "platform/macos/LSOpen.h"
#include "platform/vstgui/CImageFile.h"
#include "plugin/editor/QLBitmapFactory.h"
#include "plugin/editor/QLIntEqualCondition.h"
#include "tests/plugin/editor/EditorTestSupport.h"

using namespace edtest;

namespace {

class EditorObject : public EditorTest {
protected:
    void TearDown() override
    {
        EditorTest::TearDown();
        useCodedArtwork();
    }
    // Tests that need windows but no pictures open them over an empty folder, which loads
    // at once (every bitmap 0 x 0).
    void withoutPictures() { setenv("VYR2_RESOURCES", temp.path().c_str(), 1); }

    // Right-clicks, through the frame, every control that owns a pop-up, with only layer 0
    // and the owner's own layer shown, and closes each pop-up again with a click beside it.
    // Returns the pop-up layers that opened, each with the owner's tag as its identifier.
    std::set<int> openEveryPopup()
    {
        struct Owner {
            int layer, tag, popup;
        };
        std::vector<Owner> owners;
        for (int tag = 0; tag < QLZarOvodivEditor::kMaxTag; ++tag) {
            QLControl* c = ed->control(tag);
            QLControl* menu = nullptr;
            if (QLKnob* knob = dynamic_cast<QLKnob*>(c))
                menu = knob->menu;
            else if (QLButton* button = dynamic_cast<QLButton*>(c))
                menu = button->menu;
            for (int i = 0; menu && i < QLZarOvodivEditor::kLayers; ++i)
                if (ed->layerContainer(i) == menu)
                    owners.push_back({int(c->layer), tag, i});
        }
        std::stable_sort(owners.begin(), owners.end(),
                         [](const Owner& a, const Owner& b) { return a.layer < b.layer; });
        uint32_t kept[4];
        std::copy(ed->layerSet, ed->layerSet + 4, kept);
        std::set<int> opened;
        int shown = -1;
        for (const Owner& o : owners) {
            if (o.layer != shown) {
                shown = o.layer;
                std::fill(ed->layerSet, ed->layerSet + 4, 0u);
                ed->layerSet[0] = 1u;
                ed->layerSet[shown / 32] |= 1u << (shown % 32);
                ed->idle();  // the controls see the layers from the idle pass on
            }
            const CRect r = ed->control(o.tag)->getViewSize();
            const CPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            frame()->injectMouseDown(centre, kRButton);
            frame()->injectMouseUp(centre, kRButton);
            QLViewContainer* popup = ed->layerContainer(o.popup);
            EXPECT_TRUE(popup->isVisible()) << o.tag;
            EXPECT_EQ(popup->getAdditionalID(), o.tag);
            if (popup->isVisible() && popup->getAdditionalID() == o.tag)
                opened.insert(o.popup);
            frame()->injectMouseDown(CPoint(2, 555), kLButton);
            frame()->injectMouseUp(CPoint(2, 555), kLButton);
            EXPECT_FALSE(popup->isVisible()) << o.tag;
        }
        std::copy(kept, kept + 4, ed->layerSet);
        return opened;
    }
};

TEST_F(EditorObject, ConstructedClosedWithSizeFontsAndLayerZero)
{
    ERect* r = nullptr;
    ASSERT_TRUE(ed->getRect(&r));
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->bottom, 560);
    EXPECT_EQ(r->right, 560);
    EXPECT_FALSE(ed->isOpen());
    EXPECT_EQ(ed->qlFrame, nullptr);
    EXPECT_EQ(ed->layerSet[0] & 1u, 1u);
    QLPictureFont** fonts = ed->getQLPictureFontArray();
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(fonts[i] != nullptr, i < 6) << i;
    // Widths: small letters as their capitals; a few landmarks of the table.
    EXPECT_EQ(fonts[0]->height, 13u);
    EXPECT_EQ(fonts[0]->widths['@' - 32], 12);
    EXPECT_EQ(fonts[3]->widths['W' - 32], 9);
    EXPECT_EQ(fonts[5]->widths['~' - 32], 7);
    for (char c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ(fonts[1]->widths[c - 32], fonts[1]->widths[c - 'a' + 'A' - 32]) << c;
    EXPECT_EQ(ed->getSystemInfo(), &z->systemInfo);
}

// Records the program the keys select.
class ProgramSpy : public QLZarOvodiv {
public:
    ProgramSpy() : QLZarOvodiv(hostCallback, false) {}
    void setProgram(VstInt32 p) override { program = p; }
    VstInt32 getProgram() override { return program; }
    int program = 0;
};

TEST_F(EditorObject, KeysRandomiseAndStepPrograms)
{
    z.reset(new ProgramSpy);
    ed = z->pluginEditor;
    struct Case {
        unsigned char key;
        bool grabbed;
        bool down;  // expected answer of onKeyDown
        bool up;    // of onKeyUp
        int step;   // program change on key-up
    };
    const Case cases[] = {
        {41, false, true, false, 0}, {41, true, true, false, 0},  {11, false, true, true, 1},
        {12, false, true, true, -1}, {13, true, false, true, -1}, {14, true, false, true, 1},
        {65, false, false, false, 0},
    };
    for (const Case& c : cases) {
        ed->grabAllKeys = c.grabbed;
        z->setProgram(5);
        VstKeyCode key;
        key.virt = c.key;
        EXPECT_EQ(ed->onKeyDown(key), c.down) << int(c.key);
        EXPECT_EQ(ed->onKeyUp(key), c.up) << int(c.key);
        EXPECT_EQ(z->getProgram(), 5 + c.step) << int(c.key);
    }
    ed->grabAllKeys = false;
    // F2 moves the randomisable parameter ("WBL_Set_All").
    const float before = z->getParameter(23);
    VstKeyCode f2;
    f2.virt = 41;
    bool moved = false;
    for (int i = 0; i < 20 && !moved; ++i) {
        ed->onKeyDown(f2);
        moved = z->getParameter(23) != before;
    }
    EXPECT_TRUE(moved);
}

TEST_F(EditorObject, HelpOpensThePageThenTheFolderAsOneArgument)
{
    withoutPictures();
    macos::setPrintOpenRequests(false);
    const size_t start = macos::openRequests().size();
    // Quotes and shell characters reach the opener as they stand.
    const std::string root = temp.path() + "/it's; $(x)";
    ASSERT_EQ(setkeyvalue("installpath", root.c_str()), 1);
    ed->openHelp();
    ASSERT_TRUE(ed->open(&window));
    ed->close();
    ed->openHelp();
    const std::vector<macos::OpenRequest> asked = macos::openRequests();
    ASSERT_EQ(asked.size(), start + 2);
    EXPECT_EQ(asked[start].target, root + "/Manual/Manual.htm");
    EXPECT_EQ(asked[start + 1].target, root + "/Manual/");
}

// With a display the opener program is started: the manual link, the web link and help
// each hand it their target as its one argument, whatever blanks, quotes and shell
// characters the installation path holds.
TEST_F(EditorObject, LinksAndHelpGiveTheOpenerOneArgument)
{
    withoutPictures();
    const char* display = std::getenv("DISPLAY");
    const std::string oldDisplay = display ? display : "";
    setenv("DISPLAY", ":0", 1);
    // Each start appends its argument count and its arguments, each ended by a zero byte.
    const std::string log = temp.file("opened");
    const std::string opener = temp.file("opener");
    testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> \"$OPENED_LOG\"\n");
    chmod(opener.c_str(), 0755);
    setenv("OPENED_LOG", log.c_str(), 1);
    macos::setOpenProgram(opener);

    const std::string marker = temp.file("shell ran");
    const std::string install = temp.path() + "/Program Files/it's \"VYR2\"; touch '" + marker + "' $(touch x)";
    ASSERT_EQ(setkeyvalue("installpath", install.c_str()), 1);
    ed->openHelp();
    ASSERT_TRUE(ed->open(&window));
    ed->openAbout();
    click(480, 77);   // manual link 420, on release
    click(350, 280);  // web link 422, on press
    ed->openHelp();
    ed->close();

    if (display)
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    unsetenv("OPENED_LOG");
    macos::setOpenProgram("");
    macos::clearOpenRequests();

    std::vector<std::string> words;
    std::string word;
    for (unsigned char c : testsupport::readFile(log)) {
        if (c) {
            word += char(c);
        } else {
            words.push_back(word);
            word.clear();
        }
    }
    const std::string manual = install + "/Manual/";
    EXPECT_EQ(words, (std::vector<std::string>{"1", manual + "Manual.htm", "1", manual, "1", kQLWebSiteAddress, "1",
                                               manual}));
    struct stat st;
    EXPECT_NE(stat(marker.c_str(), &st), 0) << "a shell ran part of the path";
}

TEST_F(EditorObject, ConditionFollowsTheObservedInteger)
{
    std::atomic<int> target{-1};
    QLIntEqualCondition condition(&target, 12);
    EXPECT_FALSE(condition.isTrue());
    target = 12;
    EXPECT_TRUE(condition.isTrue());
    EXPECT_TRUE(QLCondition().isTrue());
}

TEST_F(EditorObject, BitmapTableIsSharedAndCountsOpenWindows)
{
    EXPECT_EQ(QLBitmapFactory::references, 0);
    EXPECT_EQ(ed->getBmp(1000), nullptr);
    ed->close();  // never opened: releases nothing
    EXPECT_EQ(QLBitmapFactory::references, 0);

    std::unique_ptr<QLZarOvodiv> other(new QLZarOvodiv(hostCallback, false));
    QLZarOvodivEditor* ed2 = other->pluginEditor;
    ASSERT_TRUE(ed->open(&window));
    ASSERT_TRUE(ed->open(&window));  // a second open changes nothing
    EXPECT_EQ(QLBitmapFactory::references, 1);
    CBitmap* background = ed->getBmp(1000);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getWidth(), 560);
    EXPECT_EQ(ed->getBmp(999), nullptr);
    EXPECT_EQ(ed->getBmp(1152), nullptr);
    EXPECT_EQ(ed->getBmp(1066), nullptr);
    ASSERT_NE(ed->getBmp(1151), nullptr);
    EXPECT_EQ(ed->getBmp(1151)->getWidth(), 24);

    ASSERT_TRUE(ed2->open(&window));
    EXPECT_EQ(QLBitmapFactory::references, 2);
    EXPECT_EQ(ed2->getBmp(1000), background);
    ed->close();
    ed->close();  // closing a closed editor gives nothing back
    EXPECT_EQ(QLBitmapFactory::references, 1);
    EXPECT_EQ(ed2->getBmp(1000), background);
    ed2->idle();
    ed2->close();
    EXPECT_EQ(QLBitmapFactory::references, 0);
    EXPECT_EQ(ed->getBmp(1000), nullptr);
}

TEST_F(EditorObject, HundredOpenCloseCyclesOfTwoInstances)
{
    // The second instance keeps its window open for 50 cycles at a time, so that the table
    // is loaded and freed twice while the first one opens and closes in every cycle. Every
    // cycle opens each of the 31 pop-ups through each of its owners; what a cycle leaves
    // behind the sanitized build's leak check reports at the end.
    withoutPictures();
    std::unique_ptr<QLZarOvodiv> other(new QLZarOvodiv(hostCallback, false));
    QLZarOvodivEditor* ed2 = other->pluginEditor;
    for (int i = 0; i < 100; ++i) {
        if (i % 50 == 0)
            ed2->open(&window);
        ed->open(&window);
        ed->idle();
        ASSERT_EQ(openEveryPopup().size(), 31u) << i;
        if (i % 2)
            ed->openAbout();  // a shown layer is taken out of the frame when it closes
        ed->close();
        ASSERT_EQ(ed->aboutLayer, nullptr);
        ed2->idle();
        if (i % 50 == 49) {
            ed2->close();
            ASSERT_EQ(QLBitmapFactory::references, 0) << i;
            ASSERT_EQ(ed2->getBmp(1000), nullptr);
        } else {
            ASSERT_EQ(QLBitmapFactory::references, 1) << i;
        }
    }
}

TEST_F(EditorObject, EditorDestroyedWhileOpenIsClosedFirst)
{
    withoutPictures();
    ASSERT_TRUE(ed->open(&window));
    ed->openAbout();
    z.reset();
    EXPECT_EQ(QLBitmapFactory::references, 0);
}

TEST_F(EditorObject, MissingOrEmptyResourcesGiveEmptyBitmaps)
{
    for (const std::string& folder : {temp.path() + "/none", temp.path()}) {
        setenv("VYR2_RESOURCES", folder.c_str(), 1);
        ASSERT_TRUE(ed->open(&window));
        ASSERT_NE(ed->getBmp(1000), nullptr);
        EXPECT_EQ(ed->getBmp(1000)->getWidth(), 0);
        ed->idle();
        click(300, 200);
        click(330, 100);  // the filter menu opens over empty pictures
        click(10, 10);
        ed->draw(nullptr);
        ed->close();
    }
}

TEST_F(EditorObject, PicturesLargerThanTheirPlaceOrNoRegularFilesAreRefusedWithAMessage)
{
    // Our own artwork loads whole and without a word.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ed->open(&window));
    for (int id = QLBitmapFactory::kFirstId; id <= QLBitmapFactory::kLastId; ++id) {
        if (id != 1066) {
            EXPECT_TRUE(ed->getBmp(id)->isLoaded()) << id;
        }
    }
    ed->close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A background one pixel wider than the window, and a fifo under a picture's name (it
    // has no writer: reading it would wait for ever).
    const std::string folder = temp.file("art");
    testsupport::makeDirs(folder);
    std::vector<uint32_t> px(size_t(561) * 560, 0xff000000u);
    ASSERT_TRUE(writePNGImage(folder + "/background.bmp", px.data(), 561, 560, 561, false));
    ASSERT_TRUE(writePNGImage(folder + "/About BTN Settings.png", px.data(), 15, 48, 15, false));
    ASSERT_EQ(mkfifo((folder + "/About BG.png").c_str(), 0600), 0);
    setenv("VYR2_RESOURCES", folder.c_str(), 1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ed->open(&window));
    EXPECT_FALSE(ed->getBmp(1000)->isLoaded());
    EXPECT_FALSE(ed->getBmp(1001)->isLoaded());
    EXPECT_TRUE(ed->getBmp(1002)->isLoaded());
    ed->draw(nullptr);
    ed->close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"background.bmp\" in " + folder + " was not loaded: 561 x 560 pixels, larger than the "
                       "560 x 560"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("\"About BG.png\" in " + folder + " was not loaded: not a regular file"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("About BTN Settings"), std::string::npos) << err;
}

TEST_F(EditorObject, UpdateOnlyRaisesARequest)
{
    withoutPictures();
    ed->update();  // closed: nothing to refresh, and opening forgets it
    ASSERT_TRUE(ed->open(&window));
    EXPECT_FALSE(frame()->refreshAll);
    ed->update();
    EXPECT_FALSE(frame()->refreshAll);  // handed to the frame by the next idle pass
    ed->close();
}

// The file names of ids 1001..1151 follow `sort -f` of the names.
TEST(EditorBitmapNames, IdsFollowTheCaseInsensitiveOrderOfTheNames)
{
    testsupport::TempDir temp(false);
    const std::string list = temp.file("names.txt");
    std::vector<std::string> names;
    FILE* f = std::fopen(list.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (int id = 1001; id <= 1151; ++id)
        if (const char* name = QLBitmapFactory::fileName(id)) {
            names.push_back(name);
            std::fprintf(f, "%s\n", name);
        }
    std::fclose(f);
    ASSERT_EQ(names.size(), 150u);
    EXPECT_EQ(std::string(QLBitmapFactory::fileName(1000)), "background.bmp");
    EXPECT_EQ(QLBitmapFactory::fileName(1066), nullptr);
    FILE* p = popen(("LC_ALL=C sort -f '" + list + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> sorted;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        std::string s = line;
        s.pop_back();
        sorted.push_back(s);
    }
    pclose(p);
    EXPECT_EQ(sorted, names);
}

}  // namespace
