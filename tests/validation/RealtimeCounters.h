#pragma once
// Counts heap allocations and mutex locks made on a thread while it is inside a render call.
//
// The test program replaces malloc, calloc, realloc, the aligned allocators, the global
// operator new and pthread_mutex_lock (exported from the executable, so the dlopen'ed bundle
// resolves to them too). The replacements forward to the C library and, while the calling
// thread's render flag is up, count the call and keep its stack. Under AddressSanitizer the
// allocator belongs to the sanitizer (address or thread), so nothing is replaced and
// available() is false.
#include <string>
#include <vector>

namespace rtcheck {

// False when the counters are not built (sanitizer build).
bool available();

// Raises the calling thread's render flag for its lifetime.
class RenderScope {
public:
    RenderScope();
    ~RenderScope();
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
};

// Stacks kept at most, over the whole run.
constexpr int kMaxRecords = 256;

struct Counts {
    long allocations = 0;
    long locks = 0;
    int records = 0;  // stacks kept so far (at most kMaxRecords)
};
Counts counts();

// One kept stack: what was called, the symbolised frames and the raw return addresses
// (from the replaced function's caller on), which need no symbols.
struct Event {
    std::string kind;  // "allocation" or "lock"
    int times = 1;     // kept stacks that were the same
    std::vector<std::string> frames;
    std::vector<void*> addresses;
};
// Stacks kept from record index `from` on (see Counts::records). Symbolises through
// backtrace_symbols and addr2line, so call it outside a render.
std::vector<Event> events(int from);

}  // namespace rtcheck
