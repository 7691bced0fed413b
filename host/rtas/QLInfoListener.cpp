#include "host/rtas/QLInfoListener.h"

QLInfoListener::~QLInfoListener()
{
    // A listener never registered has no source to leave.
    if (source)
        source->removeInfoListener(this);
}
