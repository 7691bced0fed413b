/*
 * Lays out the preset browser and connects its panels: a result list on the left, a description
 * screen or program list at the upper right, and a tag cloud or smart list below. Children report
 * to valueChanged(), which picks the action by control tag, so the tag numbers in the constructor
 * and in that switch must match. Selections live as flags in the shared storage, and the panels
 * are filtered again after those flags change. update() runs the drag label by polling the lists.
 * The program list in the storage can be loaded, saved or filled from the sorted presets.
 */
#include "QLLib/browser/QLPresetBrowserView.h"

#include <cstring>
#include <string>

#include "QLLib/browser/QLBrowserShared.h"
#include "QLLib/browser/QLPresetDescriptionScreen.h"
#include "QLLib/browser/QLPresetResultList.h"
#include "QLLib/browser/QLPresetTagCloud.h"
#include "QLLib/browser/QLPrgChangeList.h"
#include "QLLib/browser/QLSmartListView.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/foundation/QLStreamChunk.h"
#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLScrollbar.h"
#include "QLLib/presets/QLFileChooser.h"
#include "QLLib/presets/QLPresetStorage.h"
#include "platform/vst/AudioEffectX.h"

namespace {

// "contentpath", a slash, the folder, a slash and "Default".
std::string programListStart(const char* folder)
{
    char content[512] = {0};
    getkeyvalue("contentpath", content);
    std::string path = content;
    // The slash is added only when needed: both "/data" and "/data/" lead to "/data/MIDI PRG
    // LIST/Default". Without a stored content path the result is a relative path.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + folder + "/Default";
}

}  // namespace

QLPresetBrowserView::QLPresetBrowserView(CRect size, CControlListener* listener, int tag, QLFrame* frame,
                                         QLPresetStorage* storage, bool buildChildren)
    : QLViewContainer(size, listener, tag, frame), storage(storage)
{
    // Without children only the container exists, which is why the handlers below test the panel
    // pointers before using them.
    if (!buildChildren)
        return;
    flags = kDrawFill;
    const int W = size.getWidth(), H = size.getHeight();
    // The top 20 pixels hold the buttons. At 800 x 620 this gives q = 200, M = 400 for the right
    // column, L = 600 for the result list and K = 300 for the lower right panel, which starts at K
    // + 10 = 310.
    const int q = W / 4, K = (H - 20) / 2, M = 2 * q, L = H - 20;

    resultList = new QLPresetResultList(CRect(0, 0, M - 20, L), this, 1, frame, storage, this);
    resultList->setResult(nullptr);
    resultList->doSetup();
    addControl(resultList, 0, 20);

    // The bar is built from the list's scrollPosition, so the list has to be created before it;
    // the same holds for the cloud and its bar.
    resultScrollbar = new QLScrollbarX(CRect(0, 0, 20, L), this, 2, frame, resultList->scrollPosition,
                                       resultList->scrollPosition);
    resultScrollbar->scrolledView = resultList;
    addControl(resultScrollbar, M - 20, 20);

    tagCloud = new QLPresetTagCloud(CRect(0, 0, M - 5, K), this, 14, frame, storage, this);
    tagCloud->doSetup();
    addControl(tagCloud, M, K + 10);
    tagCloud->initalSetup();
    tagCloud->applyFilter();

    auto* cloudBar = new QLScrollbarX(CRect(0, 0, 20, K), this, 15, frame, tagCloud->scrollPosition,
                                      tagCloud->scrollPosition);
    cloudBar->scrolledView = tagCloud;
    addControl(cloudBar, 4 * q - 20, K + 10);

    descriptionScreen = new QLPresetDescriptionScreen(CRect(0, 0, M - 5, K - 10), this, 0, frame, this, storage);
    descriptionScreen->doSetup();
    addControl(descriptionScreen, M, 20);

    // Placed at exactly the same position and size as the description screen, so the two cover
    // each other when both are visible.
    prgChangeList = new QLPrgChangeList(CRect(0, 0, M - 5, K - 10), this, 6, frame, storage, this);
    prgChangeList->doSetup();
    addControl(prgChangeList, M, 20);

    addControl(new QLButton(CRect(0, 0, 70, 15), this, 23, frame, const_cast<char*>("CLOSE"), false,
                            QLButton::kModeMomentary),
               M, 0);
    addControl(new QLButton(CRect(0, 0, 70, 15), this, 8, frame, const_cast<char*>("PrgList"), false,
                            QLButton::kModeStep),
               M + 80, 0);

    // The label that follows the mouse during a drag. update() finds it by tag 22 and replaces
    // this first text when it shows the label.
    dragDisplay = new QLDisplay(CRect(0, 0, 120, 20), this, 22, frame, nullptr, false);
    addControl(dragDisplay, 0, 0);
    dragDisplay->setVisible(false);
    dragDisplay->textColor = kGreenCColor;
    dragDisplay->setstr("hallo");

    // The smart lists take the tag cloud's place in their modes; hidden in the cloud's.
    smartList = new QLSmartListView(CRect(0, 0, M - 5, K), this, 13, frame, storage, this);
    smartList->setValue(-1.0f);
    addControl(smartList, M, K + 10);
    smartList->setVisible(false);
}

