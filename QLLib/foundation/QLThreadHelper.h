#pragma once
// Starts worker threads that are never joined, and makes single
// compare-and-swap attempts on shared flag words.
#include <atomic>
#include <pthread.h>

class QLThreadHelper {
public:
    QLThreadHelper() = default;
    // Neither joins nor cancels a running thread.
    ~QLThreadHelper() = default;

    // Runs function(argument) on a new thread; false when the thread cannot be created.
    bool startThread(void (*function)(void*), void* argument);

    // One compare-and-swap attempt from the word's current value to value.
    // False when another thread changed the word in between; there is no retry.
    static bool setValue(std::atomic<int>* word, int value);

    // Test seam: the next startThread fails as if the system refused the thread.
    static void failNextStart();

private:
    pthread_t thread_{};
    bool started_ = false;
};
