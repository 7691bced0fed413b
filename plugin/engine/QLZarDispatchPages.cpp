// Editor pages and modulation lists: the page selectors switch groups of
// editor layers on and off in the editor's layer set, and the four target
// lists choose which row of the modulation strip is shown.

#include "QLLib/foundation/QLSharedValue.h"
#include "plugin/engine/QLZarDispatch.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace zardispatch {

namespace {

using Field = float QLZarOvodiv::*;

bool hasLayer(const uint32_t* words, int layer)
{
    return (words[layer / 32] >> (layer % 32)) & 1u;
}

// The editor's layer set is also read on the UI thread while a preset loads on the
// program-change worker: its words are read and changed atomically.
bool hasEditorLayer(uint32_t* words, int layer)
{
    return (__atomic_load_n(&words[layer / 32], __ATOMIC_RELAXED) >> (layer % 32)) & 1u;
}

void putEditorLayer(uint32_t* words, int layer, bool on)
{
    const uint32_t bit = 1u << (layer % 32);
    if (on)
        __atomic_fetch_or(&words[layer / 32], bit, __ATOMIC_RELAXED);
    else
        __atomic_fetch_and(&words[layer / 32], ~bit, __ATOMIC_RELAXED);
}

// Makes the governed layers of [first, last] match the page set while the
// parent layer is shown, or hides them while it is not. Layers 4 (LFO page)
// and 5 (sequencer page) carry groups of their own, re-applied as soon as
// their bit changes.
void applyGroup(QLZarOvodiv& z, const QLZarLayerSet& mask, const QLZarLayerSet& page,
                int parent, int first, int last)
{
    uint32_t* layers = editorLayers(z);
    if (layers) {
        const bool parentShown = hasEditorLayer(layers, parent);
        for (int i = first; i <= last; ++i) {
            if (!hasLayer(mask.words, i))
                continue;
            const bool current = hasEditorLayer(layers, i);
            const bool wanted = parentShown && hasLayer(page.words, i);
            if (current == wanted)
                continue;
            putEditorLayer(layers, i, wanted);
            if (i == 4)
                z.setParameter(86, z.lfoSyncModeValue);
            else if (i == 5)
                z.setParameter(296, z.seqDir);
        }
    }
    refreshEditor(z);
}

struct ListSlot {
    Field value;
    Field index;
    Field page;
    Field slot;
    float pages[5];
    float slots[5];  // list k leaves out slot k
};

const ListSlot kLists[4] = {
    {&QLZarOvodiv::modList1, &QLZarOvodiv::modList1Index, &QLZarOvodiv::modList1Page,
     &QLZarOvodiv::modList1Slot, {0, 1, 2, 3, 4}, {0, 2, 3, 4, 5}},
    {&QLZarOvodiv::modList2, &QLZarOvodiv::modList2Index, &QLZarOvodiv::modList2Page,
     &QLZarOvodiv::modList2Slot, {5, 6, 7, 8, 9}, {0, 1, 3, 4, 5}},
    {&QLZarOvodiv::modList3, &QLZarOvodiv::modList3Index, &QLZarOvodiv::modList3Page,
     &QLZarOvodiv::modList3Slot, {10, 11, 12, 13, 14}, {0, 1, 2, 4, 5}},
    {&QLZarOvodiv::modList4, &QLZarOvodiv::modList4Index, &QLZarOvodiv::modList4Page,
     &QLZarOvodiv::modList4Slot, {15, 16, 17, 18, 19}, {0, 1, 2, 3, 5}},
};

// The list of the current modulation page, or -1 when the page is not 0..3.
int currentList(const QLZarOvodiv& z)
{
    const float p = z.modChoicePage;
    if (p == 0.0f || p == 1.0f || p == 2.0f || p == 3.0f)
        return (int)p;
    return -1;
}

void sendListPage(QLZarOvodiv& z)
{
    const float x = z.modListCurrentPage * 0.05263158f;  // 1/19
    if (x != z.modListPageSent) {
        z.modListPageSent = x;
        z.setParameter(278, x);
    }
}

}  // namespace

void pageModChoice(QLZarOvodiv& z, float v, int)
{
    z.modChoice = v;
    const int page = selector(4, v);
    z.modChoicePage = (float)page;
    z.modChoiceIndex = page;
    applyGroup(z, z.modChoiceLayerMask, z.modChoicePageLayers[page], 0, 3, 8);

    for (float* mark : z.modChoiceMarkPtrs)
        *mark = 0.0f;
    *z.modChoiceMarkPtrs[page] = 22.0f;

    const ListSlot& list = kLists[page];
    z.modListCurrentPage = z.*list.page;
    sendListPage(z);
    z.modListCurrentSlot = z.*list.slot;
    z.modListSlotOffset = 40.0f * z.modListCurrentSlot;
}

void pageTab(QLZarOvodiv& z, float v, int)
{
    z.modTabValue = v;
    z.modTabCopy = v;
    forward(z, 493, v, z.modTabSent);
}

void pageLfoSyncMode(QLZarOvodiv& z, float v, int)
{
    z.lfoSyncModeValue = v;
    const int mode = selector(3, v);
    z.lfoSyncMode = (float)mode;
    z.lfoSyncModeIndex = mode;
    applyGroup(z, z.lfoSyncLayerMask, z.lfoSyncPageLayers[mode], 4, 1, 66);
    // The audio callback reads the increment and keeps the free increment.
    if (z.lfoSyncMode == 2.0f)
        qlStoreShared(z.lfoDisplayIncrement,
                      (float)((double)qlLoadShared(z.lfoDisplayRateFactor) * qlLoadShared(z.lfoFreeIncrement)));
    else
        qlStoreShared(z.lfoDisplayIncrement, qlLoadShared(z.lfoDisplayRateFactor) * qlLoadShared(z.halfBarsPerTick));
}

void pageLfoSyncMenu(QLZarOvodiv& z, float v, int)
{
    z.lfoSyncMenu = v;
    float m = 3.0f * v;
    if (m > 2.0f)
        m = 2.0f;
    z.lfoSyncMenuIndex = (float)truncClamp(m, 0, 2);
    forward(z, 86, z.lfoSyncMenuIndex * 0.5f, z.lfoSyncMenuSent);
}

void pageModListPage(QLZarOvodiv& z, float v, int)
{
    z.modListPageValue = v;
    const int page = selector(20, v);
    z.modListPage = (float)page;
    z.modListPageIndex = page;
    applyGroup(z, z.modListLayerMask, z.modListPageLayers[page], 0, 9, 58);
}

void pageModList(QLZarOvodiv& z, float v, int arg)
{
    const ListSlot& list = kLists[arg];
    z.*list.value = v;
    const float e = 5.0f * v;
    if (e > 4.0f) {
        z.*list.index = 4.0f;
        z.*list.page = list.pages[4];
    } else {
        const float entry = std::trunc(e);
        z.*list.index = entry;
        if (entry >= 0.0f && entry <= 4.0f)
            z.*list.page = list.pages[(int)entry];
    }

    const int current = currentList(z);
    if (current >= 0)
        z.modListCurrentPage = z.*kLists[current].page;
    sendListPage(z);

    const float entry = std::trunc(z.*list.index);
    if (entry >= 0.0f && entry <= 4.0f)
        z.*list.slot = list.slots[(int)entry];

    if (current >= 0)
        z.modListCurrentSlot = z.*kLists[current].slot;
    z.modListSlotOffset = 40.0f * z.modListCurrentSlot;
}

}  // namespace zardispatch
