// Links and path fields: targets reach a recording opener as one argument, the
// manual's default target, the folder field with its dialog and preference, and the
// path field's shortening.
#include <sys/stat.h>

#include <cstdlib>

#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLLinks.h"
#include "QLLib/gui/QLPictureFont.h"
#include "platform/macos/LSOpen.h"
#include "platform/vstgui/CNewFileSelector.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

// The opener's settings and the DISPLAY variable belong to the whole process, so each test starts
// with an empty request log and puts them back afterwards.
class Links : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        const char* d = std::getenv("DISPLAY");
        hadDisplay = d != nullptr;
        // The value is copied because the pointer from getenv may stop being valid once a test
        // calls setenv or unsetenv.
        if (d)
            oldDisplay = d;
        macos::clearOpenRequests();
        macos::setPrintOpenRequests(false);
    }
    void TearDown() override
    {
        // A variable that was not set before is removed, not set to an empty text, since the two
        // are different states to a program that looks for it.
        if (hadDisplay)
            setenv("DISPLAY", oldDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
        macos::setOpenProgram("");
        macos::setPrintOpenRequests(true);
        macos::clearOpenRequests();
        Fixture::TearDown();
    }
    bool hadDisplay = false;
    std::string oldDisplay;
};

TEST_F(Links, TargetsReachTheOpenerAsOneArgument)
{
    testsupport::TempDir tmp;
    std::string log = tmp.file("args.txt");
    std::string script = tmp.file("opener.sh");
    testsupport::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + log + "'\n");
    // The script is started as a program of its own, which needs the execute permission.
    chmod(script.c_str(), 0755);
    // A display has to be named for the opener to be launched at all; the last part of the test
    // removes it and finds the request recorded with launched false.
    setenv("DISPLAY", ":0", 1);
    unsetenv("WAYLAND_DISPLAY");
    macos::setOpenProgram(script);

    // Spaces, both kinds of quotes, a semicolon and a command substitution are characters a shell
    // would act on.
    const std::string target = tmp.file("My Manual/it's \"here\"; rm -rf x $(id).htm");
    auto* local = add(new QLLocalLink(CRect(10, 10, 50, 30), nullptr, 0, frame, target.c_str(), false));
    EXPECT_EQ(down(20, 20), kMouseEventHandled);
    EXPECT_EQ(local->pressed, 1);
    // A local link opens on release inside its rectangle, and pressed holds the state in between.
    // The web link below opens on the press and wants no release.
    EXPECT_EQ(up(20, 20), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    auto bytes = testsupport::readFile(log);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1\n" + target + "\n");

    auto* web = add(new QLWebLink(CRect(100, 10, 150, 30), nullptr, 0, frame, "https://example.org/a b?c='d'&e"));
    EXPECT_EQ(down(110, 20), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    bytes = testsupport::readFile(log);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1\nhttps://example.org/a b?c='d'&e\n");

    // Without a display the request is only recorded.
    unsetenv("DISPLAY");
    // Clearing the earlier requests lets the empty list below show that a release outside opened
    // nothing.
    macos::clearOpenRequests();
    down(20, 20);
    up(300, 300);  // released outside: nothing opens
    EXPECT_TRUE(macos::openRequests().empty());
    EXPECT_EQ(local->pressed, 0);
    down(20, 20);
    up(20, 20);
    auto requests = macos::openRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, target);
    EXPECT_FALSE(requests[0].launched);
    (void)web;
}

// A link made without a target builds one from the application name, so the name has to be set
// before the links are constructed. The last argument chooses between the manual's folder and the
// page inside it.
TEST_F(Links, DefaultTargets)
{
    QLLIB::setApplicationName("VYR2");
    QLLocalLink folder(CRect(0, 0, 1, 1), nullptr, 0, frame, nullptr, true);
    EXPECT_STREQ(folder.target, "file:///Applications/Quarnelight/VYR2/Manual/");
    QLLocalLink manual(CRect(0, 0, 1, 1), nullptr, 0, frame, "", false);
    EXPECT_STREQ(manual.target, "file:///Applications/Quarnelight/VYR2/Manual/Manual.htm");
    QLWebLink site(CRect(0, 0, 1, 1), nullptr, 0, frame, "");
    EXPECT_STREQ(site.target, kQLWebSiteAddress);
    site.setType(kWeblinkNewsletter);
    EXPECT_STREQ(site.target, kQLNewsletterAddress);
    // Choosing the site type after the newsletter type leaves the target as it was; setType does
    // not bring the site address back.
    site.setType(kWeblinkSite);
    EXPECT_STREQ(site.target, kQLNewsletterAddress);
}

// One preference key is followed from the dialog to the field, the stored value and a second
// control that reads it when constructed.
TEST_F(Links, FolderFieldStoresTheChosenFolder)
{
    testsupport::TempDir tmp;
    QLLIB::setApplicationName("VYR2-links-test");
    auto* field = add(new QLFolderSelector(CRect(10, 100, 200, 120), &listener, 0, frame, (char*)"presetpath0"));
    EXPECT_STREQ(field->prefValue, "not set");
    // No answer has been queued for the file dialog, so it ends as cancelled: the field keeps its
    // text and the listener hears nothing.
    EXPECT_EQ(down(20, 110), kMouseDownEventHandledButDontNeedMovedOrUpEvents);  // cancelled
    EXPECT_EQ(listener.count(), 0u);
    std::string chosen = tmp.file("chosen folder");
    testsupport::makeDirs(chosen);
    // The queued answer stands for the user's choice and must be in place before the press that
    // opens the dialog.
    CNewFileSelector::pushAnswer(chosen);
    down(20, 110);
    EXPECT_EQ(listener.count(), 1u);
    EXPECT_EQ(std::string(field->prefValue), chosen);
    char stored[512] = "";
    ASSERT_EQ(getkeyvalue("presetpath0", stored), 1);
    EXPECT_EQ(std::string(stored), chosen);
    QLRegPathVisualizer shown(CRect(0, 0, 60, 10), nullptr, 0, frame, (char*)"presetpath0");
    EXPECT_EQ(std::string(shown.prefValue), chosen);
    EXPECT_EQ(down(500, 500), kMouseEventNotHandled);
    char longKey[] = "a-key-of-more-than-thirty-one-characters";
    QLRegPathVisualizer cut(CRect(0, 0, 60, 10), nullptr, 0, frame, longKey);
    // The key is cut to its first 31 characters, so two long keys that differ only after that
    // point would name the same preference.
    EXPECT_EQ(std::string(cut.prefKey), std::string(longKey, 31));
}

// The path has 23 characters, 230 pixels at 10 each, in a field 100 wide. Whole folders are
// dropped from the front, and the ten characters of the shortened text fill the 100 pixels
// exactly.
TEST_F(Links, PathFieldKeepsTheEndVisible)
{
    testsupport::TempDir tmp;
    QLLIB::setApplicationName("VYR2-links-test2");
    // The preference is written first because the control takes its text from it during
    // construction.
    setkeyvalue("path", "/Users/me/Music/Presets");
    QLRegPathVisualizer shown(CRect(0, 0, 100, 10), nullptr, 0, frame, (char*)"path");
    QLPictureFont font;
    font.bitmap = controltest::solidBitmap(10, 950, 0xFFFFFFFFu);
    shown.pictureFont = &font;  // all glyphs 10 wide: 100 pixels hold 9 characters after the dots
    EXPECT_EQ(cutStringReverseFolder(shown.prefValue, &font, shown.getViewSize()), "../Presets");
    shown.draw(screen());
    font.bitmap->forget();
}

}  // namespace
