#pragma once
// CHollerithString: the small owned name string of display entities, net objects
// and geometry identifiers.  `text` is null exactly when `length` is 0; otherwise
// it holds `length` characters and a terminating zero in a block the string owns.

class CHollerithString {
public:
    char *text;
    int length;

    // Starts empty and then takes a copy of `source` as assign does (null: empty).
    CHollerithString(const char *source = nullptr);

    // A copy owns its own text.
    CHollerithString(const CHollerithString &other);

    ~CHollerithString();

    // Frees the current text; a null or empty source leaves the string empty,
    // otherwise the string becomes an owned copy of it.  With n >= 0 only the first
    // n characters are taken (fewer when the text ends sooner).  The source may be
    // this string's own text.
    void assign(const char *source, int n = -1);

    // assign with the other's text, so the length is taken from that text.
    CHollerithString &operator=(const CHollerithString &other);
};
