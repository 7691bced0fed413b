#pragma once
// The kit's effect group for plug-ins whose processes log in to MIDI (CEffectProcessMIDI).
// It adds nothing a plug-in calls; the processes find the group's MIDI conditions through
// gProcessGroup.
#include "platform/rtas/CEffectGroup.h"

class CEffectGroupMIDI : public CEffectGroup {};
