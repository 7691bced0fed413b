/*
 * Starts detached threads, passing the function and its argument through a heap record. Once
 * pthread_create succeeds the new thread owns that record; the starter deletes it only on failure.
 */
#include "QLLib/foundation/QLThreadHelper.h"

#include <new>

namespace {

std::atomic<int> failNext{0};

struct StartRecord {
    void (*function)(void*);
    void* argument;
};

void* threadEntry(void* p)
{
    StartRecord rec = *static_cast<StartRecord*>(p);
    // The copy above lets the record go before the function runs, however long that takes.
    delete static_cast<StartRecord*>(p);
    rec.function(rec.argument);
    return nullptr;
}

}  // namespace

bool QLThreadHelper::startThread(void (*function)(void*), void* argument)
{
    // A null function returns before the exchange, leaving an armed test failure pending.
    if (!function || failNext.exchange(0))
        return false;
    auto* rec = new (std::nothrow) StartRecord{function, argument};
    if (!rec)
        return false;
    pthread_t t;
    if (pthread_create(&t, nullptr, threadEntry, rec) != 0) {
        delete rec;
        return false;
    }
    // Nobody joins the worker: let the system reclaim it when it ends.
    pthread_detach(t);
    thread_ = t;
    started_ = true;
    return true;
}

bool QLThreadHelper::setValue(std::atomic<int>* word, int value)
{
    int current = word->load();
    return word->compare_exchange_strong(current, value);
}

void QLThreadHelper::failNextStart() { failNext = 1; }
