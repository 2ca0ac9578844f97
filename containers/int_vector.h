#pragma once
// CIntVector: the plain vector of 32-bit integers (index permutations, knot
// multiplicities, index lists), the integer counterpart of Vector with the same
// ownership rules: the vector owns its buffer; shrinking keeps it; growing
// allocates exactly the new count.  Entries are reached through `items` without
// bounds checks.

class CIntVector {
public:
    int *items;  // owned, or null
    int count;

    explicit CIntVector(int n = 0);  // n zeros; no buffer for 0
    CIntVector(const CIntVector &source);
    ~CIntVector();

    // Growing: a new buffer of n entries keeping the old ones (the new ones 0).
    // Shrinking: only the count changes.  Returns this vector.
    CIntVector &resize(int n);
    void fill(int value);
    // Reallocates only when the source has more entries.
    CIntVector &operator=(const CIntVector &source);

    int &operator[](int i) { return items[i]; }
    const int &operator[](int i) const { return items[i]; }
};
