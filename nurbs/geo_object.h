#pragma once
// CGeoObject: the root of every geometry object that is written to text and read
// back.  It carries a globally unique identifier, a free name and a layer, and
// owns the header record that opens the object's text:
//
//   GeoObject Begin
//   <identifier as a counted string>
//   <name as a counted string>
//   Layer <layer>
//   GeoObject End
//
// Counted strings are the decimal length, the letter "H" and exactly that many
// characters (blanks and line ends included); the empty string is "0H".
//
// CGeoRef: a registry of objects sorted by identifier, used by readers to turn
// identifiers back into objects.  It never owns the objects.

#include <atomic>
#include <iosfwd>

#include "containers/hollerith_string.h"
#include "containers/set.h"
#include "containers/subset.h"

// Counted-string text form of a CHollerithString.  The reader empties the string
// first; it answers false (string empty) when the length or the "H" cannot be
// read, and false when the stream ends before the characters are complete.  The
// length from the text never sizes an allocation by itself: memory grows only with
// the characters actually read.
bool readHollerithString(std::istream &in, CHollerithString &s);
// Writes the length (decimal, unpadded), "H" and the characters; false when the
// stream has failed.
bool writeHollerithString(std::ostream &out, const CHollerithString &s);

// Counter of the fallback identifiers "OID=<n>", used when no GUID can be made.
// Starts at 1.
extern std::atomic<int> nextObjectId;

// Counter of the creation numbers of geometry objects.  Starts at 1.
extern std::atomic<long long> nextCreationNumber;

class CGeoRef;

class CGeoObject {
public:
    CHollerithString name;
    CHollerithString identifier;
    int layer;
    // Taken from a process-wide counter when the object is made (copies take a new one): the
    // object's identity wherever objects must be ordered the same way on every run.  It is
    // not written to the text record.
    const long long creationNumber;

    // New identifier, empty name, layer -1.
    CGeoObject();
    // New identifier (never the source's), name and layer of the source.
    CGeoObject(const CGeoObject &source);
    // Removes the object from the global registry.
    virtual ~CGeoObject();
    CGeoObject &operator=(const CGeoObject &) = delete;

    // Reads the header record; the stream stands after the word "GeoObject".
    // False when the record does not start with "Begin" (the object is left as it
    // was) or when the stream fails before "GeoObject End".
    virtual bool read(std::istream &in, int unused);
    // Writes the header record; true.
    virtual bool write(std::ostream &out);

    // Null gives an empty name.  True.
    bool setName(const char *text);
    // The five header lines; true whatever the stream's state.
    bool writeHeader(std::ostream &out);

    // Identifier order: bytes as unsigned values, a proper prefix first, the empty
    // identifier before all others.
    static bool lessById(const CGeoObject &a, const CGeoObject &b);
    // Creation order of two objects, null before all others: the same on every run that makes
    // the objects in the same order, whatever their addresses.
    static bool lessByCreation(const CGeoObject *a, const CGeoObject *b);
    // The text of a new GUID, or an empty string when none can be made.
    static CHollerithString makeUniqueId();

private:
    friend class CGeoRef;
    struct SearchKey {};
    // A search key carrying `id`: draws no identifier and no fallback number.
    CGeoObject(const CHollerithString &id, SearchKey);
};

// Writes the line "null", the placeholder for a missing object; true.
bool writeNull(std::ostream &out);

class CGeoRef {
public:
    // Sorted by CGeoObject::lessById; the objects are borrowed.
    ZQ::Set<CGeoObject> objects;

    CGeoRef();
    // Empties the array; the registered objects stay alive.
    virtual ~CGeoRef();
    // Each registered identifier on its own line of the standard output.  True.
    virtual bool print();

    CGeoObject *findById(const CHollerithString &id);
    // The registered object whose identifier equals object's; null for null.
    CGeoObject *find(CGeoObject *object);
    // False (and "duplicate Object !") when the identifier is already registered.
    bool insert(CGeoObject *object);
    // Unregisters the entry with object's identifier (which may be another object).
    bool remove(CGeoObject *object);
    ZQ::SubSet<CGeoObject> objectsOnLayer(int layer);
    // One more than the largest layer, at least 1.
    int nextFreeLayer();
};

// The process-wide registry, made once when the program is loaded and never
// deleted.  The readers use registries of their own; nothing is inserted here.
CGeoRef *createGlobalGeoRef();
CGeoRef *globalGeoRef();
void setGlobalGeoRef(CGeoRef *registry);
