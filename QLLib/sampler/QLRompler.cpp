#include "QLLib/sampler/QLRompler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLFileio.h"
#include "QLLib/foundation/QLLIB.h"
#include "QLLib/foundation/QLMessageBox.h"
#include "QLLib/foundation/QLStreamChunk.h"
#include "QLLib/sampler/QLDataPrint.h"
#include "QLLib/sampler/QLSamplerChunks.h"

namespace {

constexpr int kLoadFailedMagic = 0x018E48DA;
constexpr int kPathBuffer = 1024;
// The smallest zone record: seven zone words and an older sample header of five.
constexpr uint64_t kMinZoneWords = 12;

const charToAdd adds[] = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5}, {'g', 7}, {'a', 9}, {'h', 11}, {'#', 1}};
const charToAdd addsoct[] = {{'0', 12}, {'1', 24}, {'2', 36}, {'3', 48}, {'4', 60},
                             {'5', 72}, {'6', 84}, {'7', 96}, {'8', 108}, {'9', 120}};

// Table value of the character at i of s; a position outside s counts 0.
int lookup(const std::string& s, long i, const charToAdd* table, unsigned count)
{
    return i >= 0 && i < (long)s.size() ? getValFor(s[(size_t)i], table, count) : 0;
}

int rootKeyOf(const std::string& path)
{
    const size_t sep = path.find_last_of("/\\");
    const size_t from = sep == std::string::npos ? 0 : sep + 1;
    const size_t dot = path.find('.', from + 1);
    const std::string stem = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    const long n = (long)stem.size();
    int octave;
    long p;
    if (n >= 2 && stem[(size_t)(n - 2)] == '-') {
        octave = 0;
        p = n - 3;
    } else {
        octave = lookup(stem, n - 1, addsoct, 10);
        p = n - 2;
    }
    return octave + lookup(stem, p, adds, 8) + lookup(stem, p - 1, adds, 8);
}

}  // namespace

QLRompler::QLRompler() { classTag = 3; }

QLRompler::~QLRompler() { clear(); }

void QLRompler::clear()
{
    for (QLSampleZone* z : zones)
        delete z;
    zones.clear();
}

// ---- chunks and files ----

void QLRompler::write(QLChunk& chunk)
{
    chunk.addInt((int)zones.size());
    for (QLSampleZone* z : zones)
        z->write(chunk);
}

int QLRompler::read(QLChunk& chunk, bool skip)
{
    if (!skip)
        clear();
    loadQLRom(chunk, skip);
    return 1;
}

void QLRompler::loadQLRom(QLChunk& chunk, bool discard)
{
    headerFlag = chunk.tempo == 1.0f ? 1 : 0;
    const int count = chunk.getInt();
    for (int i = 0; i < count && !chunk.failed; ++i) {
        if (wordsRemaining(chunk) < kMinZoneWords) {
            markDamaged(chunk);
            break;
        }
        QLSampleZone* zone = new QLSampleZone();
        const int ok = zone->read(chunk, discard);
        if (chunk.failed) {  // the record ended early: nothing of it is kept
            delete zone;
            break;
        }
        if (ok != 1)
            QLMSGBOX("TODO CHUNK ERROR");
        if (discard)
            delete zone;
        else
            zones.push_back(zone);
    }
}

void QLRompler::loadQLRom(const char* path)
{
    QLStreamChunk chunk;
    if (path && std::strlen(path) >= 2)
        chunk.openRead(path);
    if (chunk.file.isOpen() && (int)chunk.formatId == kFileMagic) {
        clear();
        loadQLRom(chunk, false);
        presetName = getFileNameWithoutExtension(path);
        return;
    }
    if (chunk.file.isOpen() && (int)chunk.formatId != kLoadFailedMagic)
        QLMSGBOX("\t This is no valid %s format!", QLLIB::getApplicationName());
    QLMSGBOX("loading ROM file from %s failed", path ? path : "(null)");
}