QLPresetBrowserView::~QLPresetBrowserView() = default;

void QLPresetBrowserView::update(CDrawContext* context)
{
    if (dragDisplay && storage) {
        // In both lists a negative number means that nothing is being dragged. If both report a
        // drag, the preset decides the label.
        const int preset = resultList ? resultList->draggedPreset : -1;
        const int slot = prgChangeList ? prgChangeList->draggedSlot : -1;
        // A drag out of the result list or within the program list shows what is dragged.
        dragActive = (preset >= 0 || slot >= 0) ? 1 : 0;
        CPoint where;
        if (dragActive) {
            // The text is set only when the label appears, so it stays the same for the whole
            // drag. Both indices are compared with their upper limits before they are used on the
            // arrays.
            if (!dragDisplay->isVisible()) {
                dragDisplay->setVisible(true);
                if (preset >= 0 && static_cast<unsigned>(preset) < storage->descriptionCount)
                    dragDisplay->setstr(storage->descriptions[preset].name.c_str());
                else if (preset < 0 && slot < QLPrgChangeList::kSlots)
                    dragDisplay->setstr(storage->midiPrgList.slots[slot].name.c_str());
            }
            if (frame)
                frame->getCurrentMouseLocation(where);
            setControlPositionAbsolut(where, 22);
            setDirty(true);
        } else if (dragDisplay->isVisible()) {
            // The whole browser is invalidated so that the place where the label was last drawn is
            // painted again.
            dragDisplay->setVisible(false);
            if (frame)
                frame->invalidRect(size);
        }
        if (dragDisplay->isVisible() && prgChangeList) {
            const CRect& r = prgChangeList->getViewSize();
            // Finds the row under the mouse and adds the scrolled-off slots: 30 pixels down is row
            // 2, and with 20 visible rows and a scroll position of 0.5 the slot is 2 + 54 = 56. On
            // a shared border the upper row wins because the loop stops at the first match.
            // Outside the list hoverSlot keeps its last value.
            for (int i = 0; i < QLPrgChangeList::kSlots; ++i) {
                if (where.x >= r.left && where.x <= r.right && where.y >= r.top + 14 * i &&
                    where.y <= r.top + 14 * i + 14) {
                    const int visibleRows = r.height() / 14;
                    // Only compared with the slots the list draws, never used to index.
                    prgChangeList->hoverSlot =
                        i + truncSat(prgChangeList->scrollPosition * static_cast<float>(128 - visibleRows));
                    break;
                }
            }
        }
    }
    // The children are updated last, so they already see the label and the hovered slot set above.
    QLViewContainer::update(context);
}

void QLPresetBrowserView::cloudLayout()
{
    // Only view modes 0 and 1 need the list layout. The caller must have checked tagCloud, and
    // calls this after applyFilter() so that the layout follows the new filter.
    if (tagCloud->viewMode == 0 || tagCloud->viewMode == 1) {
        tagCloud->setupListView();
        tagCloud->tryToExpand();
    }
}

void QLPresetBrowserView::rebuild()
{
    if (!tagCloud)
        return;
    // Done even while the cloud is hidden, because tagCloudMode() later only filters and lays out
    // the cloud without setting it up again. After that, only the panel that is showing is
    // refreshed.
    tagCloud->initalSetup();
    if (tagCloud->isVisible()) {
        tagCloud->applyFilter();
        cloudLayout();
    } else if (smartList) {
        smartList->setupTagMap();
        smartList->applyFilter();
    }
}

void QLPresetBrowserView::setControl(int tag, float v)
{
    // The sort and mode controls, tags 3 to 5 and 16 to 19, are not created by the constructor, so
    // they are looked up at each use and an absent one is ignored.
    if (QLControl* c = getControlByTag(tag))
        c->setValue(v);
}

