// Element types for the container tests that count what the containers do to them.
#pragma once

#include <ostream>

// Counts default and copy constructions, assignments and destructions.
struct Counted {
    static inline int constructed = 0;
    static inline int copyConstructed = 0;
    static inline int assigned = 0;
    static inline int destroyed = 0;

    static void resetCounts()
    {
        constructed = 0;
        copyConstructed = 0;
        assigned = 0;
        destroyed = 0;
    }

    int value;

    Counted() : value(-1) { ++constructed; }
    explicit Counted(int v) : value(v) { ++constructed; }
    Counted(const Counted& other) : value(other.value)
    {
        ++constructed;
        ++copyConstructed;
    }
    Counted& operator=(const Counted& other)
    {
        value = other.value;
        ++assigned;
        return *this;
    }
    ~Counted() { ++destroyed; }

    bool operator<(const Counted& other) const { return value < other.value; }
    bool operator==(const Counted& other) const { return value == other.value; }
};

// A base with a virtual destructor and a derived type that records its destruction, for the
// members that delete the objects their pointers designate.
struct Shape {
    static inline int deleted = 0;
    int id;
    explicit Shape(int i) : id(i) {}
    virtual ~Shape() {}
};

struct Circle : Shape {
    static inline int order = 0;  // destruction order, as ids in decimal digits
    explicit Circle(int i) : Shape(i) {}
    ~Circle() override
    {
        ++Shape::deleted;
        order = order * 10 + id;
    }
};
