// ZQ::Set: the sorted set of heap elements with binary search.
//
// Every element is a heap object of its own (created by the set as a copy, or handed over by the
// caller as a pointer); the set keeps the pointers in ascending order of the element order in an
// array of exactly `capacity` slots, grown to max(2 * capacity + 1, 5) when full. The set deletes
// its elements when it is destroyed, when it is assigned to, when it is cleared with deletion and
// when an element is removed with deletion; clear(false, false) empties it and leaves the elements
// alive for their owners.
//
// The operations that take no callback use the element type's default order, ZQ::DefaultLess<T>
// (T's less-than operator, or the specialisation an element type gives itself).
// Virtual operations in slot order: destructor, clear.
#pragma once

#include <cstdint>
#include <memory>

#include "containers/pair.h"

namespace ZQ {

template <class T>
class Set {
public:
    int ownsElements;  // 1: the elements belong to the set; 0: they are borrowed
    T** items;
    int count;
    int capacity;
    bool byAddress;  // ordered and searched by element addresses instead of the element order

    explicit Set(bool borrowed = false)
        : ownsElements(borrowed ? 0 : 1), items(nullptr), count(0), capacity(0), byAddress(false)
    {
    }

    // A deep copy: new heap copies of the source's elements, in the same order, with capacity
    // equal to the source's count and the source's flags.
    Set(const Set& source) : ownsElements(1), items(nullptr), count(0), capacity(0), byAddress(false)
    {
        copyElements(source);
    }

    // Deletes the own elements, then copies the source's as the copy constructor does. Assigning
    // a set to itself changes nothing.
    Set& operator=(const Set& source)
    {
        if (this == &source)
            return *this;
        clear(true, false);
        copyElements(source);
        return *this;
    }

    // Deletes the elements still held and frees the array. A set built as borrowing spares the
    // elements, which belong to someone else.
    virtual ~Set() { Set::clear(ownsElements == 1, false); }

    // Optionally deletes the elements (honourOwnership adds deletion when the set owns them), then
    // frees the array and empties the set. The flags stay as they are.
    virtual void clear(bool deleteElements, bool honourOwnership)
    {
        if (honourOwnership && ownsElements == 1)
            deleteElements = true;
        if (deleteElements) {
            for (int i = 0; i < count; ++i) {
                if (items[i])
                    delete items[i];
            }
        }
        if (capacity != 0 && items)
            delete[] items;
        capacity = 0;
        count = 0;
        items = nullptr;
    }

    // Binary search. A hit returns true with pos at an element equivalent to key; a miss returns
    // false with pos at the element after which key belongs (-1: before the first element).
    // A null less stands for the element type's default order.
    bool find(const T& key, int& pos, LessFn<T> less) const
    {
        less = lessOrDefault<T>(less);
        pos = -1;
        if (count == 0)
            return false;
        int low = 0;
        int high = count - 1;
        int mid = 0;
        bool c = false;
        for (;;) {
            mid = (low + high) / 2;
            pos = mid;
            c = before(*items[mid], key, less);
            if (c) {
                low = mid + 1 < high ? mid + 1 : high;
            } else {
                c = before(key, *items[mid], less);
                if (c)
                    high = mid - 1 > low ? mid - 1 : low;
            }
            if (high == low || !c)
                break;
        }
        if (!c) {
            pos = mid;
            return true;
        }
        pos = low;
        if (before(key, *items[low], less)) {
            pos = low - 1;
            return false;
        }
        if (before(*items[low], key, less))
            return false;
        return true;
    }

    bool contains(const T& key, LessFn<T> less) const
    {
        int pos = 0;
        return find(key, pos, less);
    }

    // The stored element equivalent to key in the default order, or null.
    T* findElement(const T& key) const
    {
        int pos = 0;
        return find(key, pos, nullptr) ? items[pos] : nullptr;
    }

    // Stores element at index after + 1 (for -1 <= after <= count - 1), growing a full array to
    // max(2 * capacity + 1, 5) first. The order is not checked. A position outside that range is
    // taken as the nearest end (-1: the front, count - 1: the back), so no slot outside the array
    // is ever moved or written.
    T* insertAt(T* element, int after)
    {
        if (after > count - 1)
            after = count - 1;
        if (after < -1)
            after = -1;
        if (count == capacity)
            setCapacity(2 * capacity + 1 > 5 ? 2 * capacity + 1 : 5);
        for (int i = count; i > after + 1; --i)
            items[i] = items[i - 1];
        items[after + 1] = element;
        ++count;
        return items[after + 1];
    }

    // The stored element equivalent to value, else a new heap copy of value inserted in order.
    T* insert(const T& value)
    {
        int pos = 0;
        if (find(value, pos, nullptr))
            return items[pos];
        T* copy = new T(value);
        return insertAt(copy, pos);
    }

    // The stored element equivalent to *element (element stays the caller's), else element itself
    // inserted in order, from then on held under the set's ownership rule.
    T* insert(T* element)
    {
        int pos = 0;
        if (find(*element, pos, nullptr))
            return items[pos];
        return insertAt(element, pos);
    }

    // Takes the element equivalent to key out, deleting it when deleteElement is true. False when
    // there is none. The capacity stays.
    bool remove(const T& key, bool deleteElement = true)
    {
        int pos = 0;
        if (!find(key, pos, nullptr))
            return false;
        takeOut(pos, deleteElement);
        return true;
    }

    bool removeAt(int index, bool deleteElement)
    {
        if (index < 0 || index >= count)
            return false;
        takeOut(index, deleteElement);
        return true;
    }

    // Reallocates the pointer array to exactly n slots (none for n = 0). Pointers beyond n are
    // dropped from the set without deleting their elements.
    void setCapacity(int n)
    {
        if (n < 0)
            n = 0;
        T** array = n > 0 ? new T*[n] : nullptr;
        const int kept = count < n ? count : n;
        for (int i = 0; i < kept; ++i)
            array[i] = items[i];
        if (capacity != 0 && items)
            delete[] items;
        items = array;
        capacity = n;
        count = kept;
    }

    int size() const { return count; }

    Set& setCount(int n)
    {
        count = n;
        return *this;
    }

    T* operator[](int i) const { return items[i]; }

    // Same number of elements, and the elements at equal indices equal.
    bool operator==(const Set& other) const
    {
        if (count != other.count)
            return false;
        for (int i = 0; i < count; ++i) {
            const T* a = items[i];
            const T* b = other.items[i];
            if (!a || !b) {
                if (a != b)
                    return false;
            } else if (!(*a == *b)) {
                return false;
            }
        }
        return true;
    }

private:
    bool before(const T& a, const T& b, LessFn<T> less) const
    {
        if (byAddress)
            return reinterpret_cast<std::uintptr_t>(std::addressof(a)) <
                   reinterpret_cast<std::uintptr_t>(std::addressof(b));
        return less(a, b);
    }

    void takeOut(int pos, bool deleteElement)
    {
        T* element = items[pos];
        for (int i = pos; i < count - 1; ++i)
            items[i] = items[i + 1];
        --count;
        if (deleteElement && element)
            delete element;
    }

    // Steps of copy construction on an empty set. A null entry of the source stays null.
    void copyElements(const Set& source)
    {
        setCapacity(source.count);
        for (int i = 0; i < source.count; ++i)
            items[i] = source.items[i] ? new T(*source.items[i]) : nullptr;
        count = source.count;
        byAddress = source.byAddress;
        ownsElements = source.ownsElements;
    }
};

}  // namespace ZQ
