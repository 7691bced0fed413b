#pragma once
// A fixed block of floats whose memory pages are all mapped by the one call that allocates
// it, instead of one page fault at a time when each page is first touched. The file
// classes' blocks are touched in full by every render of more than a few seconds, and on a
// virtual machine a page fault costs several times its share of a mapping done at once.
#include <cstddef>

namespace vyr2host {

class MappedBlock {
public:
    MappedBlock() = default;
    ~MappedBlock();
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    // Holds `count` floats afterwards (their values unspecified); the memory held before is
    // released. Throws std::bad_alloc when the system has no memory for it.
    void allocate(size_t count);
    void release();

    float* data() { return data_; }
    const float* data() const { return data_; }
    size_t size() const { return count_; }

private:
    float* data_ = nullptr;
    size_t count_ = 0;
};

}  // namespace vyr2host
