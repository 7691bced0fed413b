#pragma once
// The whole GUI kit in one include.
#include "platform/vstgui/AEffGUIEditor.h"
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CColor.h"
#include "platform/vstgui/CControl.h"
#include "platform/vstgui/CDragContainer.h"
#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/CFontDesc.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/CRect.h"
#include "platform/vstgui/CTextEdit.h"
#include "platform/vstgui/CView.h"
#include "platform/vstgui/CViewContainer.h"
