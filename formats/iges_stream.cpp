// IGES files: directory and parameter entries, entity names, the shared stream state.
#include "formats/iges_stream.h"

#include <cstring>
#include <iomanip>
#include <ostream>

namespace IGES_VANTREL {

CBasisIges::CBasisIges()
    : number(-1), type(-1), parameters(nullptr), parameterPointer(0), structure(0), lineFont(0), level(0), view(0),
      transformation(0), labelDisplay(0), status(0), lineWeight(0), colour(0), parameterLineCount(0), form(0),
      subscript(0), directoryNumber(0)
{
    // Zeroing all nine bytes leaves the label as an empty, terminated string with room for eight
    // characters.
    std::memset(label, 0, sizeof(label));
}

CBasisIges::~CBasisIges() {}

// Orders the same way as operator<, by number alone, so two entries with equal numbers count as
// equivalent.
bool directoryEntryLess(const CBasisIges &a, const CBasisIges &b) { return a < b; }

CParameterEntry::CParameterEntry() : firstRecord(-1), directory(nullptr), type(-1) {}

CParameterEntry::~CParameterEntry() {}

char *CParameterEntry::parameterText()
{
    // Three bytes hold exactly "0," and its terminator; the caller frees the text with delete[],
    // as the writer's parameter section does.
    char *text = new char[3];
    std::strcpy(text, "0,");
    return text;
}

bool parameterEntryLess(const CParameterEntry &a, const CParameterEntry &b) { return a < b; }

namespace {

struct EntityName {
    int type;
    const char *name;
};

// Types 118 and 404 are known to isKnownEntityType but are not in this table, so they print as
// "unknown".
const EntityName entityNames[] = {
    {100, "CircularArc"},     {102, "CompositeCurve"},
    {104, "ConicArc"},        {106, "Copious Data"},
    {108, "Plane"},           {110, "Line"},
    {116, "Point"},           {120, "SurfaceOfRevolution"},
    {122, "TabulatedCylinder"}, {124, "Trafo"},
    {126, "NurbsCurve"},      {128, "NurbsSurface"},
    {142, "CurveOnSurface"},  {144, "TrimmedSurface"},
    {186, "Manifold Solid BRep"}, {212, "General Note"},
    {314, "Color"},           {402, "Associativity"},
    {406, "Property"},        {410, "View"},
    {430, "SolidInstance"},   {502, "Vertex"},
    {504, "Edge"},            {508, "Loop"},
    {510, "Face"},            {514, "Shell"},
};

const int knownTypes[] = {0,   100, 102, 104, 106, 108, 110, 116, 118, 120, 122, 124, 126, 128, 142,
                          144, 186, 212, 314, 402, 404, 406, 410, 430, 502, 504, 508, 510, 514};

}  // namespace

const char *entityTypeName(int type)
{
    // A linear search that returns the first match; a type not in the table falls through to
    // "unknown".
    for (const EntityName &e : entityNames)
        if (e.type == type)
            return e.name;
    return "unknown";
}

std::ostream &printEntityType(std::ostream &out, int type)
{
    // setw pads only the number, so type 42 prints "( 42) unknown"; a type wider than three digits
    // simply widens the field.
    out << "(" << std::setw(3) << type << ") " << entityTypeName(type);
    return out;
}

bool isKnownEntityType(int type)
{
    for (int t : knownTypes)
        if (t == type)
            return true;
    return false;
}

IGESstream::IGESstream()
    : countS(0), countG(0), countD(0), countP(0), countT(0), totalCount(0), sequenceNumber(0), letter(' '),
      backPointer(-1), cursor(0)
{
    // A zeroed buffer reads as an empty record before anything is read.
    std::memset(record, 0, sizeof(record));
}

IGESstream::~IGESstream()
{
    releaseRecords();
    // The parameter entries go first: their destructors may still look at nothing but
    // themselves, and the directory entries only point at them.
    parameterTable.clear(true, false);
    directoryTable.clear(true, false);
}

void IGESstream::releaseRecords()
{
    // Each kept record is a new[] array; resetting count to 0 keeps a second call from freeing
    // them again.
    for (int i = 0; i < keptRecords.count; ++i)
        delete[] keptRecords[i];
    keptRecords.count = 0;
}

}  // namespace IGES_VANTREL
