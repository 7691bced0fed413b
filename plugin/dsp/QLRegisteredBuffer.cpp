/*
 * Manages one float block through its whole life, from allocation and registration to release.
 * manager, registered and aligned must be set before resize() allocates and stay unchanged until
 * release(), which uses them to choose the matching unregister and free calls.
 */
#include "plugin/dsp/QLRegisteredBuffer.h"

#include <cstring>
#include <new>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLMemoryManager.h"

void QLRegisteredBuffer::release()
{
    if (!data)
        return;
    // Unregistered before it is freed, so the registry never holds a freed block.
    if (manager && registered)
        manager->removeResetMemory(data);
    if (aligned)
        QLDeAlocAligned(data);
    else
        delete[] data;
    data = nullptr;
    capacity = 0;
    size = 0;
}

bool QLRegisteredBuffer::resize(uint32_t n, bool keepContents)
{
    if (n <= capacity) {
        size = n;
        // Clears beyond size too, so a later growth within capacity exposes no old samples.
        if (!keepContents && data)
            std::memset(data, 0, (size_t)capacity * sizeof(float));
    } else {
        release();
        // The registry records sizes as int bytes: a larger block cannot be registered.
        if (n > 0x1FFFFFFFu)
            return false;
        float* block = aligned ? static_cast<float*>(QLAlocAligned((int)(n * 4u)))
                               : new (std::nothrow) float[n];
        if (!block)
            return false;
        data = block;
        capacity = n;
        size = n;
        if (manager && registered)
            manager->addResetMemory(data, (int)(n * 4u));
        std::memset(data, 0, (size_t)capacity * sizeof(float));
    }
    return true;
}
