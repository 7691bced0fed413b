#pragma once
// Where the samplers keep and look for their sample files: the content samples folder
// (the preference "contentpath", then "Samples/"), the stored form of a sample path
// (relative to that folder when it lies there), the search for a sample whose folder
// has moved, and the loading steps both samplers share. UI thread: file I/O.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLChunk;

// "contentpath" + '/' (when missing) + "Samples/"; "Samples/" when the key is absent.
std::string contentSamplesPrefix();
// Erases the first occurrence of the content samples prefix from path.
void shortenSamplePath(std::string& path);
// Depth first through folder (ending in '/') and the folders below it, in listing
// order, for a regular file named exactly fileName; load(path) is tried on each match
// and the first that returns non-zero ends the search (1). Links are not followed and
// the search goes at most kMaxSampleSearchDepth folders deep. 0 when nothing loaded.
int findAndLoadSample(const std::string& folder, const std::string& fileName,
                      const std::function<int(const std::string&)>& load);

constexpr int kMaxSampleSearchDepth = 16;

// Waits at most 250 passes of eight yields for the audio side's in-use word to read 0.
bool waitForAudioSide(std::atomic<int>& inUse);
// Reads a WAV ('v') or AIFF ('f') file, chosen by the path's last character in either
// case, into two new 16-byte aligned channels of frames + 1 floats (the last 0). The
// frame count, with rate set; 0 with nothing allocated when the file does not load.
unsigned int readSampleFile(const char* path, float*& left, float*& right, uint32_t& rate);

// Adds the sample path as the samplers store it: "empty" for none, otherwise the path
// shortened (in place) to its form relative to the content samples folder.
void addSamplePath(QLChunk& chunk, std::string& path);

// sampler.loadFile(path, false) for a path held in a string.
template <typename Sampler>
int loadSampleFrom(Sampler& sampler, const std::string& path)
{
    std::vector<char> text(path.begin(), path.end());
    text.push_back(0);
    return sampler.loadFile(text.data(), false);
}
