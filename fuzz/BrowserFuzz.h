#pragma once
// Shared by the preset browser's fuzz targets: a preset root in the sandbox with one
// folder, a preset database of one description naming the file the input is written to,
// and a browser view whose result list and program-change list stand on a bare frame.
#include <memory>

#include "QLLib/browser/QLPresetBrowserView.h"
#include "QLLib/browser/QLPresetResultList.h"
#include "QLLib/browser/QLPrgChangeList.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/gui/QLControl.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/presets/QLPresetStorage.h"
#include "fuzz/FuzzSupport.h"
#include "platform/vstgui/CNewFileSelector.h"

namespace browserfuzz {

struct Browser {
    QLFrame frame{CRect(0, 0, 560, 560), nullptr, nullptr};
    QLPresetStorage storage;
    QLPresetBrowserView* view;
    std::string presetPath;

    Browser()
    {
        const std::string root = vyr2fuzz::sandbox() + "/presets";
        mkdir(root.c_str(), 0700);
        mkdir((root + "/Bass").c_str(), 0700);
        setkeyvalue("presetpath0", root.c_str());
        presetPath = root + "/Bass/Drop.vyr";
        storage.extension = "vyr";
        storage.descriptions = new QLPresetDescription[1];
        storage.descriptionCapacity = storage.descriptionCount = 1;
        storage.descriptions[0].name = "DROP";
        storage.descriptions[0].fileName = "Drop";
        storage.descriptions[0].folder = "Bass";
        storage.sortedByName.push_back(0);
        view = new QLPresetBrowserView(CRect(0, 0, 560, 560), nullptr, 0, &frame, &storage, false);
        view->resultList = new QLPresetResultList(CRect(0, 20, 260, 560), view, 1, &frame, &storage, view);
        view->prgChangeList = new QLPrgChangeList(CRect(280, 20, 555, 280), view, 6, &frame, &storage, view);
        view->addControl(view->resultList, 0, 20);
        view->addControl(view->prgChangeList, 280, 20);
    }
    ~Browser() { delete view; }

    // A button of the view released: tag 9 loads, 10 saves, 12 fills.
    void press(int tag)
    {
        QLControl button(CRect(0, 0, 1, 1), nullptr, tag, &frame, nullptr);
        button.setValue(0.0f);
        view->valueChanged(&button);
    }
};

inline Browser& browser()
{
    static Browser* b = new Browser();
    return *b;
}

// A preset file image: header, an optional description, then the body words.
inline std::vector<uint8_t> presetImage(bool described, const std::vector<uint32_t>& body)
{
    QLChunk c;
    QLPresetDescription d;
    d.author = "FUZZ";
    d.tag1 = "BASS";
    d.folder = "Bass";
    for (int pass = 0; pass < 2; ++pass) {
        c.position = 0;
        c.writeHeader(described);
        if (described)
            d.addToChunk(c);
        for (uint32_t w : body)
            c.addInt(static_cast<int>(w));
        if (pass == 0)
            c.allocate();
    }
    c.writeHeader(described);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(c.data);
    return std::vector<uint8_t>(b, b + c.heldWords * 4u);
}

}  // namespace browserfuzz
