#pragma once
// QLSliceSamplerView: the editor of a slice sampler: the zoom strip above the slice view,
// and, for a click outside both, the open dialog that loads a sample into the sampler.
// UI thread; the sampler is the owner's, the two views are the container's.
#include "QLLib/gui/QLViewContainer.h"

class QLAudioSliceView;
class QLSliceSampler;

class QLSliceSamplerView : public QLViewContainer, public CControlListener {
public:
    QLSliceSamplerView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, QLSliceSampler* sampler);
    ~QLSliceSamplerView() override;

    void draw(CDrawContext* context) override;
    void setVisible(bool visible) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void valueChanged(CControl* control) override;

    QLSliceSampler* sampler;
    QLAudioSliceView* sliceView = nullptr;
};
