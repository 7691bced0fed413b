// The chunk reader and the objects read from chunks. The first input byte picks a reader:
// an operation script over a bare QLChunk, or one of the saved objects (tables, button and
// list lines, glide table, zones, data matrices, the sequencer's mouse area, the MIDI
// program list) reading the rest of the input as chunk words. Every object is then written
// back: its counting pass and its writing pass must agree, whatever it read.
#include <cstdlib>
#include <memory>

#include "QLLib/foundation/QLBPMChangeManager.h"
#include "QLLib/foundation/QLChunk.h"
#include "QLLib/foundation/QLMemoryManager.h"
#include "QLLib/foundation/QLSystemInfo.h"
#include "QLLib/models/QLBtnLine.h"
#include "QLLib/models/QLDataMatrixMonoFloat.h"
#include "QLLib/models/QLDataMatrixPolyFloat.h"
#include "QLLib/models/QLGlideTable.h"
#include "QLLib/models/QLListLine.h"
#include "QLLib/models/QLTable.h"
#include "QLLib/models/QLTableXY.h"
#include "QLLib/models/QLZone.h"
#include "QLLib/models/QLZoneHandler.h"
#include "QLLib/presets/QLMidiPrgList.h"
#include "fuzz/FuzzSupport.h"
#include "plugin/engine/QLMouseAreaChunk.h"

