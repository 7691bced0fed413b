/*
 * Hands the effect to the kit editor and remembers it.
 */
#include "QLLib/gui/QLEditorBase.h"

QLEditorBase::QLEditorBase(AudioEffect* effect) : AEffGUIEditor(effect), plugin(effect) {}

QLEditorBase::~QLEditorBase() = default;
