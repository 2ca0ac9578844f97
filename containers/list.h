// ZQ::List: the growable array with virtual operations, and ZQ::SimpleList, a list that works
// inside a buffer supplied by its user.
//
// Storage rules:
// - `capacity` is the ownership mark: capacity > 0 means `items` is an array of exactly `capacity`
//   elements created with array new, released with array delete; capacity 0 means the list owns
//   nothing (items null, or a caller's buffer given to adopt with n = 0).
// - Every slot of an owned buffer is a constructed element, also beyond `count`. Storing or moving
//   an element is always the element type's assignment; lowering `count` destroys nothing;
//   releasing a buffer destroys all `capacity` slots.
// - append grows a full list to max(2 * capacity + 1, 5), insert by exactly one slot. The growth
//   operations reach each other only through the virtual table, so a derived list changes growth
//   by overriding reserve.
// Virtual operations in slot order: clear, destructor, append, insert, reserve, adopt.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <type_traits>

#include "containers/pair.h"
#include "containers/sort.h"

namespace ZQ {

template <class T>
class List {
public:
    T* items;
    int count;
    int capacity;

    List() : items(nullptr), count(0), capacity(0) {}

    // The copy owns exactly the source's element count.
    List(const List& source) : items(nullptr), count(0), capacity(0)
    {
        List::reserve(source.count, false);
        for (int i = 0; i < source.count; ++i)
            items[i] = source.items[i];
        count = source.count;
    }

    // Keeps the own buffer when it holds at least the source's count; never shrinks.
    List& operator=(const List& source)
    {
        if (this == &source)
            return *this;
        const int m = source.count;
        reserve(m, false);
        for (int i = 0; i < m; ++i)
            items[i] = source.items[i];
        count = m;
        return *this;
    }

    // Releases the buffer; afterwards the list owns nothing.
    virtual void clear()
    {
        release();
        items = nullptr;
        count = 0;
        capacity = 0;
    }

    virtual ~List() { release(); }

    // Adds value after the last element and returns its index; with atFront, inserts it before
    // the first element and returns 0.
    virtual int append(const T& value, bool atFront = false)
    {
        if (atFront) {
            insert(value, -1);
            return 0;
        }
        if (count == capacity) {
            if (holds(value)) {
                // The value lives in the buffer that the growth releases.
                T copy;
                copy = value;
                return List::append(copy, false);
            }
            reserve(2 * capacity + 1 > 5 ? 2 * capacity + 1 : 5, false);
        }
        items[count] = value;
        return count++;
    }

    // Stores value at index after + 1, after clamping after to -1 .. count - 1; the elements from
    // that index on move one slot towards the end.
    virtual void insert(const T& value, int after)
    {
        if (holds(value)) {
            // The value lives in the buffer that the growth or the shift overwrites.
            T copy;
            copy = value;
            List::insert(copy, after);
            return;
        }
        reserve(count + 1, false);
        int p = after > -1 ? after : -1;
        if (p > count - 1)
            p = count - 1;
        ++count;
        for (int i = count - 1; i > p && i > 0; --i)
            items[i] = items[i - 1];
        items[p + 1] = value;
    }

    // Without exact: makes room for at least n elements (exactly n when it grows). With exact:
    // replaces the buffer by one of exactly n slots, truncating the list when n < count.
    virtual void reserve(int n, bool exact)
    {
        if (!exact && n <= capacity)
            return;
        if (n < 0)
            n = 0;
        T* buffer = n > 0 ? new T[n] : nullptr;
        const int kept = count < n ? count : n;
        for (int i = 0; i < kept; ++i)
            buffer[i] = items[i];
        release();
        items = buffer;
        count = kept;
        capacity = n;
    }

    // Takes over buffer, an array of exactly n elements created with array new. With n = 0 the
    // buffer stays the caller's.
    virtual void adopt(T* buffer, int n)
    {
        clear();
        items = buffer;
        capacity = n;
        count = n;
    }

    int size() const { return count; }

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }

