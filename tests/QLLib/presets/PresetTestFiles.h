#pragma once
// Builders for the preset, list and database files the preset tests read: words
// encoded little-endian byte by byte, chunk-file headers, described presets.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/presets/QLPresetDescription.h"
#include "platform/macos/CFUserNotification.h"

namespace presettest {

using Words = std::vector<uint32_t>;
using Bytes = std::vector<unsigned char>;

constexpr uint32_t kPlain = 0x018E48D9u;
constexpr uint32_t kDescribed = 0x018E48DAu;

inline uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The "no valid format" boxes shown so far.
inline int invalidFormatBoxes()
{
    int n = 0;
    for (const auto& box : macos::shownBoxes())
        if (box.message.find("This is no valid") != std::string::npos)
            ++n;
    return n;
}

inline Bytes toBytes(const Words& words)
{
    Bytes b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(w >> (8 * i)));
    return b;
}

inline Words toWords(const Bytes& b)
{
    Words w(b.size() / 4);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
               uint32_t(b[4 * i + 3]) << 24;
    return w;
}

// A string in chunk form: length word, bytes padded with zeros; empty is one 0 word.
inline Words chunkString(const std::string& s)
{
    Words w{static_cast<uint32_t>(s.size())};
    for (size_t i = 0; i < s.size(); i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4 && i + k < s.size(); ++k)
            v |= uint32_t(static_cast<unsigned char>(s[i + k])) << (8 * k);
        w.push_back(v);
    }
    return w;
}

inline void append(Words& to, const Words& more) { to.insert(to.end(), more.begin(), more.end()); }

// The words addToChunk produces for d, through both passes of a chunk.
inline Words descriptionWords(QLPresetDescription& d)
{
    QLChunk c;
    d.addToChunk(c);
    c.allocate();
    c.position = 0;
    d.addToChunk(c);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(c.data);
    return toWords(Bytes(b, b + c.heldWords * 4u));
}

// A preset file: header (size word = whole file), optional description, body.
inline Words presetFile(const Words& body, QLPresetDescription* description = nullptr, float tempo = 120.0f,
                        float sampleRate = 44100.0f)
{
    Words w{0, static_cast<uint32_t>(QLLIB::getPresetVersion()), floatBits(tempo), floatBits(sampleRate),
            description ? kDescribed : kPlain};
    if (description)
        append(w, descriptionWords(*description));
    append(w, body);
    w[0] = static_cast<uint32_t>(w.size());
    return w;
}

}  // namespace presettest
