#pragma once
// The expected hashes of the bit-for-bit renders (bench_bitexact, bench_direct_bitexact),
// committed beside them and checked by the test suite: one line "name hash..." per render,
// as the programs print them. A check renders the settings the list names, compares each
// line and says which differ; a change of bits that is meant is committed with the list
// the program prints after it.
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace zarbench {

class HashCheck {
public:
    // False (with a message) when the list cannot be read or holds no line.
    bool load(const char* path)
    {
        file = path;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const size_t space = line.find(' ');
            if (space == std::string::npos || space == 0)
                continue;
            expected[line.substr(0, space)] = line.substr(space + 1);
        }
        if (expected.empty())
            std::fprintf(stderr, "%s: no expected hashes\n", path);
        return !expected.empty();
    }
    bool lists(const std::string& name) const { return expected.count(name) != 0; }
    // The render's printed hashes; same(expected, got) decides whether they match.
    template <class Same>
    void compare(const std::string& name, const std::string& got, Same same)
    {
        seen.insert(name);
        const auto at = expected.find(name);
        if (at == expected.end()) {
            std::printf("%s %s: not in the list\n", name.c_str(), got.c_str());
            ++failures;
        } else if (!same(at->second, got)) {
            std::printf("%s: expected %s, rendered %s\n", name.c_str(), at->second.c_str(), got.c_str());
            ++failures;
        }
    }
    void compare(const std::string& name, const std::string& got)
    {
        compare(name, got, [](const std::string& a, const std::string& b) { return a == b; });
    }
    // 0 when every listed render was made and matched, else 1 with a summary.
    int finish(const char* program)
    {
        for (const auto& e : expected)
            if (!seen.count(e.first)) {
                std::printf("%s: listed, but no such render\n", e.first.c_str());
                ++failures;
            }
        if (failures == 0) {
            std::printf("%zu renders match %s\n", seen.size(), file.c_str());
            return 0;
        }
        std::printf("%d of %zu renders differ from %s: the output changed bits. If that is meant, "
                    "commit the list %s prints now.\n",
                    failures, expected.size(), file.c_str(), program);
        return 1;
    }

private:
    std::string file;
    std::map<std::string, std::string> expected;
    std::set<std::string> seen;
    int failures = 0;
};

}  // namespace zarbench
