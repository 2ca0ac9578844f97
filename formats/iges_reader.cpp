// IGES reader: records, tokens, the global and directory sections, the entity loop.
#include "formats/iges_reader.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <string>

#include "platform/file_size.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"
#include "toolbox/topology.h"

namespace IGES_VANTREL {

// Starts with ',' and ';' as delimiters, no resolution and no file; the faces topology is created
// here and deleted by the destructor.
IGESistream::IGESistream()
    : std::ifstream(), IGESstream(), parameterDelimiter(','), recordDelimiter(';'), resolution(0.0), fileBytes(0), entityNumber(0),
      parameterIndex(0), dataEnd(0), faces(new CTopology)
{
}

IGESistream::IGESistream(const char *fileName) : IGESistream()
{
    // The file is probed first, so a name that cannot be opened gives the "no such file" line and
    // a failed stream instead of readFile's silent false.
    std::ifstream probe(fileName ? fileName : "");
    if (!fileName || !probe.is_open()) {
        std::cerr << "no such file '" << (fileName ? fileName : "") << "'" << std::endl;
        setstate(std::ios::failbit);
        return;
    }
    probe.close();
    readFile(fileName);
}

IGESistream::~IGESistream()
{
    if (is_open())
        close();
    delete faces;
}

// ---------------------------------------------------------------------------------------------
// Lexical steps

int IGESistream::parseInt(const char *text, int &pos)
{
    // Leading blanks are consumed even when no number follows; pos then stays on the first
    // non-blank, and absentInt comes back only when neither a sign nor a digit is there.
    while (text[pos] == ' ')
        ++pos;
    int p = pos;
    bool negative = false;
    // A lone sign counts as a number: "+" or "-" with no digit reads as 0 and is consumed.
    if (text[p] == '-' || text[p] == '+') {
        negative = text[p] == '-';
        ++p;
    }
    if (p == pos && !(text[p] >= '0' && text[p] <= '9'))
        return absentInt;
    long long value = 0;
    while (text[p] >= '0' && text[p] <= '9') {
        // Digits beyond INT_MAX are still consumed but no longer added, so value stays below
        // INT_MAX*10+10 and is then clamped: "99999999999" reads INT_MAX, and with '-' it reads
        // -INT_MAX.
        if (value <= INT_MAX)
            value = value * 10 + (text[p] - '0');
        ++p;
    }
    if (value > INT_MAX)
        value = INT_MAX;
    pos = p;
    return static_cast<int>(negative ? -value : value);
}

// Accepts an optional '-' then an optional '+', integer digits, a '.' fraction and an exponent
// introduced by E or D in either case; "1.5D2" reads 1.5 then 10^2, giving 150.
double IGESistream::parseReal(const char *text, int &pos)
{
    while (text[pos] == ' ')
        ++pos;
    int p = pos;
    bool negative = false;
    if (text[p] == '-') {
        negative = true;
        ++p;
    }
    if (text[p] == '+')
        ++p;
    double value = 0.0;
    while (text[p] >= '0' && text[p] <= '9')
        value = value * 10.0 + (text[p++] - '0');
    if (text[p] == '.') {
        ++p;
        double place = 0.1;
        while (text[p] >= '0' && text[p] <= '9') {
            value += (text[p++] - '0') * place;
            place /= 10.0;
        }
    }
    if (text[p] == 'E' || text[p] == 'D' || text[p] == 'e' || text[p] == 'd') {
        ++p;
        const int exponent = parseInt(text, p);
        // An exponent letter with no digits is consumed and leaves the value unscaled.
        if (exponent != 0 && exponent != absentInt)
            value *= std::pow(10.0, exponent);
    }
    // absentReal only when nothing at all was consumed; a lone sign or point reads as zero.
    if (p == pos)
        return absentReal;
    pos = p;
    return negative ? -value : value;
}

// Returns an offset from text, not a position: blanks, at most one literal ',' and blanks again.
int IGESistream::skipDelimiter(const char *text)
{
    int p = 0;
    while (text[p] == ' ')
        ++p;
    if (text[p] == ',')
        ++p;
    while (text[p] == ' ')
        ++p;
    return p;
}

void IGESistream::copyWord(char *buffer, const char *text, int &pos)
{
    while (text[pos] == ' ')
        ++pos;
    int k = 0;
    // Only a word starting with a letter is copied; anything else leaves an empty word and pos
    // behind the blanks.
    if (std::isalpha(static_cast<unsigned char>(text[pos])))
        while (std::isalnum(static_cast<unsigned char>(text[pos])))
            buffer[k++] = text[pos++];
    buffer[k] = 0;
}

// ---------------------------------------------------------------------------------------------
// Records

int IGESistream::recordSequenceNumber(const char *text)
{
    // Index 73 is where the sequence number's digits start; leading zeros are skipped so parseInt
    // sees the digits, and an empty number gives 0.
    int pos = 73;
    while (text[pos] == '0')
        ++pos;
    const int n = parseInt(text, pos);
    return n == absentInt ? 0 : n;
}

char IGESistream::classifyRecord(char *text)
{
    // Index 72 holds the section letter; the P check reports a non-blank column 65, which belongs
    // to the blank gap before the back pointer.
    const char c = text[72];
    if (c == 'P' && text[64] != ' ')
        std::cout << "badly formed P-Line." << text << std::endl;
    switch (c) {
    case 'S': ++countS; break;
    case 'G': ++countG; break;
    case 'D': ++countD; break;
    case 'P': ++countP; break;
    case 'T': ++countT; break;
    default: break;
    }
    // The T record holds five counts, each after its section letter: the loop skips blanks, then
    // one character (the letter), then parses the count. This record is already in countT, so a
    // single T record compares equal to 1.
    if (c == 'T') {
        int counts[5] = {0, 0, 0, 0, 0};
        int pos = 0;
        for (int k = 0; k < 5; ++k) {
            while (text[pos] == ' ')
                ++pos;
            if (text[pos])
                ++pos;
            counts[k] = parseInt(text, pos);
        }
        if (counts[0] != countS || counts[1] != countG || counts[2] != countD || counts[3] != countP ||
            counts[4] != countT)
            std::cout << "inconsistent counts for this igs - file " << std::endl;
    }
    // Cutting at the letter leaves only the data columns; recordSequenceNumber must run before
    // this and parameterBackPointer after it.
    text[72] = 0;
    return c;
}

int IGESistream::parameterBackPointer()
{
    if (letter != 'P')
        return -1;
    char field[8];
    // Columns 66 to 72 hold the P record's back pointer; it is copied out before record[64] is
    // cleared, which ends a P record's data at 64 columns.
    std::memcpy(field, record + 65, 7);
    field[7] = 0;
    int pos = 0;
    const int n = parseInt(field, pos);
    record[64] = 0;
    return n == absentInt ? 0 : n;
}

std::istream &IGESistream::readRecord()
{
    std::string text;
    bool got = false;
    // Two attempts let exactly one empty line be passed over; a second empty line in a row is
    // taken as a blank record.
    for (int attempt = 0; attempt < 2 && !got; ++attempt) {
        if (!std::getline(*this, text))
            break;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        got = true;
        if (text.empty() && attempt == 0)
            got = false;
    }
    // With no record left every per-record field is reset, so atEndOfData is true and callers
    // looping on readRecord stop on the failed stream.
    if (!got) {
        record[0] = 0;
        cursor = 0;
        dataEnd = 0;
        letter = 0;
        backPointer = -1;
        setstate(std::ios::failbit);
        return *this;
    }
    // Longer lines are cut; shorter ones are filled with blanks to 80 columns.
    const size_t kept = text.size() < 80 ? text.size() : 80;
    std::memcpy(record, text.data(), kept);
    std::memset(record + kept, ' ', 80 - kept);
    record[80] = 0;
    // Each record is kept as its own new[] copy in keptRecords, padded and uncut, for blankEntity
    // and makeIndependent.
    char *copy = new char[81];
    std::memcpy(copy, record, 81);
    keptRecords.append(copy);
    cursor = 0;
    ++totalCount;
    sequenceNumber = recordSequenceNumber(record);
    letter = classifyRecord(record);
    backPointer = parameterBackPointer();
    // Gives 72 for most records and 64 for P records, since classifyRecord and
    // parameterBackPointer put a terminator there.
    dataEnd = static_cast<int>(std::strlen(record));
    return *this;
}

// Looks for a literal ';' in the data columns only, as strchr stops at the cut.
bool IGESistream::recordHasTerminator() const { return std::strchr(record, ';') != nullptr; }

bool IGESistream::countsUsable(std::initializer_list<long long> counts, const char *what)
{
    // All counts are checked for absence and sign before any size check, so the message names the
    // first field that is absent or negative rather than one that merely does not fit.
    for (long long c : counts) {
        if (c == absentInt) {
            std::cout << what << " count is absent" << std::endl;
            return false;
        }
        if (c < 0) {
            std::cout << what << " count " << c << " is negative" << std::endl;
            return false;
        }
    }
    for (long long c : counts)
        if (!countFits(c, what))
            return false;
    return true;
}

bool IGESistream::readFiniteReal(double &value, const char *what)
{
    // readReal has already advanced parameterIndex, so the message gives this parameter's position
    // counting the entity's parameters from 1.
    const double read = readReal();
    if (read != absentReal && std::isfinite(read)) {
        value = read;
        return true;
    }
    std::cout << what << " entity " << entityNumber << ": parameter " << parameterIndex
              << " is empty or not a finite number" << std::endl;
    return false;
}

bool IGESistream::countFits(long long count, const char *what)
{
    // The unread rest is the current record's tail plus the bytes after the stream position. A
    // value needs at least a digit and a delimiter, so with 100 characters left a count of 50
    // passes and 51 does not.
    long long rest = dataEnd - cursor;
    const std::streampos at = tellg();
    if (at != std::streampos(-1))
        rest += fileBytes - static_cast<long long>(at);
    else
        clear(rdstate() & ~std::ios::failbit);
    if (count >= 0 && 2 * count <= rest)
        return true;
    std::cout << what << " count " << count << " exceeds the rest of the file" << std::endl;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Token readers

int IGESistream::readInt(bool readOnAtEnd)
{
    // With readOnAtEnd false an exhausted record does not pull in the next one, which lets the
    // directory reader parse single 8-column fields; an empty field gives absentInt and still
    // counts as a parameter.
    if (readOnAtEnd && atEndOfData())
        readRecord();
    const int value = parseInt(record, cursor);
    cursor += skipDelimiter(record + cursor);
    ++parameterIndex;
    return value;
}

double IGESistream::readReal()
{
    if (atEndOfData())
        readRecord();
    const double value = parseReal(record, cursor);
    cursor += skipDelimiter(record + cursor);
    ++parameterIndex;
    return value;
}

char *IGESistream::readHollerith(bool checkLeadingDelimiter)
{
    if (atEndOfData())
        readRecord();
    // In this mode an empty field (a delimiter at once) is consumed and yields null, and the
    // trailing delimiter is skipped after the text.
    if (checkLeadingDelimiter) {
        while (record[cursor] == ' ')
            ++cursor;
        if (record[cursor] == ',') {
            cursor += skipDelimiter(record + cursor);
            return nullptr;
        }
        if (atEndOfData())
            readRecord();
    }
    long long count = parseInt(record, cursor);
    if (count == absentInt)
        return nullptr;
    // When the record ends right after the count, leading digits of the next record continue it:
    // "1" then "2Habc" gives a scale of 10 and a count of 12; the scale stops growing at 10^9.
    if (atEndOfData()) {
        // A count split across two records.
        readRecord();
        if (record[cursor] != 'H') {
            const int start = cursor;
            const int second = parseInt(record, cursor);
            if (second != absentInt) {
                long long scale = 1;
                for (int k = start; k < cursor; ++k)
                    if (record[k] >= '0' && record[k] <= '9' && scale < 1000000000LL)
                        scale *= 10;
                count = count * scale + second;
            }
        }
    }
    if (record[cursor] != 'H')
        return nullptr;
    ++cursor;
    long long rest = dataEnd - cursor;
    const std::streampos at = tellg();
    if (at != std::streampos(-1))
        rest += fileBytes - static_cast<long long>(at);
    // The same bound as countFits, but per character, checked before the buffer is allocated.
    if (count < 0 || count > rest) {
        std::cout << "Hollerith count " << count << " exceeds the rest of the file" << std::endl;
        return nullptr;
    }
    char *text = new char[count + 1];
    // The text may run across records; if the file ends inside it, the partial text is freed and
    // null comes back.
    for (long long k = 0; k < count; ++k) {
        if (atEndOfData() && !readRecord()) {
            delete[] text;
            return nullptr;
        }
        text[k] = record[cursor++];
    }
    text[count] = 0;
    if (checkLeadingDelimiter)
        cursor += skipDelimiter(record + cursor);
    return text;
}

const char *IGESistream::readWord(char *buffer)
{
    if (atEndOfData())
        readRecord();
    copyWord(buffer, record, cursor);
    cursor += skipDelimiter(record + cursor);
    return buffer;
}

int IGESistream::readEntityType(bool readOnAtEnd)
{
    // Every type goes through the readInt bookkeeping, so the unknown-type case still advances the
    // cursor and parameterIndex.
    const int type = readInt(readOnAtEnd);
    if (!isKnownEntityType(type)) {
        std::cout << "unknown id=" << type << std::endl;
        return -1;
    }
    return type;
}

// ---------------------------------------------------------------------------------------------
// Sections

bool IGESistream::readStartRecord() { return false; }

bool IGESistream::readGlobalSection()
{
    // The delimiters and resolution are reset whenever a G record reaches this handler.
    parameterDelimiter = ',';
    recordDelimiter = ';';
    resolution = 0.0;
    const char *d = record + cursor;
    // The four accepted openings: ",," leaves both defaults; ",1Hx," sets only the record
    // delimiter; "1Hp" and "1Hr" set both when the delimiter written after each field equals p;
    // "1Hp" followed by three more characters sets only the parameter delimiter.
    if (d[0] == ',' && d[1] == ',') {
        cursor += 2;
    } else if (d[0] == ',' && d[1] == '1' && d[2] == 'H' && d[3] && d[4] == ',') {
        recordDelimiter = d[3];
        cursor += 5;
    } else if (d[0] == '1' && d[1] == 'H' && d[2] && d[3] && d[4] == '1' && d[5] == 'H' && d[6] && d[7]) {
        // For both declared, d[3] and d[7] are the delimiters written after fields 1 and 2; if
        // they differ from d[2] the defaults stay and only a line is written.
        if (d[2] == d[3] && d[3] == d[7]) {
            parameterDelimiter = d[2];
            recordDelimiter = d[6];
        } else {
            std::cout << "incompatible delims." << std::endl;
        }
        cursor += 8;
    } else if (d[0] == '1' && d[1] == 'H' && d[2] && d[3] && d[4]) {
        parameterDelimiter = d[2];
        cursor += 5;
    } else {
        return false;
    }
    // Fields 3 to 25 by their kinds: H Hollerith, I integer, R real.
    const char *kinds = "HHHHIIIIIHRIHIRHRRHHIIH";
    int unitFlag = 0;
    // Fields may span records, as readHollerith, readInt(true) and readReal read on; the unit flag
    // of field 14 is kept so field 15's name can be printed with the matching word.
    for (int field = 3; field <= 25; ++field) {
        const char kind = kinds[field - 3];
        if (kind == 'H') {
            char *text = readHollerith(true);
            if (field == 15) {
                static const char *const words[] = {"inch\t",   "mm\t",         "def\t",
                                                    "feet\t",   "miles\t",      "meters\t",
                                                    "kilometers\t", "mils(0.001 in)\t", "microns(0.001 mm)\t",
                                                    "centimerters\t", "microinches\t"};
                // Flag values 1 to 11 pick a word, e.g. flag 2 prints "mm" and a tab, then the
                // file's own unit name when it has one.
                std::cout << (unitFlag >= 1 && unitFlag <= 11 ? words[unitFlag - 1] : "unKnown unit");
                if (text)
                    std::cout << text;
                std::cout << std::endl;
            }
            delete[] text;
        } else if (kind == 'I') {
            const int value = readInt(true);
            if (field == 14)
                unitFlag = value;
        } else {
            const double value = readReal();
            if (field == 19 && std::isfinite(value) && value > 0.0)
                resolution = value;
        }
    }
    // If the record delimiter has not been reached, one more Hollerith field is read and dropped.
    if (record[cursor] != recordDelimiter)
        delete[] readHollerith(true);
    return true;
}

CBasisIges *IGESistream::readDirectoryEntry()
{
    CBasisIges *entry = new CBasisIges();
    // The number is the running count of D records at the entry's first record, so entries get 1,
    // 3, 5 and so on, matching the numbers P back pointers name.
    entry->number = countD;
    // Each 8-column field is read on its own; a blank field reads as 0.
    auto field = [this](int f, bool isType, bool readOn) {
        // Each field gets a temporary terminator at its end so parsing cannot run into the next 8
        // columns; the character is put back afterwards.
        const char saved = record[(f + 1) * 8];
        record[(f + 1) * 8] = 0;
        cursor = f * 8;
        const int value = isType ? readEntityType(readOn) : readInt(readOn);
        record[(f + 1) * 8] = saved;
        return value == absentInt ? 0 : value;
    };
    entry->type = field(0, true, false);
    entry->parameterPointer = field(1, false, false);
    entry->structure = field(2, false, false);
    entry->lineFont = field(3, false, false);
    entry->level = field(4, false, false);
    entry->view = field(5, false, false);
    entry->transformation = field(6, false, false);
    entry->labelDisplay = field(7, false, false);
    entry->status = field(8, false, false);
    if (!readRecord() || letter != 'D') {
        delete entry;
        return nullptr;
    }
    // The second record must repeat the type, otherwise the two records are not one entry and
    // nothing is kept.
    const int type = field(0, true, false);
    if (type != entry->type) {
        delete entry;
        return nullptr;
    }
    entry->lineWeight = field(1, false, false);
    entry->colour = field(2, false, false);
    entry->parameterLineCount = field(3, false, false);
    entry->form = field(4, false, false);
    field(5, false, false);
    field(6, false, false);
    // Columns 57 to 64 are the label, copied as raw text.
    std::memcpy(entry->label, record + 56, 8);
    entry->label[8] = 0;
    entry->subscript = field(8, false, true);
    // Marks the record consumed so no later token read starts inside it.
    cursor = dataEnd;
    // An entry whose number is already in the table is still returned but not inserted; readFile
    // then deletes it.
    if (!directoryTable.findElement(*entry))
        directoryTable.insert(entry);
    return entry;
}

bool IGESistream::parseEntity(int &entityType)
{
    CParameterEntry *entry = nullptr;
    switch (entityType) {
    case 100: entry = new CIges100(); break;
    case 102: entry = new CIges102(); break;
    case 104: entry = new CIges104(); break;
    case 106: entry = new CIges106(); break;
    case 110: entry = new CIges110(); break;
    case 116: entry = new CIges116(); break;
    case 124: entry = new CIges124(); break;
    case 126:
    case 128: entry = new CIgesNurbs(); break;
    case 142: entry = new CIges142(); break;
    case 144: entry = new CIges144(); break;
    default: entry = new CParameterEntry(); break;
    }
    entry->firstRecord = sequenceNumber;
    entry->type = entityType;
    // Entries are looked up by first record and type, so reading a second file whose P records
    // reuse sequence numbers finds the first file's entries.
    CParameterEntry *present = parameterTable.findElement(*entry);
    if (present) {
        // The same P record was met before: its entity is parsed already.
        delete entry;
        while (!recordHasTerminator() && readRecord()) {
        }
        return true;
    }
    parameterTable.insert(entry);
    // The directory entry is found through the P record's back pointer; without it the entry stays
    // in parameterTable unlinked.
    CBasisIges *directory = findDirectoryEntry(backPointer);
    if (!directory) {
        std::cout << "DEEntry not found !" << std::endl;
        return false;
    }
    entry->directory = directory;
    directory->parameters = entry;
    // A transformation read later is applied once the parameter section is read.
    const bool later = directory->transformation >= 1 && transformationNotYetRead(directory);
    const CIges124 *trafo = later ? nullptr : transformationOf(directory);
    if (later)
        pendingTransformations.append(entry);
    else if (directory->transformation >= 1 && !trafo)
        std::cout << "reference to trafo not found" << std::endl;
    // A deferred or missing transformation parses the entity with the identity; deferred entries
    // wait in pendingTransformations for resolveReferences.
    const C3DTransformation identity;
    // entityNumber and parameterIndex are the context of readFiniteReal's messages; parameterIndex
    // restarts at 0 for this entity.
    entityNumber = directory->number;
    parameterIndex = 0;
    parseParameters(entry, entityType, trafo ? trafo->composed : identity);
    // Reading on to the terminator leaves the main loop at the next entity's first P record.
    while (!recordHasTerminator() && readRecord()) {
    }
    return true;
}

bool IGESistream::readFile(const char *fileName)
{
    if (!fileName)
        return false;
    std::cout << "reading file " << fileName << std::endl;
    if (!openRecords(fileName))
        return false;
    const int savedPrecision = vectorOutputPrecision;
    openDebugFiles();
    CHistogram<IgesForm> statistic;
    int lastBackPointer = -1;
    int entityType = -1;
    while (readRecord()) {
        switch (letter) {
        case 'D': {
            CBasisIges *entry = readDirectoryEntry();
            if (!entry)
                break;
            statistic.count(IgesForm(entry->type, entry->form));
            if (entry->transformation != 0) {
                std::cout << "Entity ";
                printEntityType(std::cout, entry->type) << " has a trafo." << std::endl;
            }
            // Frees an entry readDirectoryEntry did not insert because its number was taken.
            if (findDirectoryEntry(entry->number) != entry)
                delete entry;
            break;
        }
        case 'G': readGlobalSection(); break;
        case 'P':
            // An entity's records share a back pointer, so the type is read only on the first
            // record of each entity.
            if (backPointer != lastBackPointer) {
                entityType = readEntityType(false);
                lastBackPointer = backPointer;
            }
            parseEntity(entityType);
            break;
        case 'S': readStartRecord(); break;
        case 'T': std::cout << "Terminate Section found." << std::endl; break;
        default: std::cout << "unknonw IGES Section '" << letter << "'" << std::endl; break;
        }
    }
    // Runs only once every parameter record is read, since 142, 144 and 124 references may point
    // forward.
    resolveReferences();
    std::cout << "Iges Entity Statistic:" << std::endl;
    for (int i = 0; i < statistic.items.size(); ++i) {
        const c_pair<int, IgesForm> *item = statistic.items[i];
        std::cout << std::setw(4) << item->first << "\t" << item->second.type << " Form=" << item->second.form
                  << std::endl;
    }
    std::cout << std::endl;
    closeDebugFiles();
    // The precision is restored, so whatever parsing sets it to does not outlast the call.
    vectorOutputPrecision = savedPrecision;
    return true;
}

bool IGESistream::openRecords(const char *fileName)
{
    // The section counters restart per file; blankEntity and makeIndependent work from those of
    // the last file opened.
    countS = countG = countD = countP = countT = 0;
    totalCount = 0;
    if (is_open())
        close();
    clear();
    if (fileName)
        open(fileName, std::ios::in | std::ios::binary);
    if (!fileName || !is_open()) {
        setstate(std::ios::failbit);
        return false;
    }
    // fileBytes is the bound that countFits and readHollerith measure counts against.
    fileBytes = fileSize(fileName);
    record[0] = 0;
    cursor = 0;
    dataEnd = 0;
    return true;
}

void IGESistream::openDebugFiles()
{
    // Debug output is appended, so several reads accumulate in the same files.
    Platform::openDebugStream(debugSurfaces, "c:/tmp/Nurbs.out", std::ios::out | std::ios::app);
    Platform::openDebugStream(debugParameters, "c:/tmp/NurbsPar.out", std::ios::out | std::ios::app);
    Platform::openDebugStream(debugCurves, "c:/tmp/NurbsCurves.out", std::ios::out | std::ios::app);
    Platform::openDebugStream(debugNurbs, "c:/tmp/NurbsDebug.out", std::ios::out | std::ios::app);
    Platform::openDebugStream(debugPoints, "c:/tmp/mp.asc", std::ios::out | std::ios::app);
}

void IGESistream::closeDebugFiles()
{
    std::ofstream *files[5] = {&debugSurfaces, &debugParameters, &debugCurves, &debugNurbs, &debugPoints};
    for (std::ofstream *f : files) {
        if (f->is_open())
            f->close();
        // Clearing the state lets the same streams be opened again on the next read.
        f->clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

CBasisIges *IGESistream::findDirectoryEntry(int number) const
{
    // The table is searched by number alone through a key entry.
    CBasisIges key;
    key.number = number;
    return directoryTable.findElement(key);
}

namespace {

template <class Entry>
ZQ::List<Entry *> entriesOfType(const ZQ::Set<CBasisIges> &table, int type)
{
    ZQ::List<Entry *> list;
    for (int i = 0; i < table.size(); ++i) {
        // Selection is by the directory's type, then by the parameter class; an entry with no
        // parameters or with another class is skipped, as dynamic_cast of null gives null.
        if (table[i]->type != type)
            continue;
        if (Entry *e = dynamic_cast<Entry *>(table[i]->parameters))
            list.append(e);
    }
    return list;
}

}  // namespace

ZQ::List<CIges116 *> IGESistream::getPoints() const { return entriesOfType<CIges116>(directoryTable, 116); }

ZQ::List<CIges106 *> IGESistream::getCopiousData() const { return entriesOfType<CIges106>(directoryTable, 106); }

ZQ::List<CIges102 *> IGESistream::getCompositeCurves() const
{
    return entriesOfType<CIges102>(directoryTable, 102);
}

namespace {

void copyTransformation(C3DTransformation &to, const C3DTransformation &from)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            to.matrix.at(i, j) = from.matrix.at(i, j);
        to.translation[i] = from.translation[i];
        to.centre[i] = from.centre[i];
    }
}

// T becomes `outer` applied after T: M = Mo M, t = Mo (t - co) + to, c stays.
void applyAfter(C3DTransformation &T, const C3DTransformation &outer)
{
    // The results go to temporaries because T's matrix and translation are still read while the
    // new ones are formed. With identity matrices, zero centre, outer translation (1,0,0) and T's
    // (0,2,0), T's translation becomes (1,2,0).
    double m[3][3];
    double t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = outer.translation[i];
        for (int k = 0; k < 3; ++k)
            t[i] += outer.matrix.at(i, k) * (T.translation[k] - outer.centre[k]);
        for (int j = 0; j < 3; ++j) {
            m[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                m[i][j] += outer.matrix.at(i, k) * T.matrix.at(k, j);
        }
    }
    for (int i = 0; i < 3; ++i) {
        T.translation[i] = t[i];
        for (int j = 0; j < 3; ++j)
            T.matrix.at(i, j) = m[i][j];
    }
}

CIges124 *transformationNamed(const IGESistream &reader, int number, const CBasisIges *&entry)
{
    // A number of 0 names no transformation; only a complete 124 entity is returned.
    entry = number != 0 ? reader.findDirectoryEntry(number) : nullptr;
    CIges124 *t = entry ? dynamic_cast<CIges124 *>(entry->parameters) : nullptr;
    return t && t->complete ? t : nullptr;
}

}  // namespace

CIges124 *IGESistream::transformationOf(const CBasisIges *entry)
{
    if (!entry)
        return nullptr;
    const CBasisIges *link = nullptr;
    CIges124 *first = transformationNamed(*this, entry->transformation, link);
    if (!first)
        return nullptr;
    // composed is recomputed on every call, starting from the entity's own transformation. For a
    // chain A to B to C it ends as C after B after A.
    copyTransformation(first->composed, first->transformation);
    // Bounding the walk by the table size ends a cyclic chain instead of looping.
    for (int k = 0; k < directoryTable.size(); ++k) {
        const CBasisIges *next = nullptr;
        const CIges124 *outer = transformationNamed(*this, link->transformation, next);
        if (!outer)
            break;
        applyAfter(first->composed, outer->transformation);
        link = next;
    }
    return first;
}

bool IGESistream::transformationNotYetRead(const CBasisIges *entry) const
{
    int number = entry ? entry->transformation : 0;
    // Walks the same chain: a missing link answers false (transformationOf then finds nothing
    // either), a link without parameters answers true, and the table size bounds a cycle.
    for (int k = 0; k < directoryTable.size() && number != 0; ++k) {
        const CBasisIges *link = findDirectoryEntry(number);
        if (!link)
            return false;
        if (!link->parameters)
            return true;
        number = link->transformation;
    }
    return false;
}

CIges124 *IGESistream::transformationOfEntry(const CParameterEntry *entry)
{
    return entry ? transformationOf(entry->directory) : nullptr;
}

CParametricGeometry *IGESistream::nurbsOf(const CBasisIges *entry) const
{
    if (!entry)
        return nullptr;
    CIgesNurbs *nurbs = dynamic_cast<CIgesNurbs *>(entry->parameters);
    return nurbs ? nurbs->geometry : nullptr;
}

NurbsSurf *IGESistream::nurbsSurfaceOf(const CParameterEntry *entry) const
{
    if (!entry)
        return nullptr;
    return dynamic_cast<NurbsSurf *>(nurbsOf(entry->directory));
}

// ---------------------------------------------------------------------------------------------
// Edits of the kept records

bool IGESistream::blankEntity(const CBasisIges &entry)
{
    const int k = entry.number;
    const int p = entry.parameterPointer;
    // keptRecords holds the records in S, G, D, P order, so directory entry k starts at index
    // countS+countG+k-1: with one S, two G and k=3 that is index 5. Parameter record p is found
    // the same way past the D section.
    const int first = countS + countG + k - 1;
    const int parameterRecord = countS + countG + countD + p - 1;
    // Both directory records and the parameter record must exist before any of them is changed.
    if (k < 1 || k > countD || k + 1 > countD || p < 1 || p > countP || first + 1 >= keptRecords.size() ||
        parameterRecord >= keptRecords.size())
        return false;
    // The type fields of both directory records and the start of the parameter record are
    // overwritten with 0.
    std::memcpy(keptRecords[first], "       0", 8);
    std::memcpy(keptRecords[first + 1], "       0", 8);
    std::memcpy(keptRecords[parameterRecord], "0  ", 3);
    return true;
}

bool IGESistream::makeIndependent(const CBasisIges &entry)
{
    const int k = entry.number;
    const int first = countS + countG + k - 1;
    if (k < 1 || k > countD || first >= keptRecords.size())
        return false;
    // Overwrites columns 67 and 68 of the status field, its subordinate switch, with "00".
    std::memcpy(keptRecords[first] + 66, "00", 2);
    return true;
}

int IGESistream::detectLineEnding()
{
    char buffer[1024];
    // Only the first 1023 bytes are examined; the codes are 1 for "\n\r", 0 for "\r\n", 3 for a
    // lone CR, 2 for a lone LF and 4 for none.
    read(buffer, 1023);
    const std::streamsize n = gcount();
    const std::string text(buffer, static_cast<size_t>(n));
    int result = 4;
    if (text.find("\n\r") != std::string::npos)
        result = 1;
    else if (text.find("\r\n") != std::string::npos)
        result = 0;
    else if (text.find('\r') != std::string::npos)
        result = 3;
    else if (text.find('\n') != std::string::npos)
        result = 2;
    // The stream goes back to the start only when it is still good after the read.
    if (good())
        seekg(0);
    return result;
}

}  // namespace IGES_VANTREL
