// The value-template instances kept in containers: tuples and vertices in lists,
// integer vectors in arrays, owning pointer lists and pointer-keyed sets.

#include <gtest/gtest.h>

#include "containers/array.h"
#include "containers/list.h"
#include "containers/pair.h"
#include "containers/set.h"
#include "containers/tuple.h"
#include "containers/vertex.h"
#include "containers/int_vector.h"

TEST(ValueInstances, TupleListsCopyValuesAndGrow) {
    ZQ::List<tuple<float, 2>> list;
    // Capacity becomes five on the first append and eleven on the sixth.
    const int capacities[6] = {5, 5, 5, 5, 5, 11};
    for (int i = 0; i < 6; ++i) {
        list.append(tuple<float, 2>(float(i), float(-i)));
        EXPECT_EQ(list.capacity, capacities[i]);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list[i][0], float(i));
        EXPECT_EQ(list[i][1], float(-i));
        for (int j = 0; j < i; ++j) EXPECT_NE(list[i].items, list[j].items);
    }
    ZQ::List<tuple<float, 2>> copy(list);
    list[0][0] = 99.0f;
    EXPECT_EQ(copy[0][0], 0.0f);
    EXPECT_NE(copy[3].items, list[3].items);

    ZQ::List<ZQ::List<tuple<float, 2>>> loops;
    // Appending a list stores a deep copy: later writes to list do not reach loops[0].
    loops.append(list);
    loops.append(copy);
    list[1][1] = 42.0f;
    EXPECT_EQ(loops[0][1][1], -1.0f);
    EXPECT_EQ(loops[1].count, 6);
    EXPECT_NE(loops[0][2].items, list[2].items);

    ZQ::List<tuple<int, 2>> pairs;
    for (int i = 0; i < 7; ++i) pairs.insert(tuple<int, 2>(i, 2 * i), pairs.count - 1);
    EXPECT_EQ(pairs.count, 7);
    EXPECT_EQ(pairs[6][1], 12);
    pairs.clear();
    EXPECT_EQ(pairs.count, 0);
}

TEST(ValueInstances, CountedArraysOfIntegerTuples) {
    tuple<int, 3> *keys = new tuple<int, 3>[4];
    for (int i = 0; i < 4; ++i) keys[i] = tuple<int, 3>(i, i + 1, i + 2);
    EXPECT_EQ(keys[3].norm2(), 9 + 16 + 25);
    delete[] keys;
}

namespace {
// Counts Curve destructor runs, derived or not, and is reset at the start of the owning-list test.
int destroyed = 0;
struct Curve {
    int id;
    explicit Curve(int i) : id(i) {}
    virtual ~Curve() { ++destroyed; }
};
struct SplitCurve : Curve {
    int *extra;
    // extra is heap memory freed only by ~SplitCurve, so deleting through a Curve pointer must
    // reach that destructor.
    explicit SplitCurve(int i) : Curve(i), extra(new int[4]) {}
    ~SplitCurve() override { delete[] extra; }
};
}  // namespace

TEST(ValueInstances, OwningPointerListsDeleteThroughTheVirtualDestructor) {
    destroyed = 0;
    ZQ::List<Curve *> curves;
    curves.append(new Curve(0));
    curves.append(new SplitCurve(1));
    curves.append(nullptr);
    curves.append(new Curve(3));
    // Indices -1 and 4 lie outside the four entries and leave the list and the objects untouched.
    for (int bad : {-1, 4}) {
        curves.removeAndDelete(bad);
        EXPECT_EQ(curves.count, 4);
    }
    EXPECT_EQ(destroyed, 0);
    int one = 1;
    // The SplitCurve at index 1 is deleted; destroyed rises by one because only ~Curve increments
    // it.
    curves.removeAndDelete(one);  // the derived part is released too (ASan would see a leak)
    EXPECT_EQ(destroyed, 1);
    ASSERT_EQ(curves.count, 3);
    EXPECT_EQ(curves[1], nullptr);
    EXPECT_EQ(curves[2]->id, 3);
    int nullEntry = 1;
    curves.removeAndDelete(nullEntry);  // a null entry is skipped, the pointer removed
    EXPECT_EQ(curves.count, 2);
    EXPECT_EQ(destroyed, 1);
    // deleteAll deletes the two remaining curves, bringing destroyed to 3, and empties the list.
    curves.deleteAll();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(curves.count, 0);

    // a list of vertex pointers never owns the vertices
    CVertex<double, 3> a(1, 2, 3), b(4, 5, 6);
    {
        ZQ::List<CVertex<double, 3> *> view;
        view.append(&a);
        view.append(&b);
        view.clear();
    }
    EXPECT_EQ(b[2], 6.0);
}

