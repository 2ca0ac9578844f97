#pragma once
// IGES reader: reads the records of a file into the directory table and the parameter
// table of IGESstream, converting curves and surfaces to NURBS (formats/iges_entities.h).
//
// Messages go to the standard output: "reading file ", the unit line of the global section,
// "Entity (type) name has a trafo." per directory entry with a transformation, "Terminate
// Section found.", and the entity statistic ("Iges Entity Statistic:", then per type and form
// the count right-justified in four columns, a tab, the type, " Form=" and the form).
//
// Everything read from the file is outside input: counts are checked against what the rest of
// the file can hold before anything is sized by them; the reals an entity needs must be there
// as finite numbers, and NURBS weights must be positive.  A count that cannot hold, a needed
// real that is empty or does not parse, or a weight that is not positive gives the entity no
// geometry and one line, and reading goes on.  Lines longer than 81 characters are
// read whole and cut; line ends may be LF or CR LF.
//
// The reader owns every entry it created except the NURBS geometry of CIgesNurbs entries,
// which stays with whoever takes it (and leaks otherwise).
//
// Trimmed surfaces (144) become trimmed faces on copies of their NURBS surfaces, bounded by the
// curves on surface (142) they name: parameter-space curves as given, or (when the file prefers
// the model-space curve) projected from the model-space curves with the sampled surface.  The
// reader keeps the faces (trimmedFaces) and appends their text records to the debug file
// "c:/tmp/faces-1.out".  References may point either way in the file: 142 and 144 entities, and
// transformations (124) named before they are read, are resolved once the parameter section is
// read.  Parameter-space curves may be NURBS (126), lines (110), arcs (100) or composites of
// them; where they give no loop, the model-space curves are projected.  A boundary that gives
// no loop is reported with a line naming the trimmed surface; a surface that cannot carry a
// face (a curve, or control points too large to measure) gives one line and no face.

#include <fstream>
#include <initializer_list>

#include "containers/list.h"
#include "formats/iges_entities.h"
#include "formats/iges_stream.h"

class CDiscreteSurface;
class CLoop;
class CParametricGeometry;
class CTopology;
class NurbsSurf;
class Vector;

namespace IGES_VANTREL {

class IGESistream : public std::ifstream, public IGESstream {
public:
    char parameterDelimiter;  // ',' unless the global section declares another
    char recordDelimiter;     // ';' unless the global section declares another
    // The global section's minimum resolution (its field 19), in model units: the smallest
    // distance the file's writer means to tell apart.  0 when the file names none.
    double resolution;

    // Empty tables, no file open.
    IGESistream();
    // Opens and reads the file; a file that cannot be opened writes "no such file '<name>'"
    // on the error stream and leaves the reader failed with empty tables.
    explicit IGESistream(const char *fileName);
    ~IGESistream() override;

    // Reads the whole file; false for a null name or a file that cannot be opened.  The tables
    // are not emptied first: a second file adds its entries, and entries of numbers already
    // present keep the first file's.
    bool readFile(const char *fileName);
    // Opens the file for reading records and resets the record counters; false when it cannot
    // be opened.
    bool openRecords(const char *fileName);

    // Section handlers.
    bool readGlobalSection();
    CBasisIges *readDirectoryEntry();
    bool readStartRecord();
    // Creates, registers, links and parses the parameter entry of the entity whose text starts
    // at the current P record, then reads on to the record holding ';'.
    bool parseEntity(int &entityType);

    // Records.
    // Reads the next record into `record`, keeps a copy and classifies it; a failed stream
    // when no record is left.
    std::istream &readRecord();
    static int recordSequenceNumber(const char *text);
    char classifyRecord(char *text);
    int parameterBackPointer();
    bool recordHasTerminator() const;

    // Token readers; each leaves the cursor behind the token's trailing delimiter.
    int readInt(bool readOnAtEnd);
    double readReal();
    // A new text (delete[] by the caller), or null when the field is absent or its count is
    // negative or larger than the rest of the file.
    char *readHollerith(bool checkLeadingDelimiter);
    // The next word of letters and digits into buffer (at least 73 characters: a record's data).
    const char *readWord(char *buffer);
    // readInt; a type not known gives "unknown id=<type>" and -1.
    int readEntityType(bool readOnAtEnd);

    // Lexical steps on a text position.
    static int parseInt(const char *text, int &pos);
    static double parseReal(const char *text, int &pos);
    static int skipDelimiter(const char *text);
    static void copyWord(char *buffer, const char *text, int &pos);

    // Queries over the tables.
    CBasisIges *findDirectoryEntry(int number) const;
    ZQ::List<CIges116 *> getPoints() const;
    ZQ::List<CIges106 *> getCopiousData() const;
    ZQ::List<CIges102 *> getCompositeCurves() const;
    // The 124 entity the entry's transformation field names, or null (also when the field is 0
    // or the 124 entity could not be read whole);
    // its `composed` becomes its transformation followed by those of the 124 entities its own
    // directory entry chains to (at most as many links as directory entries, so a cycle ends).
    CIges124 *transformationOf(const CBasisIges *entry);
    CIges124 *transformationOfEntry(const CParameterEntry *entry);
    // Whether the entry's transformation, or one its chain names, is an entity whose parameters
    // are not read yet.
    bool transformationNotYetRead(const CBasisIges *entry) const;
    CParametricGeometry *nurbsOf(const CBasisIges *entry) const;
    NurbsSurf *nurbsSurfaceOf(const CParameterEntry *entry) const;

