/*
 * Implements the integer vector's buffer handling. Construction zero-fills, and a copy allocates
 * exactly the source count. Resize and assignment reallocate only to grow, so a shrunken vector
 * keeps its larger buffer until it is destroyed.
 */
#include "containers/int_vector.h"

#include <cstring>

CIntVector::CIntVector(int n) : items(nullptr), count(0) {
    if (n > 0) {
        items = new int[n]();
        count = n;
    }
}

CIntVector::CIntVector(const CIntVector &source) : items(nullptr), count(0) {
    if (source.count > 0) {
        items = new int[source.count];
        std::memcpy(items, source.items, sizeof(int) * static_cast<std::size_t>(source.count));
        count = source.count;
    }
}

CIntVector::~CIntVector() {
    // The buffer is released also when the count was lowered to 0.
    delete[] items;
    items = nullptr;
    count = 0;
}

CIntVector &CIntVector::resize(int n) {
    if (n < 0)
        n = 0;
    // Growing from 3 to 5 entries copies the 3 old ones into a zeroed buffer, leaving entries 3
    // and 4 at 0; shrinking skips this and only lowers count.
    if (n > count) {
        int *fresh = new int[n]();
        if (count > 0)
            std::memcpy(fresh, items, sizeof(int) * static_cast<std::size_t>(count));
        delete[] items;
        items = fresh;
    }
    count = n;
    return *this;
}

void CIntVector::fill(int value) {
    for (int i = 0; i < count; ++i)
        items[i] = value;
}

CIntVector &CIntVector::operator=(const CIntVector &source) {
    if (this == &source)
        return *this;
    if (source.count > count) {
        delete[] items;
        items = new int[source.count];
    }
    count = source.count;
    if (count > 0)
        std::memcpy(items, source.items, sizeof(int) * static_cast<std::size_t>(count));
    return *this;
}