TEST(ValueInstances, IntegerVectorArrayReserve) {
    ZQ::Array<CIntVector> rows;
    // reserve on an empty array default-constructs the slots as empty vectors with null items.
    rows.reserve(2);
    EXPECT_EQ(rows.capacity, 2);
    EXPECT_EQ(rows.items[1].count, 0);
    EXPECT_EQ(rows.items[1].items, nullptr);
    CIntVector v(3);
    v[2] = 7;
    rows.append(v);
    rows.append(v);
    rows.append(v);
    // Each append copied v, so changing row 0 leaves row 1 with the original zero of v.
    rows.items[0][0] = 5;
    EXPECT_EQ(rows.items[1][0], 0);
    // Reserving fewer slots than count truncates to the leading row, which keeps both its edited
    // and its copied values.
    rows.reserve(1);
    EXPECT_EQ(rows.count, 1);
    EXPECT_EQ(rows.items[0][0], 5);
    EXPECT_EQ(rows.items[0][2], 7);
}

TEST(ValueInstances, SetsKeyedByCurvePointer) {
    // Each entry pairs a curve pointer with a set of doubles; the outer set orders entries by the
    // pointer.
    typedef c_pair<Curve *, ZQ::Set<double>> Entry;
    Curve c1(1), c2(2), c3(3);
    Curve *order[3] = {&c2, &c3, &c1};
    ZQ::Set<Entry> sets;
    for (Curve *c : order) {
        Entry e;
        e.first = c;
        e.second.insert(double(c->id));
        int pos;
        // On a miss find reports the position at which insertAt keeps the set ordered, whatever
        // order the curves arrive in.
        ASSERT_FALSE(sets.find(e, pos, nullptr));
        sets.insertAt(new Entry(e), pos);
    }
    ASSERT_EQ(sets.count, 3);
    for (int i = 1; i < 3; ++i) EXPECT_TRUE(ZQ::lessThan(sets.items[i - 1]->first, sets.items[i]->first));
    Entry key;
    key.first = &c3;
    int pos;
    ASSERT_TRUE(sets.find(key, pos, nullptr));
    EXPECT_EQ(sets.items[pos]->second.count, 1);
    EXPECT_EQ(*sets.items[pos]->second.items[0], 3.0);
}

TEST(ValueInstances, PlanarAndDoubleVertices) {
    CVertex<double, 2> p(1.0, 2.0);
    CVertex<double, 2> q(p);
    // A copied vertex allocates and owns its own coordinates.
    EXPECT_TRUE(q.ownsCoords);
    EXPECT_NE(q.coords, p.coords);
    // Subtracting the vector (1, 1) from the vertex (1, 2) gives the vertex (0, 1).
    CVertex<double, 2> r = p - CVector<double, 2>(1.0, 1.0);
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(r[1], 1.0);

    double storage[3] = {1, 2, 3};
    {
        // With false the vector reads storage in place; with true it copies it, so later writes to
        // storage do not show.
        CVector<double, 3> view(storage, false);
        storage[2] = 30;
        EXPECT_EQ(view[2], 30.0);
        CVector<double, 3> owned(storage, true);
        storage[0] = -1;
        EXPECT_EQ(owned[0], 1.0);
    }
    EXPECT_EQ(storage[1], 2.0);
}
