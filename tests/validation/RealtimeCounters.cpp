// Allocation and lock counting on render threads; see RealtimeCounters.h.
#include "tests/validation/RealtimeCounters.h"

#include <execinfo.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "tests/support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VYR2_RT_COUNTERS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VYR2_RT_COUNTERS 0
#endif
#endif
#ifndef VYR2_RT_COUNTERS
// Reached with the macro still undefined when no sanitizer is on, including under clang, where
// __has_feature exists but both tests above are false.
#define VYR2_RT_COUNTERS 1
#endif

namespace rtcheck {
namespace {

// note() and the replaced function take the first two slots, so a kept stack shows 26 callers at
// most; deeper ones are cut off.
constexpr int kMaxFrames = 28;

// Fixed size, so keeping a stack inside malloc needs no heap of its own.
struct Record {
    int kind;  // 0 allocation, 1 lock
    int depth;
    void* frames[kMaxFrames];
};

// Plain data only: these are touched from inside malloc.
thread_local int tInRender = 0;
// Up while note() works. Whatever backtrace allocates or locks comes back into the hooks, and this
// flag lets it through uncounted instead of recursing.
thread_local int tInHook = 0;
std::atomic<long> gAllocations{0};
std::atomic<long> gLocks{0};
// Index of the next free slot in gRecords.
std::atomic<int> gRecordCount{0};
Record gRecords[kMaxRecords];

// Called first by every replacement below. Both flags are thread-local, so a call counts only when
// its own thread is rendering, whatever other threads do at that moment.
[[maybe_unused]] void note(int kind)
{
    if (!tInRender || tInHook)
        return;
    tInHook = 1;
    (kind == 0 ? gAllocations : gLocks).fetch_add(1);
    // The atomic increment gives each thread a slot of its own, so two render threads never write
    // the same record.
    const int index = gRecordCount.fetch_add(1);
    if (index < kMaxRecords) {
        Record& r = gRecords[index];
        r.kind = kind;
        r.depth = backtrace(r.frames, kMaxFrames);
    } else {
        // The store is full: the call is still counted above, but its stack is dropped. Pulling
        // the index back keeps it from climbing with every further call.
        gRecordCount.store(kMaxRecords);
    }
    tInHook = 0;
}

// backtrace loads its unwinder on first use, which allocates: do that before any render.
[[maybe_unused]] const int gPrimed = [] {
    void* frames[2];
    return backtrace(frames, 2);
}();

// "/path/lib.so(+0x1234) [0x...]" or "/path/lib.so(sym+0x10) [0x...]": a frame that
// backtrace_symbols could not name gets its function and line from addr2line.
std::string symbolise(const char* text)
{
    static std::map<std::string, std::string> known;
    auto found = known.find(text);
    if (found != known.end())
        return found->second;
    std::string& result = known[text];
    std::string s(text);
    const size_t open = s.find("(+0x");
    // The search starts at the bracket found above, so a ')' earlier in the path is not taken for
    // the closing one.
    const size_t close = s.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return s;
    const std::string file = s.substr(0, open);
    // Skips "(+" and stops before ")". In "/a/lib.so(+0x1234)" open is 9 and close 17, so 6
    // characters from index 11 give "0x1234", the offset within the file that addr2line expects.
    const std::string offset = s.substr(open + 2, close - open - 2);
    std::string out;
    // Without a usable answer from addr2line the raw text stands in, and is remembered so that the
    // command is not tried again for it.
    if (testsupport::runCommand({"addr2line", "-f", "-C", "-e", file, offset}, &out) != 0 || out.empty())
        return result = s;
    // addr2line -f puts the function and its location on separate lines; a frame has to stay on
    // one line of the report.
    for (char& c : out)
        if (c == '\n')
            c = ' ';
    // With no slash in the path, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    return result = file.substr(file.rfind('/') + 1) + ": " + out;
}

}  // namespace

bool available() { return VYR2_RT_COUNTERS != 0; }

// A flag and not a depth: scopes on one thread must not be nested, as the end of the inner one
// would stop the counting for the outer.
RenderScope::RenderScope() { tInRender = 1; }
RenderScope::~RenderScope() { tInRender = 0; }

// Totals since the program started, never reset. Callers take one reading before and one after and
// subtract; the three loads are separate, so read while no render is running for figures that
// belong together.
Counts counts()
{
    Counts c;
    c.allocations = gAllocations.load();
    c.locks = gLocks.load();
    c.records = gRecordCount.load();
    return c;
}

std::vector<Event> events(int from)
{
    std::vector<Event> out;
    // Runs parallel to out: seen[k] is the record that out[k] was made from.
    std::vector<const Record*> seen;
    const int n = gRecordCount.load();
    for (int i = from < 0 ? 0 : from; i < n && i < kMaxRecords; ++i) {
        const Record& r = gRecords[i];
        bool repeated = false;
        for (size_t k = 0; k < seen.size() && !repeated; ++k) {
            const Record& o = *seen[k];
            // The depths are compared first, because only the first depth entries of frames were
            // filled in for a record.
            if (o.kind == r.kind && o.depth == r.depth &&
                std::memcmp(o.frames, r.frames, sizeof(void*) * static_cast<size_t>(r.depth)) == 0) {
                ++out[k].times;
                repeated = true;
            }
        }
        if (repeated)
            continue;
        seen.push_back(&r);
        Event e;
        e.kind = r.kind == 0 ? "allocation" : "lock";
        // Leaves out the same two frames as the loop below. The clamp keeps the start from passing
        // the end on a very short stack: depth 5 gives 3 addresses, depth 1 gives none.
        e.addresses.assign(r.frames + (r.depth < 2 ? r.depth : 2), r.frames + r.depth);
        // One malloc'ed block holds the array and its strings, so a single free releases it. On
        // failure it is null, and the event keeps its addresses without names.
        char** names = backtrace_symbols(r.frames, r.depth);
        // Frame 0 is note(), frame 1 the replaced function: start at its caller, and stop
        // after the host library's render call (what lies below is the test).
        for (int f = 2; names && f < r.depth; ++f) {
            e.frames.push_back(symbolise(names[f]));
            if (e.frames.back().find("RTASHostInstance::render") != std::string::npos)
                break;
        }
        std::free(names);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace rtcheck

#if VYR2_RT_COUNTERS
// The C library's own entry points, under the names it exports for exactly this purpose.
extern "C" {
// Calling plain malloc from the replacement would only reach the replacement again, without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}
// Binds the private name to glibc's own versioned symbol at link time, so the hook needs no lookup
// while it runs. This version tag is the x86-64 one.
__asm__(".symver vyr2RealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver vyr2RealMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
extern "C" int vyr2RealMutexLock(pthread_mutex_t*);
extern "C" int vyr2RealMutexTrylock(pthread_mutex_t*);

extern "C" {

void* malloc(size_t size)
{
    rtcheck::note(0);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    rtcheck::note(0);
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size)
{
    rtcheck::note(0);
    return __libc_realloc(p, size);
}

// A release counts as a heap call of kind 0, so a new and delete pair adds 2. Freeing null does no
// heap work and is not counted.
void free(void* p)
{
    if (p)
        rtcheck::note(0);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size)
{
    rtcheck::note(0);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    rtcheck::note(0);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    // A power of two shares no bit with the number below it: 16 & 15 is 0, while 24 & 23 is 16 and
    // is refused. Refused calls are not counted and leave *out alone.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return 22;  // EINVAL
    rtcheck::note(0);
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* m)
{
    rtcheck::note(1);
    return vyr2RealMutexLock(m);
}

// An attempt counts as a lock even when the mutex turns out to be taken.
int pthread_mutex_trylock(pthread_mutex_t* m)
{
    rtcheck::note(1);
    return vyr2RealMutexTrylock(m);
}

}  // extern "C"

// operator new and delete go through malloc and free above; replaced here as well so that
// a library with its own operator new is counted all the same.
void* operator new(size_t size)
{
    // operator new must return a non-null pointer even for size 0, where malloc may return null;
    // hence at least one byte.
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return malloc(size ? size : 1); }
// Every form of new here gets its memory from the malloc family, so plain free suits them all and
// the sized forms can ignore the size.
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void* operator new(size_t size, std::align_val_t al)
{
    void* p = nullptr;
    // posix_memalign refuses alignments below the size of a pointer, so a request for 4 is raised
    // to 8 on a 64-bit system.
    if (posix_memalign(&p, static_cast<size_t>(al) < sizeof(void*) ? sizeof(void*) : static_cast<size_t>(al),
                       size ? size : 1) == 0)
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t al) { return operator new(size, al); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }
#endif
