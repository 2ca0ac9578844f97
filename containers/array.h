#pragma once
// ZQ::Array<T>: the plain growable array (no virtual operations, three words),
// growing by half; and ZQ::BlockArray<T>: the chunked array whose appends never
// move an element.
//
// Both allocate with array new, so every slot of a buffer or block is a
// constructed element, also the slots not in use; elements are stored by
// assignment; a buffer or block is released with array delete, which destroys
// every slot.

#include <climits>
#include <cstdint>
#include <new>
#include <type_traits>

namespace ZQ {

template <class T>
class Array {
public:
    T *items;
    int count;
    int capacity;

    Array() : items(nullptr), count(0), capacity(0) {}

    explicit Array(int initialCapacity) : items(nullptr), count(0), capacity(0) {
        reserve(initialCapacity);
    }

    Array(const Array &src) : items(nullptr), count(0), capacity(0) {
        reserve(src.count);
        if (capacity < src.count)
            return;  // no buffer could be had: stay empty
        count = src.count;
        for (int i = 0; i < count; ++i)
            items[i] = src.items[i];
    }

    ~Array() { release(); }

    Array &operator=(const Array &src) {
        if (this == &src)
            return *this;
        if (count != src.count) {
            release();
            items = nullptr;
            count = 0;
            capacity = 0;
            reserve(src.count);
            if (capacity < src.count)
                return *this;
            count = src.count;
        }
        for (int i = 0; i < src.count; ++i)
            items[i] = src.items[i];
        return *this;
    }

    // Makes this array a copy of source: reallocated when the counts differ, then
    // the elements copied (as assignment does).
    void assign(const Array &source) { *this = source; }

    // Reallocates to exactly n slots keeping the first min(count, n) elements;
    // count becomes min(count, n).  When no buffer can be had the array is unchanged.
    void reserve(int n) {
        if (n < 0)
            n = 0;
        T *fresh = nullptr;
        if (n > 0) {
            fresh = new (std::nothrow) T[n];
            if (fresh == nullptr)
                return;
        }
        const int kept = count < n ? count : n;
        for (int i = 0; i < kept; ++i)
            fresh[i] = items[i];
        release();
        items = fresh;
        capacity = n;
        count = kept;
    }

    // Adds x at the end and returns its index (the old count), or -1 when the array
    // was full and could not grow.  x may be an element of this array.
    int append(const T &x) {
        if (count < capacity) {
            items[count] = x;
        } else {
            T copy(x);  // x may live in the buffer the reallocation releases
            reserve(grownCapacity());
            if (count >= capacity)
                return -1;
            items[count] = copy;
        }
        return count++;
    }

    // Linear search with T's equality: the first equal position and true, or -1 and false.
    bool find(const T &x, int &index) const {
        for (int i = 0; i < count; ++i) {
            if (items[i] == x) {
                index = i;
                return true;
            }
        }
        index = -1;
        return false;
    }

    bool contains(const T &x) const {
        int index;
        return find(x, index);
    }

    // The index of the first element equal to x, or x appended and its new index
    // (-1 when the array was full and could not grow).
    int addUnique(const T &x) {
        int index;
        if (find(x, index))
            return index;
        if (count >= capacity) {
            // An element that is not equal to itself (a NaN) is not found, so x may
            // still be one of ours: keep a copy across the reallocation.
            T copy(x);
            reserve(grownCapacity());
            if (count >= capacity)
                return -1;
            items[count] = copy;
        } else {
            items[count] = x;
        }
        return count++;
    }

    // freeStorage true: no buffer, count and capacity 0.  False: count 0, the buffer
    // and the slot contents stay.
    void clear(bool freeStorage) {
        if (freeStorage)
            reserve(0);
        else
            count = 0;
    }

    // Pointer arrays only: deletes every non-null element in use, then clear(false).
    void deleteAll() {
        static_assert(std::is_pointer<T>::value, "deleteAll needs an array of pointers");
        for (int i = 0; i < count; ++i) {
            if (items[i] != nullptr)
                delete items[i];
        }
        clear(false);
    }

    // Closes the gap at position i (0 <= i < count) by assignment.
    void removeAt(int i) {
        for (int k = i; k < count - 1; ++k)
            items[k] = items[k + 1];
        --count;
    }

