// Replays a fuzz target over stored inputs without libFuzzer, so that the normal test
// command can run every target's corpus under the plain and the sanitizer builds.
//
//   fuzz_<name> DIR|FILE...   runs the target once per file (folders: every regular
//                             file in them, in name order); fails on a missing argument
//                             or an empty corpus
//   fuzz_<name> --seeds DIR   writes the target's seed inputs into DIR
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"

namespace {

bool runFile(const std::string& path)
{
    std::vector<uint8_t> bytes = vyr2fuzz::readBytes(path);
    // A copy of exactly the file's length, so that a read past the input is caught
    // by the address checker as it would be under libFuzzer.
    uint8_t* copy = new uint8_t[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    LLVMFuzzerTestOneInput(copy, bytes.size());
    delete[] copy;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0)
        return VYR2FuzzSeeds(argv[2]) ? 0 : 1;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR|FILE... | --seeds DIR\n", argv[0]);
        return 2;
    }
    size_t runs = 0;
    for (int a = 1; a < argc; ++a) {
        struct stat st;
        if (stat(argv[a], &st) != 0) {
            std::fprintf(stderr, "%s: not found\n", argv[a]);
            return 1;
        }
        if (!S_ISDIR(st.st_mode)) {
            runFile(argv[a]);
            ++runs;
            continue;
        }
        std::vector<std::string> files;
        if (DIR* d = opendir(argv[a])) {
            while (dirent* e = readdir(d)) {
                const std::string path = std::string(argv[a]) + "/" + e->d_name;
                struct stat fs;
                if (e->d_name[0] != '.' && stat(path.c_str(), &fs) == 0 && S_ISREG(fs.st_mode))
                    files.push_back(path);
            }
            closedir(d);
        }
        std::sort(files.begin(), files.end());
        for (const std::string& f : files) {
            runFile(f);
            ++runs;
        }
    }
    std::printf("%s: %zu inputs replayed\n", argv[0], runs);
    if (runs == 0) {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    return 0;
}
