// zar_render_baseline FILE: writes the comparison renders of ZarRenderSet.h, made with the
// audio callback built for the baseline instruction set alone, to FILE as raw floats.
#include <cstdio>
#include <vector>

#include "tests/plugin/engine/ZarRenderSet.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zar_render_baseline FILE\n");
        return 2;
    }
    const std::vector<float> out = zarrender::renderAll();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(out.data(), sizeof(float), out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