    // Stores value at position after + 1 (after is taken within -1 .. count - 1): appended when
    // after is the last position, otherwise the elements behind it move up by one first; a full
    // array first grows as append does.  Returns the new element's index, or -1 when the array
    // was full and could not grow.  value may be an element of this array.
    int insert(const T &value, int after) {
        if (after < -1)
            after = -1;
        if (after > count - 1)
            after = count - 1;
        if (after == count - 1)
            return append(value);
        T copy(value);  // value may move or be released below
        if (count >= capacity) {
            reserve(grownCapacity());
            if (count >= capacity)
                return -1;
        }
        for (int k = count; k > after + 1; --k)
            items[k] = items[k - 1];
        items[after + 1] = copy;
        ++count;
        return after + 1;
    }

    // Removes the first element equal to value as removeAt does; returns its former index, or
    // -1 (nothing changes) when there is none.
    int remove(const T &value) {
        int index;
        if (!find(value, index))
            return -1;
        removeAt(index);
        return index;
    }

    int size() const { return count; }
    T *itemPointer(int i) { return items + i; }
    const T *itemPointer(int i) const { return items + i; }
    T &operator[](int i) { return items[i]; }
    const T &operator[](int i) const { return items[i]; }

private:
    // (max(1, capacity) * 3 + 1) / 2: 0 and 1 grow to 2, 2 to 3, 3 to 5, 5 to 8.
    int grownCapacity() const {
        const std::int64_t base = capacity > 1 ? capacity : 1;
        const std::int64_t grown = (base * 3 + 1) / 2;
        return grown > INT_MAX ? INT_MAX : static_cast<int>(grown);
    }

    void release() {
        delete[] items;
        items = nullptr;
    }
};

template <class T>
class BlockArray {
public:
    int count;
    int blockSize;
    int blockCount;
    int capacity;
    T **blocks;

    BlockArray() : count(0), blockSize(10), blockCount(0), capacity(0), blocks(nullptr) { resize(0, 10); }

    BlockArray(int n, int size) : count(0), blockSize(size), blockCount(0), capacity(0), blocks(nullptr) {
        resize(n, size);
    }

    ~BlockArray() { releaseBlocks(); }

    // Discards all content and preallocates blocks of `size` elements for at least n
    // elements; count becomes 0.  A block size below 1 is taken as 1.
    void resize(int n, int size) {
        releaseBlocks();
        if (size < 1)
            size = 1;
        if (n < 0)
            n = 0;
        count = 0;
        blockSize = size;
        blockCount = static_cast<int>((static_cast<std::int64_t>(n) + size - 1) / size);
        capacity = blockSize * blockCount;
        if (capacity == 0) {
            blocks = nullptr;
            blockCount = 0;
            return;
        }
        blocks = new T *[blockCount];
        for (int b = 0; b < blockCount; ++b)
            blocks[b] = new T[blockSize];
    }

    // Stores x at position count; a full array first gets one more block.  No element moves.
    void append(const T &x) {
        if (count >= capacity) {
            T **table = new T *[blockCount + 1];
            for (int b = 0; b < blockCount; ++b)
                table[b] = blocks[b];
            delete[] blocks;
            blocks = table;
            blocks[blockCount] = new T[blockSize];
            ++blockCount;
            capacity += blockSize;
        }
        blocks[count / blockSize][count % blockSize] = x;
        ++count;
    }

    // Makes the count n (not below the count), with the blocks appends up to n would have
    // added; the new elements keep what their slots hold, for the caller to store.
    void growTo(int n) {
        if (n <= count)
            return;
        if (n > capacity) {
            const int needed = static_cast<int>((static_cast<std::int64_t>(n) + blockSize - 1) / blockSize);
            T **table = new T *[needed];
            for (int b = 0; b < blockCount; ++b)
                table[b] = blocks[b];
            for (int b = blockCount; b < needed; ++b)
                table[b] = new T[blockSize];
            delete[] blocks;
            blocks = table;
            blockCount = needed;
            capacity = blockSize * blockCount;
        }
        count = n;
    }

    T *at(int i) { return &blocks[i / blockSize][i % blockSize]; }
    const T *at(int i) const { return &blocks[i / blockSize][i % blockSize]; }
    int size() const { return count; }

private:
    // Blocks are owned: a copy would release them twice.
    BlockArray(const BlockArray &) = delete;
    BlockArray &operator=(const BlockArray &) = delete;

    void releaseBlocks() {
        if (blocks != nullptr) {
            for (int b = 0; b < blockCount; ++b)
                delete[] blocks[b];
            delete[] blocks;
        }
        blocks = nullptr;
        blockCount = 0;
        capacity = 0;
        count = 0;
    }
};

}  // namespace ZQ

// The integer arrays of the index lists (data-point subsets, sparse rows, solvers).
typedef ZQ::Array<int> IntArray;

// The growable array of Vectors (the (u, v) points of a traced implicit curve, among others).
class Vector;
typedef ZQ::Array<Vector> CVectorArray;
