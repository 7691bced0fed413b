/*
 * Supplies an editor's neutral defaults: it has no rectangle, draws nothing and takes no keys.
 */
#include "platform/vst/AEffEditor.h"

AEffEditor::AEffEditor(AudioEffect* effect) : effect(effect), systemWindow(nullptr) {}

AEffEditor::~AEffEditor() = default;

bool AEffEditor::getRect(ERect** rect)
{
    if (rect) *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* ptr)
{
    // The window is kept although the answer is false, so isOpen turns true whatever the caller is
    // told.
    systemWindow = ptr;
    return false;
}

void AEffEditor::close() { systemWindow = nullptr; }

void AEffEditor::draw(ERect*) {}

VstInt32 AEffEditor::mouse(VstInt32, VstInt32) { return 0; }

VstInt32 AEffEditor::key(VstInt32) { return 0; }

bool AEffEditor::onKeyDown(VstKeyCode&) { return false; }

bool AEffEditor::onKeyUp(VstKeyCode&) { return false; }

bool AEffEditor::onWheel(float) { return false; }

bool AEffEditor::setKnobMode(VstInt32) { return false; }
