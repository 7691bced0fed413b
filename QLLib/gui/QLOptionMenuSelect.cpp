// What an option menu does with a choice, with reports of its step buttons and
// scroll bar, with choices made by its owner, with the wheel, and at every tick.
#include <string>

#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLScrollbar.h"

// Turns reports from the menu's controls, choices made by its owner, wheel turns and ticks into a
// menu value and passes the news to the listener. Where a path both sets the value and reports it,
// setValue comes before tellListener, so the listener can read the new choice from the menu. A
// flagged report holds notifying at 1 during the callback, and update returns at once while it is
// set. update also follows externalIndex without telling the listener, and opens or closes
// submenus as the pointer moves over the rows.
void QLOptionMenu::tellListener(bool flagged)
{
    if (!listener)
        return;
    if (flagged)
        notifying = 1;
    listener->valueChanged(this);
    if (flagged)
        notifying = 0;
}

void QLOptionMenu::takeFilePath(QLOptionMenu* source)
{
    // When the source gives no path, the earlier path and name stay as they were; callers still go
    // on to set their value.
    char path[kFolderPathSize];
    if (!source->getFilePath(path, extension.c_str()))
        return;
    selectedPath = path;
    selectedName = getFileNameWithoutExtension(selectedPath);
    setName(selectedName.c_str());
}

void QLOptionMenu::valueChanged(CControl* control)
{
    // Any report from a control restarts the countdown from the frame's delay.
    hideCountdown = frame->infoHideDelay;
    const int a = actionEntries();
    // A control with this menu's own tag is either the menu itself or another control that shares
    // the tag, such as a submenu; the test against this tells them apart.
    if (control->getTag() == getTag()) {
        if (control == this && (style & kStyleFolder) && (style & kStyleFileChoice)) {
            // A folder menu passes on its own choice only for values up to the action entries;
            // with a = 2, values 0 to 2 are reported and 3 is not.
            if (getValue() < (float)(a + 1))
                tellListener(true);
        } else {
            auto* menu = dynamic_cast<QLOptionMenu*>(control);
            if (style & kStyleFileChoice) {
                if (menu)
                    takeFilePath(menu);
                // Every file choice gets the same value, one past the action entries; which file
                // it was is told by selectedPath and selectedName.
                setValue((float)(a + 1));
            } else if (style & kStyleFlatNumbers) {
                // With flat numbers the submenu's value is only local, so the items before that
                // submenu are added to make it unique in the whole menu.
                if (control != this)
                    setValue(control->getValue() + (float)itemsBefore(nbEntries, menu));
                else
                    setValue((float)itemsBefore(current, nullptr));
            }
            tellListener(true);
        }
        setDirty(true);
        return;
    }
    const float v = control->getValue();
    switch (control->getTag()) {
    case 0:
        listDirty = 1;
        menuHelper->setDirty(true);
        break;
    case kTagStepForward:
    case kTagStepBack:
        // Step buttons act on release, when their value is back at 0, so one click makes one step.
        if (v != 0.0f)
            break;
        // Catches up with the external index first, so that the step starts from the entry in use
        // and not from an old value.
        if (externalIndex) {
            const int index = qlTruncInt(qlSource(externalIndex));
            if (index != current)
                setValue((float)index);
        }
        if (style & kStylePreset) {
            changePreset(control->getTag() == kTagStepForward);
        } else {
            float next;
            if (control->getTag() == kTagStepForward) {
                next = getValue() + 1.0f;
                // Stepping past the end wraps to the first entry after the action entries: with 5
                // entries and a = 2, forward from 4 gives 2, and back from 0 gives 4.
                if (!(next < (float)nbEntries))
                    next = (float)a;
            } else {
                next = getValue() - 1.0f;
                if (next < 0.0f)
                    next = (float)(nbEntries - 1);
            }
            setValue(next);
            tellListener(false);
        }
        break;
    case kTagCommand:
        if (v == 0.0f) {
            // The tag itself becomes the menu's value, which lets the listener tell this button
            // from an entry.
            setValue((float)kTagCommand);
            tellListener(true);
        }
        break;
    case kTagRandom:
        if (v == 0.0f) {
            setValue((float)kTagRandom);
            tellListener(true);
        }
        // Read again instead of using v, so a change made by the listener just before is seen. A
        // press picks the random preset, the release sends the report.
        if (control->getValue() == 1.0f)
            changePresetRandom();
        break;
    default:
        QLMSGBOX("unknown value in QLOptionMenu::valueChanged : val:");
        break;
    }
}

void QLOptionMenu::selectCallBack(int mode, int index, int subIndex)
{
    const int lead = getFirstValidIndex();
    if (mode == 0) {
        // The caller counts from the first valid entry, while entries and values count from 0.
        const int i = lead + index;
        if (style & kStyleFileChoice) {
            if (i <= 0 || i >= nbEntries || !entries[i].subMenu)
                return;
            QLOptionMenu* sub = entries[i].subMenu;
            // The submenu must hold the choice before takeFilePath asks it for the path.
            sub->setValue((float)subIndex);
            takeFilePath(sub);
            setValue((float)(actionEntries() + 1));
        } else if (style & kStyleFlatNumbers) {
            // Plain entries count as one item and submenus as their number of entries. With lead
            // 0, a submenu of 4, a plain entry, then the chosen submenu at i = 2 and subIndex 3,
            // the value is 3 + 5 = 8.
            int items = 0;
            for (int j = lead; j < i && j < nbEntries; ++j)
                items += entries[j].subMenu ? entries[j].subMenu->getNbEntries() : 1;
            setValue((float)(subIndex + items));
        } else {
            setValue((float)i);
        }
        tellListener(true);
    } else if (mode == 1) {
        setValue((style & kStyleSelectFolder) ? 1.0f : 0.0f);
        tellListener(true);
    } else if (mode == 2) {
        ScanFolder(nullptr, extension.c_str(), -1);
    } else {
        tellListener(true);
    }
}