    // The NURBS curves an entry stands for: a 126 its curve, a 110 its line, a 100 its arc, a
    // 102 those of its members in order; empty for anything else, and when the composites name
    // more than twice as many members as the file has entries.  The curves stay the reader's
    // entries'.  `missed` (when given) counts the members passed over (no such curve).
    ZQ::List<CParametricGeometry *> curvesOf(const CBasisIges *entry, int *missed = nullptr) const;
    // A new loop (the caller's) of the curve on surface: one parameter curve per parameter-space
    // curve, with the model-space curve of the same place as edge; with PREF 2, or when the
    // parameter-space curves are missing or incomplete, the parameter curves are projected from
    // the model-space curves.  The curves lie on the 142's surface and own copies of the file's
    // curves.  Null when the entry is no 142 or its surface no NURBS.
    CLoop *loopFromCurveOnSurface(const CBasisIges *entry142, CDiscreteSurface &sampled);
    // The faces of the trimmed surfaces read, in file order.
    const CTopology &trimmedFaces() const { return *faces; }

    // Edits of the kept records.
    bool blankEntity(const CBasisIges &entry);
    bool makeIndependent(const CBasisIges &entry);
    int detectLineEnding();

    // Whether `count` values (two characters each at least) still fit in the unread rest of
    // the file; writes "<what> count <count> exceeds the rest of the file" otherwise.
    bool countFits(long long count, const char *what);
    // Each count on its own: "<what> count is absent" for an empty field, "<what> count <c> is
    // negative", else countFits.  Callers form sums and products of counts only after this, so
    // those stay far inside 64 bits.
    bool countsUsable(std::initializer_list<long long> counts, const char *what);
    // The next real parameter of the entity into value when the field holds a finite number
    // (value is left alone otherwise); otherwise writes
    // "<what> entity <number>: parameter <k> is empty or not a finite number" and answers false
    // (the entity then gets no geometry and its parsing ends).
    bool readFiniteReal(double &value, const char *what);

private:
    bool atEndOfData() const { return record[cursor] == 0; }
    // Fills the vector with readFiniteReal; false at the first value that is not there.
    bool readFiniteReals(Vector &values, const char *what);
    // False, with "<what> entity <number>: weight <w> is not positive", unless every weight is > 0.
    bool weightsPositive(const Vector &weights, const char *what);
    // True when every homogeneous control point value is finite; otherwise writes "<what> entity
    // <number>: control points beyond the doubles", deletes the geometry and answers false.
    bool keepFinite(NurbsSurf *geometry, const char *what);
    void parseParameters(CParameterEntry *entry, int entityType, const C3DTransformation &T);
    void parseNurbsCurve(CIgesNurbs *entry, const C3DTransformation &T);
    void parseNurbsSurface(CIgesNurbs *entry, const C3DTransformation &T);
    void parseCircularArc(CIges100 *entry, const C3DTransformation &T);
    void parseTransformation(CIges124 *entry);
    void parseCompositeCurve(CIges102 *entry);
    void parseCopiousData(CIges106 *entry);
    void parseLine(CIges110 *entry, const C3DTransformation &T);
    void parsePoint(CIges116 *entry);
    void parseTabulatedCylinder();
    void parseCurveOnSurface(CIges142 *entry);
    void parseTrimmedSurface(CIges144 *entry);
    // After the parameter section: the transformations that were named before they were read,
    // then the references of every 142, then the face of every 144, in file order.
    void resolveReferences();
    void resolveCurveOnSurface(CIges142 *entry);
    void buildTrimmedSurface(CIges144 *entry);
    // The entry numbered by a pointer read from the file, or null with "resolve error <what>."
    // when it is missing or has no parameters (absent stays null without a line).
    CBasisIges *resolve(int pointer, const char *what);
    void openDebugFiles();
    void closeDebugFiles();

    long long fileBytes;      // size of the open file
    int entityNumber;         // directory number of the entity being parsed
    int parameterIndex;       // parameters read of that entity, its type not counted
    int dataEnd;              // length of the current record's data
    std::ofstream debugSurfaces;  // "Nurbs.out"
    std::ofstream debugParameters;  // "NurbsPar.out"
    std::ofstream debugCurves;  // "NurbsCurves.out"
    std::ofstream debugNurbs;   // "NurbsDebug.out"
    std::ofstream debugPoints;  // "mp.asc"
    CTopology *faces;           // the trimmed faces; owned
    ZQ::List<CParameterEntry *> pendingTransformations;  // geometry whose 124 was not read yet
};

}  // namespace IGES_VANTREL