void QLPresetBrowserView::showControl(int tag, bool visible)
{
    if (QLControl* c = getControlByTag(tag))
        c->setVisible(visible);
}

void QLPresetBrowserView::valueChanged(CControl* control)
{
    if (!control)
        return;
    const long tag = control->getTag();
    const float v = control->getValue();
    switch (tag) {
    case 0:
        lastEvent = 1;
        break;
    case 1:
        // The event kind and the value are stored before the listener runs, so it can read both
        // from this view. Only this case passes an event on to the listener.
        lastEvent = 2;
        selectedValue = truncSat(v);
        if (listener)
            listener->valueChanged(this);
        break;
    case 3:
    case 8:
        sortStep(0);
        break;
    case 4:
        sortStep(1);
        break;
    case 5:
        sortStep(2);
        break;
    case 9:
        // The file actions, filling and closing wait for the value 0, so a change to another value
        // does not start them.
        if (v == 0.0f)
            loadProgramList();
        break;
    case 10:
        if (v == 0.0f)
            saveProgramList();
        break;
    case 12:
        if (v == 0.0f)
            fillProgramList();
        break;
    case 16:
        tagCloudMode();
        break;
    case 17:
    case 18:
    case 19:
        // Tags 17 to 19 stand for the modes 0 to 2, so tag 18 selects mode 1.
        smartListMode(static_cast<int>(tag) - 17);
        break;
    case 20:
        resetSelections();
        break;
    case 23:
        if (v == 0.0f)
            closeBrowser(control);
        break;
    default:
        break;
    }
    // Reached for unknown tags too, so any report from a child leads to a redraw.
    if (resultList)
        resultList->setDirty(true);
    setDirty(true);
}

void QLPresetBrowserView::sortStep(int key)
{
    // Choosing the current key again reverses the direction, while a new key keeps the present
    // one. The comparison needs the old sortKey, so the new one is stored further down.
    if (resultList && sortKey == key)
        resultList->sortUp = resultList->sortUp ? 0 : 1;
    setControl(3, key == 0 ? 1.0f : 0.0f);
    setControl(4, key == 1 ? 1.0f : 0.0f);
    setControl(5, key == 2 ? 1.0f : 0.0f);
    // sortList() is passed the direction but not the key, so the key is stored before the list is
    // sorted.
    sortKey = key;
    if (resultList)
        resultList->sortList(resultList->sortUp != 0, true);
}

void QLPresetBrowserView::tagCloudMode()
{
    // Tags 16 to 19 behave as one group with a single control on. The cloud is shown and the smart
    // list hidden, and rebuild() reads the cloud's visibility to decide which of them to refresh.
    setControl(16, 1.0f);
    for (int t = 17; t <= 19; ++t)
        setControl(t, 0.0f);
    showControl(14, true);
    if (tagCloud) {
        tagCloud->applyFilter();
        cloudLayout();
    }
    showControl(13, false);
}

void QLPresetBrowserView::smartListMode(int mode)
{
    setControl(16, 0.0f);
    for (int t = 17; t <= 19; ++t)
        setControl(t, t - 17 == mode ? 1.0f : 0.0f);
    showControl(14, false);
    if (smartList) {
        // The old value is dropped and the new mode stored before the tag map is built, since
        // setupTagMap() takes no mode of its own. The empty result then removes what the previous
        // mode had listed.
        smartList->setValue(-1.0f);
        smartList->mode = mode;
        smartList->setupTagMap();
        smartList->setResult(nullptr);
    }
    showControl(13, true);
}

void QLPresetBrowserView::resetSelections()
{
    // Makes the tags currently drawn active again. The index is checked because the drawing list
    // and tagInfos are separate arrays.
    if (tagCloud)
        for (const auto& r : tagCloud->tagsToDraw)
            if (r.tagIndex < tagCloud->tagInfos.size())
                tagCloud->tagInfos[r.tagIndex].active = 1;
    if (storage) {
        // tagFilter() takes a nonzero extra as a selected tag, so the flags are cleared before the
        // panels filter again; otherwise the old selection would still count.
        for (unsigned i = 0; i < storage->tagCount; ++i)
            storage->tags[i].extra = 0;
        for (unsigned i = 0; i < storage->authorCount; ++i)
            storage->authors[i].extra = 0;
    }
    if (smartList) {
        smartList->applyFilter();
        smartList->setValue(-1.0f);
    }
    if (tagCloud) {
        tagCloud->applyFilter();
        cloudLayout();
    }
    if (frame)
        frame->invalidRect(size);
}

