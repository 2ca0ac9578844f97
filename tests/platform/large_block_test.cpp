#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/large_block.h"

namespace {

// Small and large blocks are usable over their whole length; large ones start on a 2 MB
// boundary; freeing null does nothing.
TEST(LargeBlock, BlocksOfEverySizeAreUsable)
{
    const std::size_t largePage = std::size_t(2) << 20;
    for (const std::size_t bytes : {std::size_t(0), std::size_t(1), std::size_t(4096), largePage - 1, largePage,
                                    3 * largePage + 17, 20 * largePage + 4097}) {
        unsigned char *block = static_cast<unsigned char *>(Platform::allocateBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        if (bytes >= largePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % largePage, 0u) << bytes;
        }
        if (bytes > 0) {
            std::memset(block, 0xab, bytes);
            EXPECT_EQ(block[bytes - 1], 0xab);
        }
        Platform::freeBlock(block);
    }
    Platform::freeBlock(nullptr);
    // A size no system can give.
    EXPECT_EQ(Platform::allocateBlock(~std::size_t(0) - 1), nullptr);
}

}  // namespace
