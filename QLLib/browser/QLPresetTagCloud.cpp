/*
 * Builds the tag cloud's data: one entry per tag record of the preset database, and the draw list
 * that layout and drawing work from. initalSetup has to run before applyFilter, because it copies
 * the names and preset counts out of the database. applyFilter turns the selected flags kept there
 * into a filter result, refills the draw list and hands the result to the browser's result list.
 * It places nothing: a layout has to follow before the new list is drawn.
 */
#include "QLLib/browser/QLPresetTagCloud.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "QLLib/browser/QLBrowserShared.h"
#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetResultList.h"
#include "QLLib/presets/QLPresetStorage.h"

QLPresetTagCloud* spThis = nullptr;

namespace {

int systemMilliseconds()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

}  // namespace

int (*QLPresetTagCloud::millisecondClock)() = systemMilliseconds;

QLPresetTagCloud::QLPresetTagCloud(CRect size, CControlListener* listener, int tag, QLFrame* frame,
                                   QLPresetStorage* storage, QLPresetBrowserView* browserView)
    : QLControl(size, listener, tag, frame, nullptr), storage(storage), browserView(browserView)
{
}

QLPresetTagCloud::~QLPresetTagCloud()
{
    // The name sort must never reach a cloud that is gone.
    if (spThis == this)
        spThis = nullptr;
}

// Takes a record index; positions in tagInfos serve as well, since initalSetup adds one entry per
// record in record order.
bool QLPresetTagCloud::tagSelected(unsigned i) const
{
    return storage && i < storage->tagCount && storage->tags[i].extra != 0;
}

void QLPresetTagCloud::initalSetup()
{
    tagInfos.clear();
    if (!storage)
        return;
    for (unsigned i = 0; i < storage->tagCount; ++i) {
        const QLTagRecord& r = storage->tags[i];
        QLTagInfo e;
        // A text of 12 bytes stays whole, while one of 13 is cut to its first 11 and a full stop.
        // A text of at most one byte shows the number of its presets instead.
        if (r.text.size() > 12)
            e.name = r.text.substr(0, 11) + ".";
        else if (r.text.size() <= 1)
            e.name = std::to_string(r.presets.size());
        else
            e.name = r.text;
        e.count = static_cast<int>(r.presets.size());
        e.index = i;
        e.active = 1;
        tagInfos.push_back(e);
    }
}

void QLPresetTagCloud::applyFilter()
{
    if (!storage)
        return;
    std::vector<unsigned> result;
    selectedTagCount = qlbrowser::tagFilter(*storage, result);
    tagsToDraw.clear();
    QLPresetResultList* resultList = browserView ? browserView->resultList : nullptr;
    if (selectedTagCount == 0) {
        for (size_t k = 0; k < tagInfos.size(); ++k) {
            QLTagInfo& e = tagInfos[k];
            // An entry whose record has gone (the database shrank since the last
            // set-up) counts as a tag without presets.
            bool hasPresets = e.index < storage->tagCount && !storage->tags[e.index].presets.empty();
            e.active = hasPresets ? 1 : 0;
            if (hasPresets)
                tagsToDraw.push_back({static_cast<unsigned>(k), e.count, 0});
        }
        if (resultList)
            resultList->setResult(nullptr);
    } else {
        std::map<std::string, QLTagHint> hints;
        for (unsigned p : result) {
            if (p >= storage->descriptionCount)
                continue;
            const QLPresetDescription& d = storage->descriptions[p];
            // Counts occurrences over the four tag fields of the remaining presets: a tag in tag1
            // of two presets and tag3 of a third gets 3. The record search runs once per distinct
            // text.
            for (const std::string* text : {&d.tag1, &d.tag2, &d.tag3, &d.tag4}) {
                auto it = hints.find(*text);
                if (it != hints.end()) {
                    ++it->second.count;
                    continue;
                }
                unsigned index = storage->tagCount;
                for (unsigned i = 0; i < storage->tagCount; ++i) {
                    if (storage->tags[i].text == *text) {
                        index = i;
                        break;
                    }
                }
                hints.emplace(*text, QLTagHint{1, index});
            }
        }
        // One draw record per entry, in entry order, so that position j is tag j in the loop
        // below; sorting before that loop would break this. Tags without a hint stay inactive with
        // count 0.
        for (size_t k = 0; k < tagInfos.size(); ++k) {
            tagsToDraw.push_back({static_cast<unsigned>(k), 0, 0});
            tagInfos[k].active = 0;
        }
        for (const auto& h : hints) {
            unsigned j = h.second.index;
            if (j < tagsToDraw.size()) {
                tagsToDraw[j].count = h.second.count;
                tagInfos[j].active = 1;
            }
        }
        if (resultList)
            resultList->setResult(&result);
    }
    if (resultList)
        resultList->setDirty(true);
}

CMouseEventResult QLPresetTagCloud::onMouseUp(CPoint&, const long&) { return kMouseEventHandled; }
