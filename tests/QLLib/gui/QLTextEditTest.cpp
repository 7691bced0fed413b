// Text and tempo fields: typing with the key-grab flag raised and lowered, and the
// tempo written into the time base against python's float32.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/gui/QLTextEdit.h"
#include "tests/QLLib/gui/ControlTestKit.h"

namespace {

using controltest::Fixture;

class TextField : public Fixture {
protected:
    // Types as a user does: every key goes to the frame, which hands it to the field
    // that edits (each key is taken).
    void type(const std::string& text, bool clear = true)
    {
        // Empties the field one key at a time. Backspace must be reported as taken even when no
        // text is left, since 40 presses exceed the length of the texts used here.
        for (int i = 0; clear && i < 40; ++i)
            EXPECT_EQ(frame->injectKeyDown(0, VKEY_BACK), 1);
        for (char c : text)
            EXPECT_EQ(frame->injectKeyDown((unsigned char)c), 1) << c;
        // Return ends the edit and hands over the text. Until then the listener hears nothing, so
        // a whole entry counts as one change.
        EXPECT_EQ(frame->injectKeyDown(0, VKEY_RETURN), 1);
    }
};

TEST_F(TextField, ClickRaisesTheKeyGrabAndLooseFocusLowersIt)
{
    auto* field = new QLTextEdit(CRect(100, 100, 200, 120), &listener, 12, frame, nullptr, 0);
    frame->addView(field);
    field->setVisible(false);
    // A hidden field must neither take the click nor raise the flag, or the editor would swallow
    // keys for a field nobody can see.
    EXPECT_EQ(down(150, 110), kMouseEventNotHandled);
    EXPECT_FALSE(editor->grabAllKeys);
    field->setVisible(true);
    CPoint outside(250, 110);
    EXPECT_EQ(field->onMouseDown(outside, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(down(150, 110), kMouseEventHandled);
    EXPECT_TRUE(editor->grabAllKeys);
    // This is the text the field holds before one has been set; the click starts editing on it,
    // which is why type() clears first.
    EXPECT_STREQ(field->textEdit.getText(), "invalid");
    EXPECT_TRUE(field->textEdit.isEditing());
    type("Deep Bass");
    ASSERT_EQ(listener.count(), 1u);
    // The listener is called with the inner text control and not with the field around it, so a
    // handler has to compare against textEdit.
    EXPECT_EQ(listener.controls[0], &field->textEdit);
    EXPECT_STREQ(field->textEdit.getText(), "Deep Bass");
    EXPECT_TRUE(editor->grabAllKeys);  // until the field loses the focus
    EXPECT_EQ(frame->injectKeyDown('x'), -1);  // an ended edit takes no more keys
    EXPECT_STREQ(field->textEdit.getText(), "Deep Bass");
    field->looseFocus(static_cast<CDrawContext*>(nullptr));
    EXPECT_FALSE(editor->grabAllKeys);
    // Taking the focus raises the flag without a click, so the two focus calls form the pair that
    // has to stay balanced.
    field->takeFocus(static_cast<CDrawContext*>(nullptr));
    EXPECT_TRUE(editor->grabAllKeys);
    field->looseFocus(static_cast<CDrawContext*>(nullptr));

    // The overload decides the format: an int is written plainly, a float with nine decimals.
    field->setText(7);
    EXPECT_STREQ(field->textEdit.getText(), "7");
    field->setText(0.5f);
    EXPECT_STREQ(field->textEdit.getText(), "0.500000000");
    frame->removeView(field, false);
    field->forget();  // counts down but never deletes: the owner does
    delete field;
}

TEST_F(TextField, TypedTemposAgainstFloat32)
{
    testsupport::TempDir tmp;
    QLSystemInfo timeBase(16, nullptr, nullptr);
    timeBase.setSampleRate(44100.0f);
    auto* bpm = new QLBPMControl(timeBase, CRect(10, 10, 60, 30), 5, frame, nullptr);
    EXPECT_EQ(down(20, 20), kMouseEventNotHandled);
    // The list covers both limits and bad input: 30 is raised to 45, 499.99 is accepted and 500
    // refused, "abc" reads as 0 and so becomes 45, and 1e40 overflows a float to infinity and is
    // refused. The last entry must stay 45 because the check after the loop reads the tempo it
    // leaves.
    const char* typed[] = {"120.5", "30", "500", "1000", "abc", "499.99", "nan", "inf", "-inf", "1e40", "97.25",
                           "45"};
    std::ostringstream lines;
    for (const char* t : typed) {
        // These start values reveal a refused entry, which must leave both as they are. No
        // accepted tempo can give 1 sample per beat: at 44100 Hz even 499.99 gives about 5292.
        timeBase.bpm = 100.0;
        timeBase.samplesPerBeat = 1.0f;
        bpm->takeFocus(static_cast<CDrawContext*>(nullptr));
        // Unlike the text field, the tempo field does not raise the flag when it takes the focus.
        EXPECT_FALSE(editor->grabAllKeys);
        type(t);
        char fields[256];
        // %a writes floating-point values without loss, so the script can compare for equality.
        // The order of the columns must match the script's want list.
        std::snprintf(fields, sizeof fields, "%s %a %a %a %a %a %a %a\n", t, timeBase.bpm,
                      (double)timeBase.samplesPerBeat, (double)timeBase.controlTicksPerBeat,
                      (double)timeBase.controlTicksPerMs, (double)timeBase.samplesPerMs,
                      (double)timeBase.sampleRatePerTwoPi, (double)timeBase.invKiloSampleRate);
        lines << fields;
    }
    EXPECT_EQ(timeBase.bpm, 45.0);
    std::string out = tmp.file("tempos.txt");
    testsupport::writeFile(out, lines.str());
    char sr[64], period[64];
    std::snprintf(sr, sizeof sr, "%a", (double)timeBase.sampleRate);
    std::snprintf(period, sizeof period, "%a", (double)timeBase.controlPeriod);
    // The script repeats the arithmetic with a float32 rounding at each step the fields go
    // through; for 120.5 the beat is 44100 / (120.5 / 60), about 21958.5 samples. For refused
    // entries it compares the first two columns, as the others are not reset between entries.
    EXPECT_PYTHON_CHECK(R"(
import sys, numpy as np
f32 = np.float32
sr, period = f32(float.fromhex(sys.argv[2])), f32(float.fromhex(sys.argv[3]))
errors = []
for line in open(sys.argv[1]):
    parts = line.split()
    text, got = parts[0], [float.fromhex(p) for p in parts[1:]]
    try:
        t = f32(float(text))
    except ValueError:
        t = f32(0)
    if not np.isfinite(t) or t >= f32(500):
        want = [100.0, 1.0]
        got = got[:2]
    else:
        if t < f32(45): t = f32(45)
        spb = f32(float(sr) / (float(t) * (1.0 / 60.0)))
        want = [float(t), spb, f32(spb / period), f32(f32(sr / period) * f32(0.001)), f32(sr * f32(0.001)),
                f32(sr / f32(6.283185307)), f32(f32(1) / f32(sr * f32(0.0009765625)))]
        want = [float(w) for w in want]
    if got != want:
        errors.append((text, got, want))
finish(errors)
)",
                        out, sr, period);

    // The tempo is changed behind the control's back. update() must notice it and mark the control
    // dirty; draw() then shows it, remembers it in lastShownTempo and clears the mark.
    timeBase.bpm = 120.5;
    bpm->update(nullptr);
    EXPECT_TRUE(bpm->isDirty());
    std::vector<CDrawContext::DrawnText> drawn;
    CDrawContext::setTextRecorder(&drawn);
    bpm->draw(screen());
    // The recorder is static and points at the local vector, so it has to be taken out before the
    // vector goes away.
    CDrawContext::setTextRecorder(nullptr);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "120.50");
    EXPECT_EQ(bpm->lastShownTempo, 120.5);
    EXPECT_FALSE(bpm->isDirty());
    delete bpm;
}

}  // namespace
