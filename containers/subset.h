// ZQ::SubSet: an unordered collection of pointers to objects that live elsewhere, searched by
// identity. It owns its two pointer arrays (the members and the removed list, which keeps the
// pointers taken out with keepRemoved in the order of their removal) and never creates, copies or
// deletes the objects the pointers designate.
//
// The members grow to max(2 * capacity + 1, 5) when full; the removed list grows by exactly one
// slot per kept removal. The sorts and sorted searches call their callback on the objects that
// two member pointers designate and exchange pointers, never objects; a null callback stands for
// the element type's default order (ZQ::DefaultLess<T>).
// Virtual operations: the destructor.
#pragma once

#include "containers/pair.h"
#include "containers/sort.h"

namespace ZQ {

template <class T>
class SubSet {
public:
    T** items;
    T** removed;
    int removedCount;
    int removedCapacity;
    int count;
    int capacity;

    SubSet() : items(nullptr), removed(nullptr), removedCount(0), removedCapacity(0), count(0), capacity(0) {}

    // Copies exactly the source's members and removed pointers, not its capacities.
    SubSet(const SubSet& source)
        : items(nullptr), removed(nullptr), removedCount(0), removedCapacity(0), count(0), capacity(0)
    {
        copyFrom(source);
    }

    virtual ~SubSet() { clear(); }

    // Assigning a subset to itself changes nothing.
    SubSet& operator=(const SubSet& source)
    {
        if (this == &source)
            return *this;
        clear();
        copyFrom(source);
        return *this;
    }

    // Frees both arrays and zeroes all counts and capacities.
    SubSet& clear()
    {
        if (items)
            delete[] items;
        if (removed)
            delete[] removed;
        items = nullptr;
        removed = nullptr;
        count = 0;
        capacity = 0;
        removedCount = 0;
        removedCapacity = 0;
        return *this;
    }

    int size() const { return count; }

    T*& operator[](int i) { return items[i]; }
    T* operator[](int i) const { return items[i]; }

    T* set(int i, T* p)
    {
        items[i] = p;
        return p;
    }

    // Identity search: true with pos at the first occurrence of p; on a miss false with pos = count.
    bool find(const T* p, int& pos) const
    {
        pos = 0;
        while (pos < count) {
            if (items[pos] == p)
                return true;
            ++pos;
        }
        return false;
    }

    // The member equal to p if there is one, else p appended. Returns the stored pointer.
    T* insert(T* p)
    {
        int pos = 0;
        if (find(p, pos))
            return items[pos];
        return append(p);
    }

    // Adds p at the end without a search.
    T* append(T* p)
    {
        if (count == capacity)
            reserve(2 * capacity + 1 > 5 ? 2 * capacity + 1 : 5);
        items[count] = p;
        ++count;
        return p;
    }

    bool remove(const T* p, bool keepRemoved)
    {
        int pos = 0;
        if (!find(p, pos))
            return false;
        removeAt(pos, keepRemoved);
        return true;
    }

    // Takes the member at pos out (0 <= pos < count), closing the gap; with keepRemoved the pointer
    // is added to the removed list.
    void removeAt(const int& position, bool keepRemoved)
    {
        const int pos = position;
        if (keepRemoved) {
            reserveRemoved(removedCount + 1);
            removed[removedCount] = items[pos];
            ++removedCount;
        }
        --count;
        for (int i = pos; i < count; ++i)
            items[i] = items[i + 1];
    }

    // Reallocates the members to exactly n slots, truncating them when n < count.
    void reserve(int n) { reallocate(items, count, capacity, n); }

    void reserveRemoved(int n) { reallocate(removed, removedCount, removedCapacity, n); }

    // Sorts items[lo] to items[hi] (both inclusive) by the designated objects.
    void sort(int lo, int hi, LessFn<T> less)
    {
        less = lessOrDefault<T>(less);
        T** a = items;
        auto lessAt = [a, less](int x, int y) { return less(*a[x], *a[y]); };
        auto exchange = [a](int x, int y) { detail::exchangeValues(a[x], a[y]); };
        detail::quickSortRange(lo, hi, lessAt, exchange, 0, nullptr);
    }

    void sort(LessFn<T> less)
    {
        if (count > 1)
            sort(0, count - 1, less);
    }

    // Sorts, keeps the first of every run of equivalent members, shrinks the capacity to the kept
    // count (at least 1) and returns the number of dropped members.
    int sortUnique(LessFn<T> less)
    {
        less = lessOrDefault<T>(less);
        sort(less);
        int kept = count > 0 ? 1 : 0;
        int dropped = 0;
        for (int k = 1; k < count; ++k) {
            T* last = items[kept - 1];
            if (less(*last, *items[k]) || less(*items[k], *last)) {
                items[kept] = items[k];
                ++kept;
            } else {
                ++dropped;
            }
        }
        count = kept;
        reserve(kept > 1 ? kept : 1);
        return dropped;
    }

    // Binary search in members ascending by less: true with pos at an equivalent member; else
    // false with pos at the member after which key belongs (-1: before the first).
    bool findSorted(const T* key, int& pos, LessFn<T> less) const
    {
        less = lessOrDefault<T>(less);
        if (count == 0) {
            pos = -1;
            return false;
        }
        int low = 0;
        int high = count - 1;
        do {
            const int mid = (low + high) / 2;
            pos = mid;
            if (less(*items[mid], *key)) {
                low = mid + 1 < high ? mid + 1 : high;
            } else if (less(*key, *items[mid])) {
                high = mid - 1 > low ? mid - 1 : low;
            } else {
                return true;
            }
        } while (low != high);
        pos = high;
        if (less(*key, *items[high])) {
            pos = high - 1;
            return false;
        }
        if (less(*items[high], *key))
            return false;
        return true;
    }

    // Inserts p at its place in members ascending by less: right after an equivalent member that
    // the search meets, else at its ascending place. No membership test. Always true.
    bool insertSorted(T* p, LessFn<T> less)
    {
        less = lessOrDefault<T>(less);
        int pos = -1;
        if (count > 0) {
            int low = 0;
            int high = count - 1;
            bool equivalent = false;
            do {
                const int mid = (low + high) / 2;
                if (less(*items[mid], *p)) {
                    low = mid + 1 < high ? mid + 1 : high;
                } else if (less(*p, *items[mid])) {
                    high = mid - 1 > low ? mid - 1 : low;
                } else {
                    pos = mid;
                    equivalent = true;
                }
            } while (!equivalent && low != high);
            if (!equivalent)
                pos = less(*p, *items[high]) ? high - 1 : high;
        }
        if (count == capacity)
            reserve(2 * capacity + 1 > 5 ? 2 * capacity + 1 : 5);
        for (int i = count; i > pos + 1; --i)
            items[i] = items[i - 1];
        items[pos + 1] = p;
        ++count;
        return true;
    }

private:
    static void reallocate(T**& array, int& used, int& slots, int n)
    {
        if (n < 0)
            n = 0;
        T** fresh = n > 0 ? new T*[n] : nullptr;
        const int kept = used < n ? used : n;
        for (int i = 0; i < kept; ++i)
            fresh[i] = array[i];
        if (slots != 0 && array)
            delete[] array;
        array = fresh;
        slots = n;
        used = kept;
    }

    void copyFrom(const SubSet& source)
    {
        reserve(source.count);
        for (int i = 0; i < source.count; ++i)
            items[i] = source.items[i];
        count = source.count;
        reserveRemoved(source.removedCount);
        for (int i = 0; i < source.removedCount; ++i)
            removed[i] = source.removed[i];
        removedCount = source.removedCount;
    }
};

}  // namespace ZQ
