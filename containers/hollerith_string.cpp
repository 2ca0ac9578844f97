/*
 * Keeps a heap copy of a C string and its length. The constructors and copy assignment all go
 * through assign, which measures the source, builds a new null-terminated copy, then frees the old
 * text.
 */
#include "containers/hollerith_string.h"

#include <cstring>

CHollerithString::CHollerithString(const char *source) : text(nullptr), length(0) { assign(source); }

CHollerithString::CHollerithString(const CHollerithString &other) : text(nullptr), length(0) {
    assign(other.text);
}

CHollerithString::~CHollerithString() {
    delete[] text;
    text = nullptr;
    length = 0;
}

void CHollerithString::assign(const char *source, int n) {
    // The copy is made before the old text is freed: the source may be that text.
    char *copy = nullptr;
    if (source == nullptr) {
        n = 0;
    } else if (n < 0) {
        n = static_cast<int>(std::strlen(source));
    } else {
        // With n given, the text stops at the first NUL within n bytes: "ab\0c" with n = 4 gives
        // length 2.
        const void *end = std::memchr(source, '\0', static_cast<std::size_t>(n));
        if (end != nullptr)
            n = static_cast<int>(static_cast<const char *>(end) - source);
    }
    if (source != nullptr) {
        // A null or empty result leaves text null instead of allocating.
        if (n != 0) {
            copy = new char[n + 1];
            std::memcpy(copy, source, static_cast<std::size_t>(n));
            copy[n] = '\0';
        }
    }
    delete[] text;
    text = copy;
    length = n;
}

CHollerithString &CHollerithString::operator=(const CHollerithString &other) {
    assign(other.text);
    return *this;
}
