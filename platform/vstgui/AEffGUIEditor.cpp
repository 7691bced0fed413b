#include "platform/vstgui/AEffGUIEditor.h"

#include "platform/vst/AudioEffectX.h"

long AEffGUIEditor::knobMode = 0;

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** r)
{
    if (r)
        *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr)
{
    AEffEditor::open(ptr);
    return true;
}

void AEffGUIEditor::close()
{
    frame = nullptr;
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    if (inIdleStuff || !frame)
        return;
    inIdleStuff = true;
    frame->idle();
    inIdleStuff = false;
}

void AEffGUIEditor::draw(ERect* r)
{
    if (!frame)
        return;
    if (r)
        frame->invalidRect(CRect(r->left, r->top, r->right, r->bottom));
    else
        frame->invalid();
    idle();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) { return frame && frame->onKeyDown(keyCode) != -1; }

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) { return frame && frame->onKeyUp(keyCode) != -1; }

bool AEffGUIEditor::onWheel(float distance)
{
    if (!frame)
        return false;
    CPoint where;
    frame->getCurrentMouseLocation(where);
    return frame->onWheel(where, distance, 0);
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    knobMode = mode;
    return true;
}

void AEffGUIEditor::setParameter(VstInt32 index, float value)
{
    (void)index;
    (void)value;
}

void AEffGUIEditor::beginEdit(long index)
{
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect))
        fx->beginEdit(static_cast<VstInt32>(index));
}

void AEffGUIEditor::endEdit(long index)
{
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect))
        fx->endEdit(static_cast<VstInt32>(index));
}

void AEffGUIEditor::doIdleStuff() { idle(); }
