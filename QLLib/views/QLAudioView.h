#pragma once
// QLAudioView: a waveform display of one sample (raw float samples, a 16-bit
// QLSampleData with its loop, or the grain sampler's QLSamplerPlusData), one peak per
// pixel column with zoom and scroll through its own scroll bars, a play marker and the
// loop region. A click or a drop loads a file into the attached data; with loop editing,
// Command- and Alt-clicks move the loop points to zero crossings. UI thread; the data,
// the menu and the displays are the owner's.
#include <string>
#include <vector>

#include "QLLib/gui/QLControl.h"

class QLDisplay;
class QLOptionMenu;
class QLSampleData;
class QLSamplerPlusData;
class QLScrollbarX;
class QLScrollbarY;
class QLScrollXY;

class QLAudioView : public QLControl, private CControlListener {
public:
    static constexpr int kSampleMenuTag = 3;

    QLAudioView(CRect rect, CControlListener* listener, int tag, QLFrame* frame, bool noScrollbars);
    ~QLAudioView() override;

    void draw(CDrawContext* context) override;
    void setVisible(bool visible) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect rect) override;
    void setMouseOverControl(QLControl* display) override;
    void valueChanged(CControl* control) override;

    void setData(float* data, int frameCount, float* position, int* offset);
    void setData(QLSamplerPlusData* data);
    void setData(QLSampleData* data);
    void turnOffYScrollbar();
    void drawEmpty(CDrawContext* context);
    void drawSampleData(CDrawContext* context);
    void drawSamplerPlus(CDrawContext* context);

    QLControl* mouseHolder = nullptr;
    QLScrollbarX* scrollBarX = nullptr;
    QLScrollbarY* scrollBarY = nullptr;
    QLScrollXY* scrollCorner = nullptr;
    QLControl* extraChild = nullptr;
    QLSampleData* sampleData = nullptr;
    QLSamplerPlusData* samplerData = nullptr;
    int32_t shownStart = 0;
    int32_t shownLength = 0;
    std::string shownName;
    CControlListener* loopListener = nullptr;
    QLOptionMenu* sampleMenu = nullptr;
    QLDisplay* infoDisplay = nullptr;
    CRect displayRect;
    CColor markerColor = {0, 255, 0, 255};
    CColor waveColor = {255, 255, 0, 255};
    CColor loopColor = {255, 255, 100, 0};
    float* playPosition;
    float* rawData = nullptr;
    int* sampleOffset;
    std::vector<float> columnPeaks;
    float shownPosition = 0.0f;
    float zoomY = 0.0f;
    float zoomX = 0.0f;
    float scrollY = 0.5f;
    float scrollX = 0.0f;
    int32_t frames = 0;
    int32_t infoHideCountdown = -1;
    int32_t infoShowCountdown = -1;
    bool noScrollbars;
    bool infoDisabled = false;
    bool loopEditEnabled = false;
    bool columnsDirty = true;

private:
    QLControl* child(int i) const;
    void insetDisplay(const CRect& r);
    void fitColumns();
    void redraw(CDrawContext* context);
    // Shows the open dialog in the stored audio folder; the chosen path, or empty.
    std::string chooseAudioFile();
    void loadSampleFromDialog();
    void reportGrainLoad();
    // startAtColumn: the path starts at the first column's frame (the grain view), else at frame 0.
    template <class Sample>
    void drawWave(CDrawContext* context, int count, Sample sampleAt, bool loop, bool startAtColumn);
};
