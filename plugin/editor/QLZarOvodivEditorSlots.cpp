// Controller-menu slots and the snap layers' folder menus. This window puts no menu in a
// slot and none in a snap layer's list, so these paths run only for a layout that does.
// UI thread.
#include <cstdio>

#include "QLLib/gui/QLOptionMenu.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// The values index controllerMenus and slotGroups, so their order must match those arrays.
enum Slot { kControllerMenu, kRemoteMenuA, kRemoteMenuB };

}  // namespace

// Rebuilds the controller menu so that its clear entry names the controller now bound. Any other
// menu is only set back to value 0. The result is 1 on every path.
int QLZarOvodivEditor::MonsterMenuPrepare(QLOptionMenu* menu, void* user)
{
    QLZarOvodivEditor* editor = static_cast<QLZarOvodivEditor*>(user);
    if (!menu || !editor)
        return 1;
    if (menu != editor->controllerMenus[kControllerMenu]) {
        menu->setValue(0.0f);
        return 1;
    }
    const QLZarOvodiv& z = *editor->zarPlugin;
    const int a = menu->getAdditionalID();
    const int o = menu->getAdditionalIDOffset();
    int controller = -1;
    // The outer condition ends the search at the first match, so the lowest controller wins if
    // several are bound.
    for (int c = 0; c < 128 && controller < 0; ++c)
        for (const intshort& entry : z.midiLearnMap[c])
            if (entry.target == a && entry.subIndex == o) {
                controller = c;
                break;
            }
    // Learn must stay entry 0 and clear entry 1, because slotMenuChanged() acts on these
    // positions.
    menu->removeAllEntry();
    menu->addEntry("Midi Learn", -1, false);
    char clear[32];
    // The label counts from 1: a binding in midiLearnMap[6] reads "Clear (CC:7)".
    if (controller >= 0)
        std::snprintf(clear, sizeof clear, "Clear (CC:%d)", controller + 1);
    else
        std::snprintf(clear, sizeof clear, "Clear");
    menu->addEntry(clear, -1, false);
    return 1;
}

// A layer number past the end is ignored, and the result is 0 either way.
int QLZarOvodivEditor::rescanSnapLayer(unsigned int layer, char* extension)
{
    if (layer < snapLayerMenus.size())
        for (QLOptionMenu* menu : snapLayerMenus[layer])
            if (menu)
                menu->ScanFolder(nullptr, extension, -1);
    return 0;
}

void QLZarOvodivEditor::attachControllerSlots()
{
    for (int slot = 0; slot < 3; ++slot) {
        QLOptionMenu* menu = controllerMenus[slot];
        if (!menu)
            continue;
        for (QLControl* c : slotGroups[slot])
            if (c)
                c->addMenu(menu);
        // The other two slots' menus are reached only through the controls they were added to.
        if (slot != kRemoteMenuA)
            menu->setVisible(false);
    }
}

// Called from valueChanged(), which returns straight afterwards, so neither dispatch() nor the
// dirty mark follows.
void QLZarOvodivEditor::slotMenuChanged(int slot, QLOptionMenu* menu)
{
    QLZarOvodiv& z = *zarPlugin;
    const float v = menu->getValue();
    const int a = menu->getAdditionalID();
    const int o = menu->getAdditionalIDOffset();
    if (slot == kControllerMenu) {
        if (v == 0.0f) {
            z.learnTarget.store(a);
            z.learnSubIndex.store(o);
            // The MIDI intake reads these lists on the real-time thread, so entries may be moved
            // only between the begin and end calls.
            z.beginMidiMapRewrite();
            for (std::vector<intshort>& list : z.midiLearnMap) {
                // Entries are compacted in place and keep their order: if the second of three
                // matches, the third moves to index 1 and the list shrinks to two.
                size_t kept = 0;
                for (size_t i = 0; i < list.size(); ++i)
                    if (!(list[i].target == a && list[i].subIndex == o))
                        list[kept++] = list[i];
                list.resize(kept);
            }
            z.endMidiMapRewrite();
        } else if (v == 1.0f) {
            z.clearRemote((unsigned)a);
        }
        return;
    }
    // The comparison is signed: a negative i forgets a's bindings and then adds a to no
    // remote slot, since none has that number.
    const int i = int(v) - 2;
    // With ten entries, values 2 to 7 give i from 0 to 5 and pick a remote slot. With four, value
    // 2 gives i = 0, which is not below 0, and arms a learn instead.
    const int n = menu->getNbEntries();
    if (i < n - 4) {
        // A result of 0 ends the change here, before a is added to the chosen slot.
        if (z.clearRemote((unsigned)a) == 0)
            return;
        z.addMonsterRemote((unsigned)i, (unsigned)a);
    } else if (i == 0) {
        z.clearRemote((unsigned)a);
        z.learnTarget.store(a);
        z.learnSubIndex.store(o);
    } else if (i == 1) {
        z.clearRemote((unsigned)a);
    }
}