bool QLOptionMenu::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!isOpen) {
        // Only the direction counts on a closed menu: each wheel event moves one entry, and a
        // distance of 0 counts as backward.
        const float d = distance > 0.0f ? 1.0f : -1.0f;
        if (style & kStylePreset)
            return false;
        float v = getValue() + d;
        if (v == (float)nbEntries)
            v = (float)actionEntries();
        else if (v < 0.0f)
            v = (float)(nbEntries - 1);
        setValue(v);
        tellListener(false);
        setDirty(true);
        return true;
    }
    if (!listRect.pointInsideInclusive(where) && openSubMenu)
        return openSubMenu->onWheel(where, distance, buttons);
    if (!scrollBar->isVisible() || !listRect.pointInsideInclusive(where))
        return false;
    const int h = nbEntries - rowsThatFit();
    if (h != 0) {
        // The position runs from 0 to 1 over the h hidden rows, and one unit of distance moves 0.4
        // rows. With h = 20 and position 0.5, distance 1 gives (10 - 0.4) / 20 = 0.48. The test
        // for h = 0 avoids a division by zero.
        float p = ((scrollPosition * (float)h) - 0.4f * distance) / (float)h;
        if (p > 1.0f)
            p = 1.0f;
        if (p < 0.0f)
            p = 0.0f;
        scrollPosition = p;
    }
    frame->invalidRect(listRect);
    listDirty = 1;
    frame->setDirty(true);
    return true;
}

void QLOptionMenu::nextEntry(CDrawContext* context)
{
    (void)context;
    // Wraps to entry 0, unlike the wheel and the step buttons, which go to the first entry after
    // the action entries.
    int64_t v = (int64_t)qlTruncInt(getValue()) + 1;
    if (v == nbEntries)
        v = 0;
    setValue((float)v);
    tellListener(false);
}

void QLOptionMenu::prevEntry(CDrawContext* context)
{
    (void)context;
    int64_t v = (int64_t)qlTruncInt(getValue()) - 1;
    if (v < 0)
        v = nbEntries - 1;
    setValue((float)v);
    tellListener(false);
}

void QLOptionMenu::update(CDrawContext* context)
{
    if (!isVisible() || inMouseDown || notifying)
        return;
    if (externalIndex) {
        int index = qlTruncInt(qlSource(externalIndex));
        if (index != current)
            setValue((float)index);
    }
    QLControl::update(context);
    CPoint where;
    bool located = frame->getCurrentMouseLocation(where);
    if (!located || !isOpen || !listRect.pointInsideInclusive(where) || scrollDragging) {
        if (openSubMenu) {
            openSubMenu->update(context);
            return;
        }
        if ((style & kStyleHoverOpen) && !isOpen && located && size.pointInsideInclusive(where)) {
            --hoverOpenCountdown;
            // The menu opens on the tick that takes the counter from 0 to -1; a start value of 3
            // therefore waits three ticks and opens on the fourth.
            if (hoverOpenCountdown != -1)
                return;
            if (QLControl* modal = frame->modalControl) {
                bool hoverMenu = false;
                if (modal->controlType == kTypeOptionMenu)
                    hoverMenu = (static_cast<QLOptionMenu*>(modal)->style & kStyleHoverOpen) != 0;
                else if (modal->controlType == kTypeMenuHelper)
                    hoverMenu = (static_cast<QLMenuHelper*>(modal)->menu->style & kStyleHoverOpen) != 0;
                if (!hoverMenu) {
                    // Re-armed, so that the menu opens once the other modal control is gone.
                    hoverOpenCountdown = 0;
                    return;
                }
                // A modal hover menu gives way to this one and must lose its focus before this
                // menu opens; other modal controls keep theirs.
                modal->looseFocus(nullptr);
            }
            hoverOpenCountdown = 0;
            open(context, where, nullptr);
            return;
        }
        QLControl::update(context);
        return;
    }

    const int first = firstVisibleEntry();
    if (first >= nbEntries)
        return;
    int right = listRect.right - ((style & kStyleFileChoice) ? 20 : 0);
    if (where.x > right)
        return;
    const int pitch = rowPitch();
    if (pitch <= 0)
        return;
    const int top = listRect.top + topMargin;
    if (where.y < top)
        return;
    // With first = 3, top = 100 and a pitch of 20, y = 145 gives row 3 + 45 / 20 = 5. An unchanged
    // row returns here, so its submenu is not opened again at every tick.
    int r = first + (where.y - top) / pitch;
    if (r >= nbEntries || r == hoverIndex)
        return;
    QLOptionMenu* target = entries[r].subMenu;
    if (!target || target == openSubMenu) {
        if (openSubMenu)
            closeSubMenu(context);
        setDirty(true);
    } else {
        if (openSubMenu)
            closeSubMenu(context);
        if (target->nbEntries > 0) {
            openSubMenu = target;
            // Submenus at any depth point to the same outermost menu.
            target->rootMenu = rootMenu ? rootMenu : this;
            const int edge = listRect.right;
            target->setViewAndMouseSize(CRect(edge + 2, where.y, edge + 20, where.y + 5));
            frame->addView(target);
            target->remember();
            int rowBottom = top + (r - first) * pitch + pitch - 1;
            CPoint at(edge + 2, rowBottom - topMargin);
            target->open(context, at, nullptr);
        }
    }
    // Stored even when an empty submenu was not opened, so the row is handled once until the
    // pointer moves to another.
    hoverIndex = r;
    menuHelper->setDirty(true);
}
