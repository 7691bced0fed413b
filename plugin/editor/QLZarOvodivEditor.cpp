#include "plugin/editor/QLZarOvodivEditor.h"

QLZarOvodivEditor::QLZarOvodivEditor(AudioEffect* effectIn, bool startTimer)
    : AEffEditor(effectIn), timer(this, kTimerIntervalMs)
{
    if (startTimer)
        timer.start();
}

QLZarOvodivEditor::~QLZarOvodivEditor() { timer.stop(); }

void QLZarOvodivEditor::openAbout()
{
    // The about layer is built with the window; without it there is nothing to show.
    if (!aboutLayer)
        return;
}

void QLZarOvodivEditor::openHelp() {}

void QLZarOvodivEditor::update()
{
    if (!isOpen() || !frame)
        return;
}