void QLPresetBrowserView::closeBrowser(CControl* sender)
{
    // The browser is hidden, not destroyed, so its lists and selections are still there when it is
    // shown again. The button vanishes under the mouse, so its hover mark is removed by hand.
    looseFocus();
    setVisible(false);
    if (auto* button = dynamic_cast<QLButton*>(sender))
        button->hovered = 0;
}

void QLPresetBrowserView::loadProgramList()
{
    if (!storage)
        return;
    std::string start = programListStart("MIDI PRG LIST");
    char path[QLFileChooser::kPathBufferSize] = {0};
    // At most one byte less than the buffer is copied, and the buffer starts zeroed, so the text
    // stays terminated even when a long path is cut.
    std::strncpy(path, start.c_str(), sizeof(path) - 1);
    QLFileChooser chooser(frame ? dynamic_cast<AudioEffectX*>(frame->plugin) : nullptr, nullptr, nullptr);
    // A cancelled dialog or the answer "EMPTY" ends here with the program list unchanged.
    if (!chooser.load(path, "qlmp") || std::strcmp(path, "EMPTY") == 0)
        return;
    uint32_t words = 0;
    uint32_t* image = qlbrowser::readWholeFile(path, &words);
    if (!image)
        return;
    QLChunk chunk;
    // The chunk takes over the block and frees it when it goes out of scope, so no return below
    // needs a delete[].
    chunk.attach(image, words);
    chunk.countOnly = 0;
    chunk.readHeader();
    // A file shorter than its header reads as zeros and carries no valid magic.
    if (chunk.failed ||
        (chunk.formatId != QLChunk::kChunkFileId && chunk.formatId != QLChunk::kChunkFileWithDescriptionId)) {
        qlbrowser::showInvalidFormat();
        return;
    }
    // The stored list is touched only after the header has been accepted, so a foreign file leaves
    // it as it was.
    storage->midiPrgList.read(chunk, false);
}

void QLPresetBrowserView::saveProgramList()
{
    if (!storage)
        return;
    QLFileChooser chooser(frame ? dynamic_cast<AudioEffectX*>(frame->plugin) : nullptr, nullptr, nullptr);
    chooser.addFileType("MIDI Program List", "qlmp");
    std::string path = programListStart("Midi Prg List");
    if (!chooser.save(path, "midiprglistpath", "Save File", "Default") || path == "EMPTY" || path.size() < 2)
        return;
    // The file is written beside the old one and replaces it only when complete.
    QLStreamChunk chunk;
    chunk.openWrite(path.c_str());
    // Success needs three things in turn: the file opened, the write raised no failure, and
    // close() succeeded. close() is not called after a failed write, and a failure at any stage
    // leads to the message below.
    bool saved = chunk.file.isOpen();
    if (saved) {
        storage->midiPrgList.write(chunk);
        saved = !chunk.failed && chunk.close();
    }
    if (!saved)
        QLMSGBOX("\t Could not save %s", path.c_str());
}

void QLPresetBrowserView::fillProgramList()
{
    if (!storage)
        return;
    // k counts filled slots, not presets, so skipped presets leave no gaps: if the second of three
    // cannot be read, the first and third go to slots 0 and 1. Slots after the last one filled
    // keep their contents.
    int k = 0;
    for (unsigned p : storage->sortedByName) {
        if (k > QLPrgChangeList::kSlots - 1)
            break;
        // The sorted list holds indices into descriptions, so an index past the end is skipped
        // before it is used.
        if (p >= storage->descriptionCount)
            continue;
        const QLPresetDescription& d = storage->descriptions[p];
        std::string path;
        uint32_t words = 0;
        // A preset without a usable path, or with a file shorter than the 20-byte header, is
        // passed over silently. A file long enough but with a foreign header brings up the message
        // instead.
        uint32_t* image = qlbrowser::presetFilePath(*storage, d, path)
                              ? qlbrowser::readWholeFile(path, &words, qlbrowser::kHeaderBytes)
                              : nullptr;
        if (!image)
            continue;
        // fillSlot() owns the block from here on in both outcomes, so it must not be freed in this
        // loop.
        if (qlbrowser::fillSlot(storage->midiPrgList.slots[k], image, words, d.name))
            ++k;
        else
            qlbrowser::showInvalidFormat();
    }
}
