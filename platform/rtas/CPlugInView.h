#pragma once
// A view a process gives the host for its window (CreateCPlugInView). The kit owns it once
// handed over and deletes it when the host closes the view or deletes the process.
#include "platform/rtas/RTASTypes.h"

class CPlugInView {
public:
    CPlugInView() = default;
    virtual ~CPlugInView() = default;
    CPlugInView(const CPlugInView&) = delete;
    CPlugInView& operator=(const CPlugInView&) = delete;
};