namespace {

enum Reader {
    kScript,
    kTableXY,
    kBtnLine,
    kListLine,
    kTable,
    kGlideTable,
    kZone,
    kZoneHandler,
    kMatrixMono,
    kMatrixPoly,
    kMouseArea,
    kPrgList,
    kNumReaders
};

struct System {
    QLMemoryManager memory;
    QLBPMChangeManager tempo;
    QLSystemInfo info{16, &memory, &tempo};
};

System& system()
{
    static System* s = new System;  // lives to the end: objects register with it
    return *s;
}

QLChunk* chunkOf(const std::vector<uint32_t>& w)
{
    QLChunk* c = new QLChunk;
    uint32_t* copy = new uint32_t[w.empty() ? 1 : w.size()];
    std::copy(w.begin(), w.end(), copy);
    c->attach(copy, (uint32_t)w.size());
    return c;
}

// Every read operation of the chunk, in an order the input chooses.
void runScript(vyr2fuzz::ByteReader& in)
{
    const unsigned ops = in.next() % 48u;
    std::vector<uint8_t> script;
    for (unsigned i = 0; i < ops; ++i)
        script.push_back(in.next());
    std::unique_ptr<QLChunk> c(chunkOf(vyr2fuzz::words(in.rest(), in.left())));
    char buf[64];
    for (uint8_t op : script) {
        switch (op % 14u) {
        case 0: c->getInt(); break;
        case 1: c->getFloat(); break;
        case 2: c->get128Bit(); break;
        case 3: delete[] c->getString(); break;
        case 4: {
            std::string s = "kept";
            c->getString(s);
            break;
        }
        case 5: c->getString(buf, (int)(op / 14u) % (int)sizeof buf); break;
        case 6: c->readNextBytes(buf, (op / 14u) % (unsigned)sizeof buf); break;
        case 7: c->stepBack(); break;
        case 8: c->readHeader(); break;
        case 9: {
            unsigned u;
            c->getVal(u);
            break;
        }
        case 10: {
            float f;
            c->getVal(f);
            break;
        }
        case 11: c->position = op * 3u; break;
        case 12: (void)c->wordsLeft(); break;
        default: {
            QLBitfield128 b;
            c->get128Bit(b);
            break;
        }
        }
    }
}

std::unique_ptr<QLChunkableClass> make(int reader)
{
    QLSystemInfo& sys = system().info;
    switch (reader) {
    case kTableXY: return std::make_unique<QLTableXY>(sys, 16, 0, true);
    case kBtnLine: {
        auto b = std::make_unique<QLBtnLine>(sys, true);
        b->init(16, 1);
        return b;
    }
    case kListLine: {
        auto l = std::make_unique<QLListLine>(sys, true);
        l->init(16, 1);
        return l;
    }
    case kTable: return std::make_unique<QLTable>(sys, 16);
    case kGlideTable: return std::make_unique<QLGlideTable>(&sys, true);
    case kZone: return std::make_unique<QLZone>();
    case kZoneHandler: return std::make_unique<QLZoneHandler>(&sys, 0, true);
    case kMatrixMono: return std::make_unique<QLDataMatrixMonoFloat>(&sys, true, 8, 8, 2, 4);
    case kMatrixPoly: return std::make_unique<QLDataMatrixPolyFloat>(&sys, true, 8, 8, 2, 4, 0.5f);
    case kMouseArea: return std::make_unique<QLMouseAreaChunk>();
    default: return std::make_unique<QLMidiPrgList>();
    }
}

// Writes obj in the two passes and checks that they agree.
std::vector<uint32_t> writeBack(QLChunkableClass& obj)
{
    QLChunk out;
    obj.write(out);
    const uint32_t counted = out.position;
    out.allocate();
    out.position = 0;
    obj.write(out);
    if (out.failed || out.position != counted) {
        std::fprintf(stderr, "write passes disagree: counted %u, wrote %u, failed %d\n", counted, out.position,
                     out.failed);
        std::abort();
    }
    return std::vector<uint32_t>(out.data, out.data + counted);
}

void readObject(int reader, const std::vector<uint32_t>& w)
{
    std::unique_ptr<QLChunkableClass> obj = make(reader);
    std::unique_ptr<QLChunk> skipped(chunkOf(w));
    obj->read(*skipped, true);
    std::unique_ptr<QLChunk> c(chunkOf(w));
    obj->read(*c, false);
    writeBack(*obj);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyr2fuzz::sandbox();
    vyr2fuzz::ByteReader in(data, size);
    const int reader = in.next() % kNumReaders;
    if (reader == kScript)
        runScript(in);
    else
        readObject(reader, vyr2fuzz::words(in.rest(), in.left()));
    vyr2fuzz::forgetBoxes();
    return 0;
}

extern "C" int VYR2FuzzSeeds(const char* dir)
{
    vyr2fuzz::sandbox();
    bool ok = true;
    // Each object's own words, as written by a fresh object.
    static const char* const names[kNumReaders] = {"script",     "tablexy",     "btnline",    "listline",
                                                   "table",      "glidetable",  "zone",       "zonehandler",
                                                   "matrixmono", "matrixpoly",  "mousearea",  "prglist"};
    for (int r = kTableXY; r < kNumReaders; ++r) {
        std::unique_ptr<QLChunkableClass> obj = make(r);
        std::vector<uint32_t> w = writeBack(*obj);
        std::vector<uint8_t> bytes = {(uint8_t)r};
        for (uint32_t v : w)
            vyr2fuzz::appendWord(bytes, v);
        ok &= vyr2fuzz::writeSeed(dir, (std::string("seed-") + names[r]).c_str(), bytes);
    }
    // A script that reads a header, a text and a few words of a chunk that holds them.
    QLChunk c;
    for (int pass = 0; pass < 2; ++pass) {
        c.position = pass == 0 ? 0 : QLChunk::kHeaderWords;
        if (pass == 0)
            c.writeHeader(false);
        c.addString("a text of some length");
        c.addInt(-7);
        c.addFloat(0.25f);
        c.add128Bit(QLBitfield128{{1, 2, 3, 4}});
        if (pass == 0)
            c.allocate();
        else
            c.writeHeader(false);
    }
    std::vector<uint8_t> script = {kScript, 6, 8, 3, 0, 1, 2, 3};
    for (uint32_t i = 0; i < c.heldWords; ++i)
        vyr2fuzz::appendWord(script, c.data[i]);
    ok &= vyr2fuzz::writeSeed(dir, "seed-script", script);
    return ok ? 1 : 0;
}
