/*
 * Measures, passes over and invalidates chunk words, moving the file of a stream chunk or the
 * position of a memory chunk.
 */
#include "QLLib/sampler/QLSamplerChunks.h"

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLStreamChunk.h"

uint64_t wordsRemaining(QLChunk& chunk)
{
    // Bytes are rounded down to whole words: 10 remaining bytes count as 2. A closed file or one
    // being written has none.
    if (QLStreamChunk* stream = dynamic_cast<QLStreamChunk*>(&chunk))
        return stream->file.isOpen() && !stream->file.isWriting() ? (uint64_t)stream->file.remaining() / 4u : 0u;
    return chunk.wordsLeft();
}

bool skipWords(QLChunk& chunk, uint64_t n)
{
    if (n > wordsRemaining(chunk)) {
        markDamaged(chunk);
        return false;
    }
    if (QLStreamChunk* stream = dynamic_cast<QLStreamChunk*>(&chunk))
        return std::fseek(stream->file.file, (long)(n * 4u), SEEK_CUR) == 0;
    chunk.position += (uint32_t)n;
    return true;
}

void markDamaged(QLChunk& chunk)
{
    chunk.failed = 1;
    // Moving to the end only goes forward.
    if (QLStreamChunk* stream = dynamic_cast<QLStreamChunk*>(&chunk))
        stream->file.skipToEnd();
    else if (chunk.position < chunk.heldWords)
        chunk.position = chunk.heldWords;
}
