#pragma once
// IGES writer: NURBS curves as entities of type 126, NURBS surfaces as type 128, in the
// record layout of formats/iges_stream.h.
//
// A file has three S records, seventeen G records of fixed values (the file name, the local
// time as "%Y%m%d.%H%M%S"), two D records and the P records of every entity, and the T record.
// The directory section is written twice over the same bytes: first with zero pointers and
// counts, then, after the parameter section, with the real ones.

#include <fstream>

#include "containers/list.h"
#include "containers/set.h"
#include "formats/iges_stream.h"

class CParametricGeometry;

namespace IGES_VANTREL {

// A directory entry prepared for writing; it owns its parameter entry.
class CIGESOut : public CBasisIges {
public:
    int key;  // the order of the entries in the file

    explicit CIGESOut(int key);
    ~CIGESOut() override;

    bool operator<(const CIGESOut &other) const { return key < other.key; }
};

class IGESostream : public std::ofstream, public IGESstream {
public:
    char line[81];          // 80 columns and a terminating zero
    const char *fileName;   // the caller's text
    int counterS, counterG, counterD, counterP, counterT;

    // Opens the file for writing, truncating it; a failure only fails the stream.
    explicit IGESostream(const char *fileName);
    ~IGESostream() override;

    bool writeStartSection();
    bool writeGlobalSection();
    bool writeDirectorySection(ZQ::Set<CIGESOut> &entries);
    bool writeParameterSection(ZQ::Set<CIGESOut> &entries);
    bool writeTerminateSection();

    // Splits the text at ',' into P records of at most 64 columns, each pointing back to
    // the directory number; answers the number of records.
    int writeParameterRecords(const char *text, int directoryNumber);
    // The Hollerith form of the text from column 1 (nothing for an empty text), at most 69
    // columns with the delimiter; answers the columns used.
    int putHollerith(const char *text, bool withDelimiter);
    // Counts the record and writes the letter and the count into columns 73-80.
    void putSequence(char letter, int &counter);
    void clearLine();
    // Writes the 80 columns and a line end, clears the line; answers whether the stream is good.
    bool flushLine();
    bool acceptEntity(CBasisIges *entry);

private:
    // Copies text into the line from column `column` (1-based).
    void putText(int column, const char *text);
};

// Writes the NURBS curves and surfaces of the list (other geometry is passed over) in list
// order.  True without writing anything for an empty list; false when the file cannot be
// written or any write or seek fails.  The global section names the file recordedName when one
// is given (a file written under a temporary name keeps the name it will have), else fileName.
bool writeIges(const char *fileName, const ZQ::List<CParametricGeometry *> &geometry,
               const char *recordedName = nullptr);

}  // namespace IGES_VANTREL
