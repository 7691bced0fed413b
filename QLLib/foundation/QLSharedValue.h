#pragma once
// Values two threads share without a lock: a level or position the audio thread writes
// and the editor shows, a flag one side raises and the other clears. Each access is one
// relaxed atomic load or store of the whole word, so a reader sees the old or the new
// value, never a torn one, and the race is one the language allows. On this machine
// either is a plain move: the arithmetic around it is unchanged. Keep them out of
// per-sample loops all the same (the compiler may not merge or sink them): store a
// block's or a tick's result once.
//
// Real time: no allocation, no lock.

// The value of x, which another thread may be writing.
template <typename T>
inline T qlLoadShared(const T& x)
{
    T v;
    __atomic_load(&x, &v, __ATOMIC_RELAXED);
    return v;
}

// Stores v into x, which another thread may be reading.
template <typename T>
inline void qlStoreShared(T& x, T v)
{
    __atomic_store(&x, &v, __ATOMIC_RELAXED);
}
