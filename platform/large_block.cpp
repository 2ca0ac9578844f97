#include "platform/large_block.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace Platform {

void *allocateBlock(std::size_t bytes) noexcept
{
    const std::size_t largePage = std::size_t(2) << 20;
    if (bytes < largePage)
        return std::malloc(bytes > 0 ? bytes : 1);
    if (bytes > ~std::size_t(0) - largePage)
        return nullptr;
    const std::size_t rounded = (bytes + largePage - 1) / largePage * largePage;
    void *block = std::aligned_alloc(largePage, rounded);
#ifdef MADV_HUGEPAGE
    // Advice only: without large pages the block is used as it is.
    if (block)
        madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

void freeBlock(void *block) noexcept { std::free(block); }

}  // namespace Platform
