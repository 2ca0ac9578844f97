#pragma once
// IGES files: the shared part of the reading and the writing stream.
//
// Layout of a file: text records of 80 columns, each followed by a line end.  Columns 1-72
// hold data, column 73 the section letter (S start, G global, D directory, P parameter,
// T terminate), columns 74-80 the record's sequence number within its section.  A directory
// entry takes two D records of nine 8-column fields; the parameter text of an entity starts
// with its type, separates its values by ',' and ends with ';', in columns 1-64 of its P
// records, whose columns 66-72 point back to the entity's first D record.
//
// IGESstream holds the record state (buffer, counters, the current record's letter, sequence
// number, back pointer and cursor, a copy of every record read), the directory table and the
// parameter table.  Both tables own their entries.

#include <iosfwd>

#include "containers/list.h"
#include "containers/pair.h"
#include "containers/set.h"

namespace IGES_VANTREL {

class CParameterEntry;

// A directory entry.  A new entry has type -1, number -1, no parameters, all counts and
// pointers 0 and an empty label.
class CBasisIges {
public:
    int number;             // sequence number of its first D record (odd)
    int type;               // entity type
    CParameterEntry *parameters;  // not owned (the parameter table owns it)
    int parameterPointer;   // sequence number of the first P record
    int structure;
    int lineFont;
    int level;
    int view;
    int transformation;     // number of a type-124 entry, 0 for none
    int labelDisplay;
    int status;
    int lineWeight;
    int colour;
    int parameterLineCount;
    int form;
    int subscript;
    char label[9];
    int directoryNumber;    // the number the writer gives the entry

    CBasisIges();
    virtual ~CBasisIges();
    CBasisIges(const CBasisIges &) = delete;
    CBasisIges &operator=(const CBasisIges &) = delete;

    // Directory entries order by their number.
    bool operator<(const CBasisIges &other) const { return number < other.number; }
};

bool directoryEntryLess(const CBasisIges &a, const CBasisIges &b);

// The parameters of one entity.  Subclasses hold the values of their type and, for curves
// and surfaces, the geometry converted to NURBS.
class CParameterEntry {
public:
    int firstRecord;        // sequence number of the entity's first P record, -1 when new
    CBasisIges *directory;  // not owned; null when new
    int type;               // -1 when new

    CParameterEntry();
    virtual ~CParameterEntry();
    CParameterEntry(const CParameterEntry &) = delete;
    CParameterEntry &operator=(const CParameterEntry &) = delete;

    // A new text (delete[] by the caller): the parameter text of the entity; "0," here.
    virtual char *parameterText();

    // Parameter entries order by their first P record.
    bool operator<(const CParameterEntry &other) const { return firstRecord < other.firstRecord; }
};

bool parameterEntryLess(const CParameterEntry &a, const CParameterEntry &b);

// Entity type and form number, ordered by type, then form.
class IgesForm {
public:
    int type;
    int form;

    IgesForm(int type = 0, int form = 0) : type(type), form(form) {}
    virtual ~IgesForm() {}

    bool operator<(const IgesForm &other) const
    {
        return type < other.type || (type == other.type && form < other.form);
    }
};

}  // namespace IGES_VANTREL

// The entity statistic counts occurrences in `first` and orders by the form in `second`.
namespace ZQ {
template <>
struct DefaultLess<c_pair<int, IGES_VANTREL::IgesForm>> {
    static bool less(const c_pair<int, IGES_VANTREL::IgesForm> &a, const c_pair<int, IGES_VANTREL::IgesForm> &b)
    {
        return a.second < b.second;
    }
};
}  // namespace ZQ

namespace IGES_VANTREL {

// Counts of keys: a set of (count, key) pairs ordered by key.
template <class Key>
class CHistogram {
public:
    ZQ::Set<c_pair<int, Key>> items;

    // Inserts the key with count 0 when new, then counts it; answers the new count.
    int count(const Key &key)
    {
        c_pair<int, Key> *item = items.insert(c_pair<int, Key>(0, key));
        return ++item->first;
    }
};

// "(" the type right-justified in three columns ") " and the entity's name ("unknown" for
// types without one).
std::ostream &printEntityType(std::ostream &out, int type);
const char *entityTypeName(int type);
// Whether the type is one the reader knows (0 and the types of the name table, with 118
// and 404).
bool isKnownEntityType(int type);

// The absent markers of the token readers.
const int absentInt = -2147483647;
const double absentReal = -1.7976931348623157e308;

class IGESstream {
public:
    char record[82];        // the current record, cut after its data
    ZQ::List<char *> keptRecords;  // a copy of every record read (owned)
    int countS, countG, countD, countP, countT;
    int totalCount;
    int sequenceNumber;     // of the current record
    char letter;            // of the current record
    int backPointer;        // of the current P record, else -1
    int cursor;             // next unread character of the current record's data
    ZQ::Set<CBasisIges> directoryTable;
    ZQ::Set<CParameterEntry> parameterTable;

    IGESstream();
    virtual ~IGESstream();
    IGESstream(const IGESstream &) = delete;
    IGESstream &operator=(const IGESstream &) = delete;

    // Frees the kept records.
    void releaseRecords();
};

}  // namespace IGES_VANTREL