    // The element at count - 1 + k: k = 0 is the last one, negative k counts back from it.
    T& last(int k = 0) { return items[count - 1 + k]; }
    const T& last(int k = 0) const { return items[count - 1 + k]; }

    // Lowers count to n (at least 0); never raises it, destroys nothing.
    void truncate(int n)
    {
        if (n < 0)
            n = 0;
        if (n < count)
            count = n;
    }

    int add(const T& value, bool atFront = false) { return append(value, atFront); }

    bool removeAt(int i)
    {
        for (int j = i; j < count - 1; ++j)
            items[j] = items[j + 1];
        --count;
        return true;
    }

    // Removes every element equal to value; returns how many were removed.
    int removeAll(const T& value)
    {
        // The value is read once: the removals may move other elements into its slot.
        T wanted;
        wanted = value;
        int removedCount = 0;
        int i = 0;
        while (i < count) {
            if (items[i] == wanted)
                removedCount += removeAt(i) ? 1 : 0;
            else
                ++i;
        }
        return removedCount;
    }

    // Linear search for an element equal to value; on a miss index keeps its value.
    bool find(const T& value, int& index) const
    {
        for (int i = 0; i < count; ++i) {
            if (items[i] == value) {
                index = i;
                return true;
            }
        }
        return false;
    }

    bool contains(const T& value) const
    {
        int index = 0;
        return find(value, index);
    }

    // Pointer lists: deletes the object at index and removes the pointer; an index outside the
    // list changes nothing.
    void removeAndDelete(int& index)
    {
        static_assert(std::is_pointer<T>::value, "removeAndDelete needs a list of pointers");
        if (index < 0 || index >= count)
            return;
        if (items[index])
            delete items[index];
        for (int j = index; j < count - 1; ++j)
            items[j] = items[j + 1];
        --count;
    }

    // Pointer lists: deletes every object the list points to, then clears the list.
    void deleteAll()
    {
        static_assert(std::is_pointer<T>::value, "deleteAll needs a list of pointers");
        for (int i = 0; i < count; ++i) {
            if (items[i])
                delete items[i];
        }
        clear();
    }

    // Sorts the elements and drops duplicates (null less: the element type's order).
    void sortUnique(LessFn<T> less)
    {
        if (count < 2)
            return;
        count = ::sortUnique(items, count, less);
    }

protected:
    // Array delete of an owned buffer; a buffer that is not owned is left alone.
    void release()
    {
        if (capacity != 0 && items)
            delete[] items;
    }

    // Whether value is one of the slots 0 to count, which growth or a shift may overwrite.
    bool holds(const T& value) const
    {
        if (!items)
            return false;
        const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(std::addressof(value));
        const std::uintptr_t b = reinterpret_cast<std::uintptr_t>(items);
        return p >= b && (p - b) / sizeof(T) <= static_cast<std::uintptr_t>(count);
    }
};

// Exchanges the contents of two lists through a copy.
template <class T>
void swap(List<T>& a, List<T>& b)
{
    List<T> temporary(a);
    a = b;
    b = temporary;
}

// Writes the elements in index order, each with its own output operator and an end of line.
template <class T>
std::ostream& operator<<(std::ostream& stream, const List<T>& list)
{
    for (int i = 0; i < list.count; ++i)
        stream << list.items[i] << std::endl;
    return stream;
}

// A list that views a slice of a buffer owned by its user. It never allocates, reallocates,
// destroys or frees element storage: clear only resets count, reserve does nothing, adopt switches
// to another slice, and the destructor leaves the buffer alone. capacity stays 2147483647, so
// append never asks for growth; the user must not let count exceed the slice.
template <class T>
class SimpleList : public List<T> {
public:
    SimpleList() { this->capacity = 2147483647; }
    SimpleList(const SimpleList&) = delete;
    SimpleList& operator=(const SimpleList&) = delete;

    void clear() override { this->count = 0; }

    ~SimpleList() override { this->items = nullptr; }

    void reserve(int, bool) override {}

    void adopt(T* buffer, int n) override
    {
        this->items = buffer;
        this->count = n;
    }

    virtual void reset() { clear(); }
};

}  // namespace ZQ
