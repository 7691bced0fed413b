// Instrument files and the records inside them. The first input byte picks a reader:
// the instrument file loader (the rest written to a ".qlr" file), or an instrument,
// a zone or a sample-data record read from the rest as chunk words, with and without
// skip. A record read with skip must consume exactly what the same record read for
// real consumes; whatever was read is written back, and both passes of the writer
// must agree.
#include <cstdlib>
#include <vector>

#include "QLLib/foundation/QLChunk.h"
#include "QLLib/sampler/QLRompler.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/SamplerFuzz.h"

namespace {

using samplerfuzz::chunkOf;

void writeBack(QLChunkableClass& object)
{
    QLChunk out;
    if (!samplerfuzz::writeTwice(object, out))
        std::abort();  // the counting and the writing pass disagree
}

template <typename Record>
void readBoth(const std::vector<uint32_t>& w)
{
    QLChunk* skipped = chunkOf(w, 1.0f);
    QLChunk* read = chunkOf(w, 1.0f);
    Record a, b;
    a.read(*skipped, true);
    b.read(*read, false);
    if (!skipped->failed && !read->failed && skipped->position != read->position)
        std::abort();
    writeBack(b);
    delete skipped;
    delete read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyr2fuzz::sandbox();
    if (size == 0)
        return 0;
    const std::vector<uint32_t> w = vyr2fuzz::words(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        const std::string path = vyr2fuzz::scratch("in.qlr");
        vyr2fuzz::writeBytes(path, data + 1, size - 1);
        QLRompler r;
        r.loadQLRom(path.c_str());
        writeBack(r);
        break;
    }
    case 1: readBoth<QLRompler>(w); break;
    case 2: readBoth<QLSampleZone>(w); break;
    default: readBoth<QLSampleData>(w); break;
    }
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    vyr2fuzz::sandbox();
    QLRompler r;
    QLSampleZone* a = r.addZone(36, 47, nullptr);
    std::vector<short> l = {1, -2, 3, -4, 5}, rr = {5, 4, 3, 2, 1};
    a->sample.load(l.data(), rr.data(), 5, 22050.0f);
    a->sample.sampleName = "low";
    a->sample.loopOn = 1;
    a->sample.loopEnd = 4;
    r.addZone(48, 60, nullptr);
    const std::string path = vyr2fuzz::scratch("seed.qlr");
    r.saveQLRom(path.c_str());
    std::vector<uint8_t> file = {0};
    const std::vector<uint8_t> bytes = vyr2fuzz::readBytes(path);
    file.insert(file.end(), bytes.begin(), bytes.end());
    bool ok = vyr2fuzz::writeSeed(dir, "seed-qlr", file);
    // The same instrument as chunk words (samples stored), a zone and a path record.
    r.setZonesToChunkSave(true);
    std::vector<uint8_t> chunk = samplerfuzz::seedOf(1, r);
    ok = ok && vyr2fuzz::writeSeed(dir, "seed-instrument", chunk);
    chunk[0] = 2;
    chunk.erase(chunk.begin() + 1, chunk.begin() + 5);  // a zone record: without the count
    ok = ok && vyr2fuzz::writeSeed(dir, "seed-zone", chunk);
    QLSampleData pathRecord;
    pathRecord.load(l.data(), nullptr, 5, 44100.0f);
    pathRecord.filePath = "empty";
    ok = ok && vyr2fuzz::writeSeed(dir, "seed-pathrecord", samplerfuzz::seedOf(3, pathRecord));
    return ok ? 1 : 0;
}
