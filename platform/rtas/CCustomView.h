#pragma once
// A plug-in view that draws itself: the host asks it to draw a rectangle of its area, or
// everything when the rectangle is null. UI thread only.
#include "platform/rtas/CPlugInView.h"

class CCustomView : public CPlugInView {
public:
    virtual void Draw(Rect*) {}
};
