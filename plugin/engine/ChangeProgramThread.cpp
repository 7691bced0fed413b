// The program-change worker thread.
#include "plugin/engine/ChangeProgramThread.h"

#include "QLLib/presets/QLChunkBankManager.h"
#include "platform/macos/Carbon.h"
#include "plugin/engine/QLZarOvodiv.h"

bool ChangeProgramThread(void* plugin)
{
    if (!plugin)
        return false;
    QLZarOvodiv* z = static_cast<QLZarOvodiv*>(plugin);
    int served = -1;
    bool lowered = false;
    for (;;) {
        // programThreadBusy is up, so every block that starts from now on stays silent;
        // one that was already running (the flag rose inside it) is let finish first.
        while (z->processBusy.load())
            Delay(0, nullptr);
        int request;
        while ((request = z->programRequest.load()) != served) {
            served = request;
            // A rescan on the UI thread must not free the entry while it is applied.
            z->waitForBanks();
            QLChunkEntry* entry = (z->bankManager && served >= 0) ? z->bankManager->getMidiPrg((unsigned)served)
                                                                    : nullptr;
            if (entry && z->load(*entry, 0, false, true, true, false))
                z->programName = entry->name;
        }
        int busy = z->programThreadBusy.load();
        lowered = z->programThreadBusy.compare_exchange_strong(busy, 0);
        // A request stored after the last look above found the flag still up and started
        // no worker. Serve it here, unless a new worker took the flag in between and
        // serves it itself.
        if (z->programRequest.load() == served)
            break;
        int idle = 0;
        if (!z->programThreadBusy.compare_exchange_strong(idle, 1))
            break;
    }
    // The last access to the object: teardown may free it from here on.
    z->programWorkers.fetch_sub(1);
    return lowered;
}