void QLRompler::saveQLRom(const char* path)
{
    setZonesToChunkSave(true);
    if (path && std::strlen(path) >= 2) {
        QLStreamChunk chunk;
        chunk.tempo = headerFlag ? 1.0f : 0.0f;
        chunk.sampleRate = 44100.0f;
        chunk.openWrite(path);
        if (chunk.file.isOpen()) {
            write(chunk);
            // Closing puts the file's length in words into word 0.
            chunk.close();
        }
    }
    setZonesToChunkSave(false);
}

// ---- zones from files ----

QLSampleZone* QLRompler::addZone(int key, int highKey, char* path)
{
    QLSampleZone* zone = new QLSampleZone(key, highKey, key);
    if (path)
        zone->sample.load(path, nullptr, nullptr);
    zones.push_back(zone);
    return zone;
}

void QLRompler::importByRootkeyName(const char* folder)
{
    if (!folder)
        return;
    std::vector<std::string> names;
    int count = 0;
    QLFileio listing;
    std::vector<char> dir(folder, folder + std::strlen(folder) + 1);
    listing.scandir(dir.data(), &count, &names);
    for (const std::string& name : names) {
        std::string path = std::string(folder) + name;
        if (path.size() >= (size_t)kPathBuffer || path.size() <= 2)
            continue;
        const char last = path[path.size() - 1], before = path[path.size() - 2];
        if (!((last == 'v' && before == 'a') || (last == 'V' && before == 'A')))
            continue;
        const int key = rootKeyOf(path);
        std::vector<char> text(path.begin(), path.end());
        text.push_back(0);
        addZone(key, key, text.data());
    }
}

void QLRompler::reaload(const char* folder, std::string& failures)
{
    if (!folder)
        return;
    for (QLSampleZone* z : zones) {
        std::string base = folder;
        if (!base.empty() && base.back() != '/')
            base += '/';
        const std::string name = sampleNameAsFileName(z->sample.sampleName);
        base += name;
        bool loaded = false;
        if (!name.empty() && base.size() + 4 < (size_t)kPathBuffer)
            for (const char* ext : {".wav", ".Wav", ".WAV"}) {
                std::string path = base + ext;
                std::vector<char> text(path.begin(), path.end());
                text.push_back(0);
                if (z->sample.load(text.data(), nullptr, nullptr)) {
                    loaded = true;
                    break;
                }
            }
        if (!loaded)
            failures += base + ".WAV\n";
    }
}

void QLRompler::extractFiles(const char* folder)
{
    if (!folder)
        return;
    for (QLSampleZone* z : zones)
        z->sample.save(folder);
}

// ---- lookup and mapping ----

QLSampleZone* QLRompler::getZoneByKey(int key, int velocity)
{
    for (QLSampleZone* z : zones)
        if (z->lowKey <= key && key <= z->highKey && z->lowVelocity <= velocity && velocity <= z->highVelocity)
            return z;
    return nullptr;
}

QLSampleZone* QLRompler::getZoneByKey(int key)
{
    for (QLSampleZone* z : zones)
        if (z->lowKey <= key && key <= z->highKey)
            return z;
    return nullptr;
}

void QLRompler::createMap(QLSampleZone* map[128][128])
{
    for (QLSampleZone* z : zones) {
        const int k0 = std::max(z->lowKey, 0), k1 = std::min(z->highKey, 127);
        const int v0 = std::max(z->lowVelocity, 0), v1 = std::min(z->highVelocity, 127);
        for (int k = k0; k <= k1; ++k)
            for (int v = v0; v <= v1; ++v)
                map[k][v] = z;
    }
}

bool QLRompler::covered(int key) const
{
    for (const QLSampleZone* z : zones)
        if (z->lowKey <= key && key <= z->highKey)
            return true;
    return false;
}

void QLRompler::mapUp()
{
    for (QLSampleZone* z : zones) {
        if (z->highKey >= 127)
            continue;
        int k = z->highKey + 1;
        while (k <= 127 && !covered(k))
            ++k;
        z->highKey = k <= 127 ? k - 1 : 127;
    }
}

