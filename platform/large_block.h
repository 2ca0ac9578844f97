#pragma once
// Storage for the large arrays of a mesh (the polygon-edge records, the hashed facet centroids).
// A block of 2 MB or more is aligned to 2 MB and, where the system offers it, backed by large
// pages: touching a fresh block of tens of megabytes then costs a few page faults instead of
// thousands. Smaller blocks come from the ordinary heap.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace Platform {

// A block of at least `bytes` bytes, null when none can be had.
void *allocateBlock(std::size_t bytes) noexcept;

// Frees a block of allocateBlock; null is ignored.
void freeBlock(void *block) noexcept;

// A base that gives the arrays of a class (new T[n], delete[]) blocks of allocateBlock.
struct CLargeBlockArrays {
    static void *operator new[](std::size_t bytes)
    {
        void *block = allocateBlock(bytes);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    static void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept { return allocateBlock(bytes); }
    static void operator delete[](void *block) noexcept { freeBlock(block); }
    static void operator delete[](void *block, const std::nothrow_t &) noexcept { freeBlock(block); }
};

// Hands a block back to freeBlock.
struct CBlockRelease {
    void operator()(void *block) const noexcept { freeBlock(block); }
};

// An array of n elements of a trivial type in a block of allocateBlock, the elements not
// initialised; null when no block can be had.
template <class T>
std::unique_ptr<T[], CBlockRelease> allocateLargeArray(std::size_t n)
{
    static_assert(std::is_trivial<T>::value, "the elements are left uninitialised");
    if (n > ~std::size_t(0) / sizeof(T))
        return std::unique_ptr<T[], CBlockRelease>();
    return std::unique_ptr<T[], CBlockRelease>(static_cast<T *>(allocateBlock(n * sizeof(T))));
}

}  // namespace Platform
