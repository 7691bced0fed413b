// The file selector answers from pushed paths; an empty queue is Cancel.
#include <gtest/gtest.h>

#include "platform/vstgui/CNewFileSelector.h"

namespace {

struct Delegate : CBaseObject {
    int ends = 0;
    CMessageResult notify(CBaseObject*, CMessageId message) override
    {
        // Other messages are answered too but not counted, so ends is the number of finished
        // selections.
        if (message == CNewFileSelector::kSelectEndMessage)
            ++ends;
        return kMessageNotified;
    }
};

TEST(FileSelector, ReturnsPushedPathsThenCancels)
{
    // The queue is static and outlasts a test, so leftovers of another one must go first.
    CNewFileSelector::clearAnswers();
    // Answers are used up in the order pushed: this path by run(), the Cancel by the first
    // runModal().
    CNewFileSelector::pushAnswer("/tmp/a.vyr");
    CNewFileSelector::pushCancel();

    Delegate delegate;
    CNewFileSelector* sel = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectSaveFile);
    ASSERT_NE(sel, nullptr);
    sel->setTitle("Save File");
    sel->setDefaultSaveName("new file");
    sel->addFileExtension(CFileExtension("Preset file", "vyr"));
    EXPECT_TRUE(sel->run(&delegate));
    // The delegate has already been told once when run() returns.
    EXPECT_EQ(delegate.ends, 1);
    ASSERT_EQ(sel->getNumSelectedFiles(), 1);
    EXPECT_STREQ(sel->getSelectedFile(0), "/tmp/a.vyr");
    EXPECT_EQ(sel->getSelectedFile(1), nullptr);

    const auto& shown = CNewFileSelector::lastShown();
    EXPECT_EQ(shown.style, CNewFileSelector::kSelectSaveFile);
    EXPECT_EQ(shown.title, "Save File");
    EXPECT_EQ(shown.defaultSaveName, "new file");
    ASSERT_EQ(shown.extensions.size(), 1u);
    EXPECT_STREQ(shown.extensions[0].getExtension(), "vyr");

    EXPECT_FALSE(sel->runModal());  // the pushed Cancel
    // A cancelled run also drops the path chosen in the run before.
    EXPECT_EQ(sel->getNumSelectedFiles(), 0);
    EXPECT_FALSE(sel->runModal());  // nothing queued: Cancel
    sel->forget();

    // Affects one creation only: the next call gives null, the one after it works again.
    CNewFileSelector::failNextCreate();
    EXPECT_EQ(CNewFileSelector::create(nullptr, CNewFileSelector::kSelectFile), nullptr);
    CNewFileSelector* again = CNewFileSelector::create(nullptr, CNewFileSelector::kSelectDirectory);
    ASSERT_NE(again, nullptr);
    again->forget();
}

}  // namespace
