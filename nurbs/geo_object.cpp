/*
 * Implements counted-string text I/O, the identity and header record of geometry objects, and the
 * identifier registry. Each object draws an identifier from a GUID, falling back to "OID=<n>" from
 * an atomic counter, and a creation number from a second counter. Registries keep their borrowed
 * objects sorted by lessById; find returns a position that insert reuses to place a new object in
 * order. A process-wide registry is made during static initialization, and every destroyed object
 * is removed from it by identifier.
 */
#include "nurbs/geo_object.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <string>

#include "platform/guid.h"

// Atomic, so objects made on several threads still draw distinct numbers.
std::atomic<int> nextObjectId{1};
std::atomic<long long> nextCreationNumber{1};

namespace {

CGeoRef *theGlobalGeoRef = nullptr;
// The pointer above is constant-initialized to null first, so this dynamic initialization installs
// the registry before main, and setGlobalGeoRef may later replace it.
CGeoRef *const initialGlobalGeoRef = createGlobalGeoRef();

// Null text prints as empty.
const char *textOf(const CHollerithString &s) { return s.text ? s.text : ""; }

// Characters of a counted string are read in pieces of this size, so that a
// damaged length cannot make a large allocation ahead of the data.
const std::streamsize readChunk = 64 * 1024;

// The layer from a "Layer" line: the second piece between blanks, "=" and ":",
// converted like "%i" (sign, decimal, 0x hexadecimal or 0 octal).
void parseLayer(const char *line, int &layer) {
    const char *delimiters = " =:";
    const char *s = line;
    int piece = 0;
    while (*s) {
        // Pieces are runs of characters that are not blank, "=" or ":"; for "Layer = 0x10" the
        // second piece is "0x10", giving 16.
        s += std::strspn(s, delimiters);
        if (!*s) break;
        const size_t len = std::strcspn(s, delimiters);
        if (++piece == 2) {
            const std::string text(s, len);
            char *end = nullptr;
            errno = 0;
            // Base 0 accepts the "%i" forms; "12abc" still gives 12 because only a non-empty
            // converted prefix is needed, while no digits, overflow or a value outside int leave
            // layer unchanged.
            const long v = std::strtol(text.c_str(), &end, 0);
            if (end != text.c_str() && errno == 0 && v >= INT_MIN && v <= INT_MAX) layer = static_cast<int>(v);
            return;
        }
        s += len;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Counted strings

bool readHollerithString(std::istream &in, CHollerithString &s) {
    // Emptied first, so every false return leaves s empty.
    s.assign(nullptr);
    if (!in.good()) return false;
    in >> std::ws;
    // A digit is required, so a word or sign is not taken as a length; the stream stays at that
    // character.
    if (!in.good() || !std::isdigit(in.peek())) return false;
    unsigned long long length = 0;
    char h = 0;
    // The extraction of h skips blanks, so "3 Habc" is accepted like "3Habc"; the characters
    // counted start right after the H.
    if (!(in >> length) || !(in >> h) || h != 'H') return false;
    if (length == 0) return true;
    // The length must fit the int that assign takes.
    if (length >= static_cast<unsigned long long>(INT_MAX)) {
        // No string can hold it: the text is unreadable from here on.
        in.setstate(std::ios::failbit);
        return false;
    }
    std::string text;
    unsigned long long remaining = length;
    while (remaining > 0) {
        const std::streamsize want =
            remaining < static_cast<unsigned long long>(readChunk) ? static_cast<std::streamsize>(remaining) : readChunk;
        const size_t old = text.size();
        // Memory grows by at most one 64 KiB chunk per round, so a claimed length of two billion
        // on a short stream allocates one chunk before the short read stops it.
        text.resize(old + static_cast<size_t>(want));
        in.read(&text[old], want);
        if (in.gcount() != want) return false;  // the record is cut short
        remaining -= static_cast<unsigned long long>(want);
    }
    if (in.fail() || in.bad()) return false;
    s.assign(text.c_str(), static_cast<int>(length));
    return true;
}

bool writeHollerithString(std::ostream &out, const CHollerithString &s) {
    // A field width left on the stream would otherwise pad the length.
    out.width(0);
    out << std::to_string(s.length) << 'H';
    if (s.length > 0 && s.text) out.write(s.text, s.length);
    return !(out.fail() || out.bad());
}

// ---------------------------------------------------------------------------
// CGeoObject

CHollerithString CGeoObject::makeUniqueId() {
    std::string guid;
    // An empty or over-long GUID counts as none, so newIdentifier falls back to a counter-based
    // name.
    if (!Platform::createGuid(guid) || guid.empty() || guid.size() > 256) return CHollerithString();
    return CHollerithString(guid.c_str());
}

namespace {

CHollerithString newIdentifier() {
    CHollerithString id = CGeoObject::makeUniqueId();
    if (id.length == 0) {
        // Identifiers such as "OID=1", "OID=2", numbered across all objects of the process.
        const std::string fallback = "OID=" + std::to_string(nextObjectId.fetch_add(1));
        id.assign(fallback.c_str());
    }
    return id;
}

}  // namespace

CGeoObject::CGeoObject()
    : name(), identifier(newIdentifier()), layer(-1), creationNumber(nextCreationNumber.fetch_add(1)) {}

CGeoObject::CGeoObject(const CGeoObject &source)
    : name(source.name), identifier(newIdentifier()), layer(source.layer),
      creationNumber(nextCreationNumber.fetch_add(1)) {
    std::cout << "constructing a new ID for id=" << textOf(source.identifier) << std::endl
              << textOf(identifier) << std::endl;
}

CGeoObject::CGeoObject(const CHollerithString &id, SearchKey)
    : name(), identifier(id), layer(-1), creationNumber(0) {}

CGeoObject::~CGeoObject() {
    // globalGeoRef is null when setGlobalGeoRef was given null, and then nothing is removed.
    if (CGeoRef *registry = globalGeoRef()) registry->remove(this);
}

bool CGeoObject::setName(const char *text) {
    name.assign(text);
    return true;
}

bool CGeoObject::lessByCreation(const CGeoObject *a, const CGeoObject *b) {
    // Null before non-null and two nulls not less, so the order stays strict.
    if (!a || !b) return !a && b;
    return a->creationNumber < b->creationNumber;
}

bool CGeoObject::lessById(const CGeoObject &a, const CGeoObject &b) {
    // Null text counts as length 0; "AB" before "ABC" because their two common bytes match and the
    // shorter comes first.
    const int la = a.identifier.text ? a.identifier.length : 0;
    const int lb = b.identifier.text ? b.identifier.length : 0;
    const int common = la < lb ? la : lb;
    if (common > 0) {
        const int c = std::memcmp(a.identifier.text, b.identifier.text, static_cast<size_t>(common));
        if (c != 0) return c < 0;
    }
    return la < lb;
}

bool CGeoObject::writeHeader(std::ostream &out) {
    out << "GeoObject Begin" << '\n';
    writeHollerithString(out, identifier);
    out << '\n';
    writeHollerithString(out, name);
    out << '\n' << "Layer " << std::to_string(layer) << '\n' << "GeoObject End" << '\n';
    return true;
}

bool CGeoObject::write(std::ostream &out) { return writeHeader(out); }

bool CGeoObject::read(std::istream &in, int) {
    char word[128] = "";
    if (in.good()) in >> std::ws;
    // setw limits the word to 127 characters plus its terminator; only its first five are
    // compared, so any word starting with "Begin" passes.
    if (in.good()) in >> std::setw(sizeof word) >> word;
    if (in.good()) in >> std::ws;
    if (std::strncmp(word, "Begin", 5) != 0) return false;

    // The results of these two reads are not checked: a failed read leaves that string empty, and
    // the stream state then ends the loop below.
    readHollerithString(in, identifier);
    readHollerithString(in, name);
    if (in.good()) in >> std::ws;

    char line[1024];
    // A line of 1024 characters or more fails getline and ends the loop with false; lines other
    // than "Layer" and "GeoObject End" are skipped.
    while (in.getline(line, sizeof line)) {
        if (std::strncmp(line, "GeoObject End", 13) == 0) return true;
        if (std::strncmp(line, "Layer", 5) == 0) parseLayer(line, layer);
    }
    // The stream failed (or ended) inside the record.
    return false;
}

bool writeNull(std::ostream &out) {
    out << "null" << '\n';
    return true;
}

// ---------------------------------------------------------------------------
// CGeoRef

CGeoRef::CGeoRef() : objects() {}

CGeoRef::~CGeoRef() { objects.clear(false, false); }

bool CGeoRef::print() {
    for (int i = 0; i < objects.count; ++i) std::cout << textOf(objects[i]->identifier) << std::endl;
    return true;
}

CGeoObject *CGeoRef::findById(const CHollerithString &id) {
    // The SearchKey constructor draws neither an identifier nor a creation number.
    CGeoObject key(id, CGeoObject::SearchKey());
    int pos = -1;
    const bool found = objects.find(key, pos, CGeoObject::lessById);
    // The key's destructor removes by identifier from the global registry: make
    // sure it cannot meet an object carrying the searched identifier there.
    key.identifier.assign("invalid");
    return found ? objects[pos] : nullptr;
}

CGeoObject *CGeoRef::find(CGeoObject *object) {
    if (!object) return nullptr;
    int pos = -1;
    return objects.find(*object, pos, CGeoObject::lessById) ? objects[pos] : nullptr;
}

bool CGeoRef::insert(CGeoObject *object) {
    if (!object) return false;
    int pos = -1;
    if (objects.find(*object, pos, CGeoObject::lessById)) {
        std::cout << "duplicate Object !" << std::endl;
        return false;
    }
    // The position left in pos by the failed find keeps objects sorted by identifier.
    objects.insertAt(object, pos);
    return true;
}

bool CGeoRef::remove(CGeoObject *object) {
    if (!object) return false;
    if (object->identifier.length == 0) {
        std::cout << "can not remove Object: empty ID" << std::endl;
        return false;
    }
    int pos = -1;
    if (!objects.find(*object, pos, CGeoObject::lessById)) return false;
    // Removes the entry only; the object is not deleted.
    return objects.removeAt(pos, false);
}

ZQ::SubSet<CGeoObject> CGeoRef::objectsOnLayer(int layer) {
    ZQ::SubSet<CGeoObject> result;
    for (int i = 0; i < objects.count; ++i)
        if (objects[i]->layer == layer) result.insert(objects[i]);
    return result;
}

int CGeoRef::nextFreeLayer() {
    // An empty registry gives 1; layers {-1, 3} give 4, and {-5} gives -4, raised to 1.
    int largest = INT_MIN + 1;
    for (int i = 0; i < objects.count; ++i)
        if (objects[i]->layer > largest) largest = objects[i]->layer;
    // A largest layer of INT_MAX is answered as INT_MAX so that adding one cannot overflow.
    const int next = largest == INT_MAX ? INT_MAX : largest + 1;
    return next > 1 ? next : 1;
}

CGeoRef *createGlobalGeoRef() {
    theGlobalGeoRef = new CGeoRef();
    return theGlobalGeoRef;
}

CGeoRef *globalGeoRef() { return theGlobalGeoRef; }

void setGlobalGeoRef(CGeoRef *registry) { theGlobalGeoRef = registry; }