void QLRompler::mapDown()
{
    for (QLSampleZone* z : zones) {
        if (z->lowKey <= 0)
            continue;
        int k = z->lowKey - 1;
        while (k >= 0 && !covered(k))
            --k;
        z->lowKey = k >= 0 ? k + 1 : 0;
    }
    mapUp();
}

void QLRompler::mapEqual()
{
    for (QLSampleZone* z : zones) {
        if (z->lowKey <= 0)
            continue;
        int k = z->lowKey - 1;
        while (k >= 0 && !covered(k))
            --k;
        if (k < 0)
            z->lowKey = 0;
        else
            z->lowKey -= (z->lowKey - (k + 1)) / 2;
    }
    mapUp();
}

void QLRompler::addZoneRange(int direction)
{
    for (QLSampleZone* z : zones)
        (direction == -1 ? z->lowKey -= 1 : z->highKey += 1);
}

void QLRompler::moveRootNotes(int keys)
{
    for (QLSampleZone* z : zones)
        z->rootKey += keys;
}

void QLRompler::moveZones(int keys)
{
    for (QLSampleZone* z : zones) {
        z->lowKey += keys;
        z->highKey += keys;
        z->rootKey += keys;
    }
}

void QLRompler::delZone(QLSampleZone* zone)
{
    auto it = std::find(zones.begin(), zones.end(), zone);
    if (it == zones.end())
        return;
    zones.erase(it);
    delete zone;
}

// ---- batch edits ----

void QLRompler::crop()
{
    // Only shortening: the arrays are not reallocated, so a loop end beyond the
    // frames held would let readers run past them.
    for (QLSampleZone* z : zones)
        if (z->sample.loopEnd >= 0 && z->sample.loopEnd <= z->sample.frames) {
            z->sample.frames = z->sample.loopEnd;
            z->sample.framesAsFloat = (float)z->sample.loopEnd;
        }
}

void QLRompler::cutStart(int n)
{
    if (n == 0)
        return;
    for (QLSampleZone* z : zones)
        if (z->sample.left)
            z->sample.cutStart(n);
}

void QLRompler::cutEnd(int n)
{
    if (n == 0)
        return;
    for (QLSampleZone* z : zones)
        z->sample.cutEnd(n);
}

void QLRompler::normalize()
{
    for (QLSampleZone* z : zones)
        z->sample.normalize(1.0f);
}

void QLRompler::multiNormalize()
{
    float peak = 0.0f;
    for (QLSampleZone* z : zones)
        peak = std::max(peak, z->sample.getMax());
    if (peak == 0.0f)
        return;
    const float gain = 32767.0f / peak * 0.99f;
    for (QLSampleZone* z : zones)
        z->sample.mult(gain);
}

void QLRompler::xfade(int size, int second)
{
    for (QLSampleZone* z : zones)
        z->sample.xfade(size, second);
}

void QLRompler::setLoopAll(QLSampleZone* reference)
{
    if (!reference)
        return;
    for (QLSampleZone* z : zones) {
        if (z == reference)
            continue;
        z->sample.nextZero(true, reference->sample.loopStart);
        z->sample.nextZero(false, reference->sample.loopEnd);
    }
}

void QLRompler::setLoop(bool on)
{
    for (QLSampleZone* z : zones)
        z->sample.loopOn = on ? 1 : 0;
}

void QLRompler::setTuneAll(float tune)
{
    for (QLSampleZone* z : zones)
        z->tune = tune;
}

void QLRompler::setZonesToChunkSave(bool on)
{
    for (QLSampleZone* z : zones)
        z->sample.storeSamples = on ? 1 : 0;
}

void QLRompler::selectByText(const char* text)
{
    for (QLSampleZone* z : zones)
        z->selected = 0;
    if (!text)
        return;
    for (QLSampleZone* z : zones)
        if (z->sample.sampleName.find(text) != std::string::npos)
            z->selected = 1;
}
