#include "platform/large_block.h"

#include <algorithm>
#include <cstdlib>

#include "platform/system.h"
#include "platform/worker_pool.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace Platform {

namespace {

// Pages of a fresh block are made on first touch, each zeroed by the system on the thread that
// touches it. A block from this size on has its pages touched side by side, so that the thread
// that fills it does not zero them one after the other.
const std::size_t touchSideBySide = std::size_t(16) << 20;

void touchPages(unsigned char *block, std::size_t bytes)
{
    const std::size_t largePage = std::size_t(2) << 20, page = 4096;
    const std::size_t largePages = (bytes + largePage - 1) / largePage;
    const int ranges = int(std::min<std::size_t>(std::size_t(processorCount()), largePages / 2));
    if (ranges < 2)
        return;
    // Each range its own large pages, every small page of them written once.
    auto touch = [&](int r) {
        const std::size_t begin = largePages * std::size_t(r) / std::size_t(ranges) * largePage;
        const std::size_t end = std::min(bytes, largePages * std::size_t(r + 1) / std::size_t(ranges) * largePage);
        for (std::size_t at = begin; at < end; at += page)
            block[at] = 0;
    };
    WorkerPool::process().run(ranges, touch);
}

}  // namespace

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
    if (block && bytes >= touchSideBySide)
        touchPages(static_cast<unsigned char *>(block), bytes);
    return block;
}

void freeBlock(void *block) noexcept { std::free(block); }

}  // namespace Platform
