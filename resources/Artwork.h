#pragma once
// The editor's artwork: every picture the editor loads, drawn as vector art with real text
// (Cairo and Pango) from the palette and measures of ArtworkStyle.h.
#include <cstdint>
#include <vector>

namespace artwork {

// One picture: its id and file name, the width and height of one frame, and its frame count
// (frames are stacked from the top).
struct Sheet {
    int id;
    const char* name;
    int width;
    int frameHeight;
    int frames;
};

// The picture's pixels as straight (not premultiplied) R, G, B, A bytes, frames stacked.
std::vector<uint8_t> draw(const Sheet& sheet);

}  // namespace artwork
