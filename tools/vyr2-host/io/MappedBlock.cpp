#include "tools/vyr2-host/io/MappedBlock.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace vyr2host {

namespace {

constexpr size_t kPage = 4096;

}  // namespace

MappedBlock::~MappedBlock() { release(); }

void MappedBlock::allocate(size_t count)
{
    release();
    if (count == 0)
        return;
    if (count > (~size_t(0) - kPage) / sizeof(float))
        throw std::bad_alloc();
    const size_t bytes = (count * sizeof(float) + kPage - 1) / kPage * kPage;
    void* p = nullptr;
    if (posix_memalign(&p, kPage, bytes) != 0)
        throw std::bad_alloc();
#ifdef MADV_POPULATE_WRITE
    // Pages the allocator hands out again are mapped already and cost nothing here. Where
    // the system cannot do it, the pages are mapped when first touched, as usual.
    madvise(p, bytes, MADV_POPULATE_WRITE);
#endif
    data_ = static_cast<float*>(p);
    count_ = count;
}

void MappedBlock::release()
{
    std::free(data_);
    data_ = nullptr;
    count_ = 0;
}

}  // namespace vyr2host
