#pragma once
// Helpers of the sampler records for reading chunks held in memory (QLChunk) and
// chunks read straight from a file (QLStreamChunk) alike: how many words remain, and
// passing over words. Readers check every count against wordsRemaining() before they
// allocate or copy, and mark a record that cannot be whole with markDamaged().
#include <cstdint>

class QLChunk;

// Words left to read in the chunk (memory or file).
uint64_t wordsRemaining(QLChunk& chunk);
// Passes over n words; false (and the chunk marked damaged) when fewer remain.
bool skipWords(QLChunk& chunk, uint64_t n);
// Sets the chunk's failed flag and moves it to its end, so every later read yields 0.
void markDamaged(QLChunk& chunk);
