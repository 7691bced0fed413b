/*
 * Locates sample files below a folder, reads them into float channels and converts their paths to
 * the stored relative form. findAndLoadSample() starts a recursion that leaves the loading, and so
 * the verdict on each match, to the caller's function. addSamplePath() relies on
 * shortenSamplePath(), which looks the content prefix up anew on every call.
 */
#include "QLLib/sampler/QLSampleSearch.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "QLLib/foundation/QLAligned.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLRegistry.h"
#include "QLLib/sampler/QLAudioFileAIFF.h"
#include "QLLib/sampler/QLAudioFileWAV.h"
#include "platform/macos/Carbon.h"

namespace {

constexpr size_t kPathBuffer = 1024;

int searchFolder(const std::string& folder, const std::string& fileName,
                 const std::function<int(const std::string&)>& load, int depth)
{
    // The start folder has depth 0, so folders at depth 16 are still listed and deeper ones give
    // 0.
    if (depth > kMaxSampleSearchDepth || folder.size() >= kPathBuffer)
        return 0;
    // The listing (folders and regular files only, no links) is copied out, so the
    // recursion below does not hold it open.
    std::vector<std::string> names;
    std::vector<unsigned char> isFolder;
    {
        QLFileio listing;
        int count = 0;
        std::vector<char> text(folder.begin(), folder.end());
        text.push_back(0);
        char** items = listing.scanfolder(text.data(), &count);
        for (int i = 0; items && i < count; ++i) {
            names.emplace_back(items[i]);
            // Without a directory array each entry counts as a file and is not descended into.
            isFolder.push_back(listing.isDirectory ? listing.isDirectory[i] : 0);
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (isFolder[i]) {
            std::string sub = folder + names[i];
            // The slash matters because names are appended directly: "Keys" in "/S/" must become
            // "/S/Keys/" before a file name follows.
            if (sub.back() != '/')
                sub += '/';
            if (sub.size() < kPathBuffer && searchFolder(sub, fileName, load, depth + 1))
                return 1;
        } else if (names[i] == fileName) {
            const std::string path = folder + fileName;
            if (path.size() < kPathBuffer && load(path))
                return 1;
        }
    }
    return 0;
}

}  // namespace

std::string contentSamplesPrefix()
{
    char value[512] = {};
    getkeyvalue("contentpath", value);
    std::string prefix = value;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    return prefix + "Samples/";
}

void shortenSamplePath(std::string& path)
{
    // With prefix "/Lib/Samples/", "/Lib/Samples/Piano/C3.wav" becomes "Piano/C3.wav"; a path
    // without the prefix stays as it is.
    const std::string prefix = contentSamplesPrefix();
    const size_t at = path.find(prefix);
    if (at != std::string::npos)
        path.erase(at, prefix.size());
}

int findAndLoadSample(const std::string& folder, const std::string& fileName,
                      const std::function<int(const std::string&)>& load)
{
    if (fileName.empty())
        return 0;
    return searchFolder(folder, fileName, load, 0);
}

bool waitForAudioSide(std::atomic<int>& inUse)
{
    // Both loops stop once the word reads 0, otherwise after 250 * 8 = 2000 yields; the caller
    // must check the result, since false means the data is still in use.
    for (int pass = 0; pass < 250 && inUse.load() != 0; ++pass)
        for (int poll = 0; poll < 8 && inUse.load() != 0; ++poll)
            Delay(0, nullptr);
    return inUse.load() == 0;
}

unsigned int readSampleFile(const char* path, float*& left, float*& right, uint32_t& rate)
{
    left = right = nullptr;
    const size_t n = path ? std::strlen(path) : 0;
    if (n == 0)
        return 0;
    // The cast to unsigned char keeps tolower() defined for bytes above 127.
    const char last = (char)std::tolower((unsigned char)path[n - 1]);
    std::unique_ptr<QLAudioFileBase> reader;
    if (last == 'f')
        reader.reset(new QLAudioFileAIFF());
    else if (last == 'v')
        reader.reset(new QLAudioFileWAV());
    else
        return 0;
    const unsigned int count = reader->openFile(path);
    // count + 1 floats must fit an int-sized aligned block.
    if (count == 0 || count > 0x1FFFFFF0u)
        return 0;
    rate = reader->sampleRate;
    float* l = QLAlocAlignedQLFloat((int)count + 1);
    float* r = QLAlocAlignedQLFloat((int)count + 1);
    float* channels[2] = {l, r};
    // The outputs are still null here, so a failure hands the caller no pointer to a freed block.
    if (!l || !r || !reader->getData(channels)) {
        QLDeAlocAligned(l);
        QLDeAlocAligned(r);
        return 0;
    }
    // The extra entry at index count lets interpolation from the last frame read its successor
    // within the block.
    l[count] = 0.0f;
    r[count] = 0.0f;
    left = l;
    right = r;
    return count;
}

void addSamplePath(QLChunk& chunk, std::string& path)
{
    if (path.empty()) {
        chunk.addString("empty");
        return;
    }
    shortenSamplePath(path);
    chunk.addString(path.c_str());
}
