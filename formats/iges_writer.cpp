// IGES writer: sections, records and the parameter text of NURBS curves and surfaces.
#include "formats/iges_writer.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "formats/iges_entities.h"
#include "nurbs/nurbs_surf.h"

namespace IGES_VANTREL {

// ---------------------------------------------------------------------------------------------
// Parameter text of CIgesNurbs

void CIgesNurbs::setGeometry(CParametricGeometry *g)
{
    geometry = g;
    // A null geometry leaves type unchanged, as does geometry that is neither a surface nor a
    // curve.
    if (!g)
        return;
    if (g->isSurface())
        type = 128;
    else if (g->isCurve())
        type = 126;
}

namespace {

// Reals with the 15 significant digits that the global section declares.
void appendReal(std::string &text, double value)
{
    char buffer[40];
    // %G writes up to 15 significant digits and picks exponent form when needed, so 0.5 gives
    // "0.5," and 1e20 gives "1E+20,"; the trailing comma is the parameter delimiter.
    std::snprintf(buffer, sizeof(buffer), "%.15G,", value);
    text += buffer;
}

void appendInt(std::string &text, int value)
{
    text += std::to_string(value);
    text += ',';
}

void appendKnots(std::string &text, knots *k)
{
    // A knot vector with upper index n and degree p has n+p+2 knots; for example, n=3 and p=2
    // write 7 values.
    for (int i = 0; i <= k->n + k->p + 1; ++i)
        appendReal(text, k->value(i));
}

char *newText(const std::string &text)
{
    char *result = new char[text.size() + 1];
    std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
}

}  // namespace

char *CIgesNurbs::parameterText()
{
    NurbsSurf *s = dynamic_cast<NurbsSurf *>(geometry);
    // Without a NURBS surface or a u knot vector, the entry falls back to the base text "0,".
    if (!s || !s->uKnots)
        return CParameterEntry::parameterText();
    // In IGES, PROP3 is 0 for a rational entity and 1 for a polynomial one.
    const char *prop3 = NurbsSurf::isRational(s) ? "0," : "1,";
    std::string text;
    knots *u = s->uKnots;
    // Indices run over the knot vectors' control points; a cyclic vector repeats its first
    // points, which the wrapped access of the net supplies.
    const int nu = u->n + 1;
    if (!s->isSurface()) {
        text = "126,";
        appendInt(text, u->n);
        appendInt(text, u->p);
        // PROP1, PROP2 and PROP4 are written as 0, followed by PROP3.
        text += "0,0,";
        text += prop3;
        text += "0,";
        appendKnots(text, u);
        double w = 1.0;
        for (int i = 0; i < nu; ++i) {
            s->pointAndWeight(i, 0, w);
            appendReal(text, w);
        }
        for (int i = 0; i < nu; ++i) {
            const Vector p = s->cartesianControlPointValue(i, 0);
            appendReal(text, p[0]);
            appendReal(text, p[1]);
            appendReal(text, p[2]);
        }
        const Interval *d = s->domain(0);
        appendReal(text, d->lo);
        appendReal(text, d->hi);
        text += "0,0,0;";
        return newText(text);
    }
    knots *v = s->vKnots;
    const int nv = v->n + 1;
    text = "128,";
    appendInt(text, u->n);
    appendInt(text, v->n);
    appendInt(text, u->p);
    text += std::to_string(v->p);
    text += ",0,0,";
    text += prop3;
    text += "0,0,";
    appendKnots(text, u);
    appendKnots(text, v);
    double w = 1.0;
    // Weights, and then points, are written with u varying fastest and v in the outer loop, which
    // is the order the 128 entity lists them.
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            s->pointAndWeight(i, j, w);
            appendReal(text, w);
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const Vector p = s->cartesianControlPointValue(i, j);
            appendReal(text, p[0]);
            appendReal(text, p[1]);
            appendReal(text, p[2]);
        }
    const Interval *du = s->domain(0);
    const Interval *dv = s->domain(1);
    appendReal(text, du->lo);
    appendReal(text, du->hi);
    appendReal(text, dv->lo);
    char last[40];
    // The last value closes the text with ';' instead of a comma, so it is written separately.
    std::snprintf(last, sizeof(last), "%.15G;", dv->hi);
    text += last;
    return newText(text);
}

// ---------------------------------------------------------------------------------------------
// Directory entries for writing

CIGESOut::CIGESOut(int key) : key(key)
{
    type = -1;
    form = -1;
}

// Unlike directory entries in the reading tables, a writer entry owns its parameter entry.
CIGESOut::~CIGESOut() { delete parameters; }

// ---------------------------------------------------------------------------------------------
// The writing stream

IGESostream::IGESostream(const char *name)
    : std::ofstream(), fileName(name), counterS(0), counterG(0), counterD(0), counterP(0), counterT(0)
{
    clearLine();
    if (name)
        open(name, std::ios::out | std::ios::trunc | std::ios::binary);
    else
        setstate(std::ios::failbit);
}

IGESostream::~IGESostream()
{
    if (is_open())
        close();
}

void IGESostream::clearLine()
{
    std::memset(line, ' ', 80);
    line[80] = 0;
}

void IGESostream::putText(int column, const char *text)
{
    // The column is 1-based; copying stops at column 80 or at the end of the text and writes no
    // terminator.
    for (int c = column - 1; *text && c < 80; ++c, ++text)
        line[c] = *text;
}

void IGESostream::putSequence(char sectionLetter, int &counter)
{
    ++counter;
    char field[16];
    // Writes the upper-case section letter in column 73 and the counter right-justified in columns
    // 74-80; for example, 'd' with counter 5 gives "D      5".
    std::snprintf(field, sizeof(field), "%c%7i", std::toupper(static_cast<unsigned char>(sectionLetter)), counter);
    std::memcpy(line + 72, field, 8);
}

bool IGESostream::flushLine()
{
    for (int c = 0; c < 79; ++c)
        if (line[c] == 0)
            line[c] = ' ';
    // Exactly 80 columns are written plus a line end, and the line is reset for the next record.
    write(line, 80);
    put('\n');
    clearLine();
    return good();
}

int IGESostream::putHollerith(const char *text, bool withDelimiter)
{
    const int n = text ? static_cast<int>(std::strlen(text)) : 0;
    // A null or empty text writes nothing and returns 0, leaving the record blank.
    if (n == 0)
        return 0;
    int d = 1;
    for (int m = n; m >= 10; m /= 10)
        ++d;
    int width = n + d + 1;
    if (width < 1)
        width = 1;
    // The token is kept to at most 69 characters, and the text is cut to fit: "V1.0" gives
    // "4HV1.0," (7 characters), while a 100-character text gives a count of 65 and 69 characters
    // in all.
    if (width > 69)
        width = 69;
    const int c = width - d - 1;
    char token[80];
    std::snprintf(token, sizeof(token), "%iH%.*s%s", c, c, text, withDelimiter ? "," : "");
    putText(1, token);
    return static_cast<int>(std::strlen(token));
}

bool IGESostream::writeStartSection()
{
    static const char *const lines[3] = {
        "IGES file of NURBS curves (entity 126) and surfaces (entity 128)",
        "written by the Tarvo IGES Writer V1.0 of Vantrel/Tamsid",
        "Tarvo GmbH",
    };
    bool ok = true;
    for (const char *text : lines) {
        clearLine();
        putText(1, text);
        putSequence('S', counterS);
        // flushLine runs before ok is tested, so every record is written even after an earlier
        // failure.
        ok = flushLine() && ok;
    }
    return ok;
}

bool IGESostream::writeGlobalSection()
{
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    std::strftime(date, sizeof(date), "%Y%m%d.%H%M%S", &local);
    // Each record holds one group of parameters; null entries are Hollerith texts.
    struct Group {
        const char *plain;
        const char *hollerith;
    };
    // The first group declares ',' and ';' as the delimiters in Hollerith form; the file name, the
    // 15-character local-time stamp and the other texts become Hollerith strings.
    const Group groups[17] = {
        {"1H,,1H;,", nullptr},
        {nullptr, "General Model Created with Vantrel/Tamsid"},
        {nullptr, fileName},
        {nullptr, "Tarvo IGES Writer"},
        {nullptr, "V1.0"},
        {"32,38,6,308,15,", nullptr},
        {nullptr, "unspecified System"},
        {"1.0,", nullptr},
        {"2,2Hmm,1,1.000,", nullptr},
        {nullptr, date},
        {"1E-6,", nullptr},
        {"0.0,", nullptr},
        {nullptr, "Unknown Author"},
        {nullptr, "Unknown Organization"},
        {"11,0,", nullptr},
        {",", nullptr},
        {",;", nullptr},
    };
    bool ok = true;
    for (const Group &g : groups) {
        clearLine();
        if (g.plain)
            putText(1, g.plain);
        else
            putHollerith(g.hollerith, true);
        putSequence('G', counterG);
        ok = flushLine() && ok;
    }
    return ok;
}

bool IGESostream::writeDirectorySection(ZQ::Set<CIGESOut> &entries)
{
    // Resetting the counter lets the second pass give each entry the same sequence numbers as the
    // first.
    counterD = 0;
    bool ok = true;
    char field[80];
    for (int i = 0; i < entries.size(); ++i) {
        CIGESOut *e = entries[i];
        // Entry i takes D records 2i+1 and 2i+2, so its number is its first record's sequence
        // number; for example, i=2 gives 5. The parameter section writes this number as the back
        // pointer.
        e->directoryNumber = 2 * i + 1;
        clearLine();
        // The first record holds the type and the parameter pointer in 8-column fields; on the
        // first pass the pointer is still whatever the entry held before.
        std::snprintf(field, sizeof(field), "%8i%8i", e->type, e->parameterPointer);
        putText(1, field);
        putSequence('D', counterD);
        ok = flushLine() && ok;
        // The second record holds the type, two blank 8-column fields, the parameter line count
        // and the form.
        std::snprintf(field, sizeof(field), "%8i%16c%8i%8i", e->type, ' ', e->parameterLineCount, e->form);
        putText(1, field);
        putSequence('D', counterD);
        ok = flushLine() && ok;
    }
    return ok;
}

bool IGESostream::writeParameterSection(ZQ::Set<CIGESOut> &entries)
{
    bool ok = true;
    for (int i = 0; i < entries.size(); ++i) {
        CIGESOut *e = entries[i];
        // The entry's first P record is the next one written, so this pointer is valid only
        // because counterP is never reset.
        e->parameterPointer = counterP + 1;
        char *text = e->parameters ? e->parameters->parameterText() : nullptr;
        // A missing text writes no records and gives a line count of 0.
        e->parameterLineCount = writeParameterRecords(text ? text : "", e->directoryNumber);
        delete[] text;
        ok = ok && good();
    }
    return ok;
}

int IGESostream::writeParameterRecords(const char *text, int directoryNumber)
{
    const int length = static_cast<int>(std::strlen(text));
    int records = 0;
    int pos = 0;
    char field[16];
    while (pos < length) {
        clearLine();
        int end = length - 1 < pos + 63 ? length - 1 : pos + 63;
        // When more than 64 characters remain, the record is cut after the last comma in its
        // 64-column window so that no value is split; without a comma it is cut at 64. For
        // example, a 100-character text with commas at indices 60 and 70 gives records of 61 and
        // 39 characters.
        if (length - pos > 64) {
            int comma = end;
            while (comma > pos && text[comma] != ',')
                --comma;
            if (text[comma] == ',')
                end = comma;
        }
        std::memcpy(line, text + pos, static_cast<size_t>(end - pos + 1));
        std::snprintf(field, sizeof(field), "%7i", directoryNumber);
        // Columns 66-72 hold the back pointer to the entity's first D record; column 65 stays
        // blank.
        std::memcpy(line + 65, field, 7);
        putSequence('P', counterP);
        flushLine();
        ++records;
        pos = end + 1;
    }
    return records;
}

bool IGESostream::writeTerminateSection()
{
    char field[64];
    // The terminate record gives the record count of each of the four sections, each after its
    // section letter.
    std::snprintf(field, sizeof(field), "S%7iG%7iD%7iP%7i", counterS, counterG, counterD, counterP);
    clearLine();
    putText(1, field);
    putSequence('T', counterT);
    return flushLine();
}

bool IGESostream::acceptEntity(CBasisIges *) { return true; }

// ---------------------------------------------------------------------------------------------

bool writeIges(const char *fileName, const ZQ::List<CParametricGeometry *> &geometry, const char *recordedName)
{
    // An empty list counts as success and creates no file.
    if (geometry.size() == 0)
        return true;
    ZQ::Set<CIGESOut> entries;
    int created = 0;
    for (int i = 0; i < geometry.size(); ++i) {
        // Only NurbsSurf geometry is written; curves pass this test too and become 126 entities
        // through setGeometry.
        if (!dynamic_cast<NurbsSurf *>(geometry[i]))
            continue;
        CIGESOut *entry = new CIGESOut(created++);
        CIgesNurbs *nurbs = new CIgesNurbs();
        nurbs->setGeometry(geometry[i]);
        entry->parameters = nurbs;
        entry->type = nurbs->type;
        entry->form = 0;
        entries.insert(entry);
    }
    IGESostream out(fileName);
    // The recorded name replaces the file name only in the global section's text.
    if (recordedName)
        out.fileName = recordedName;
    bool ok = out.good();
    ok = out.writeStartSection() && ok;
    ok = out.writeGlobalSection() && ok;
    std::streampos directoryStart = -1;
    // The directory's start is taken only from a good stream; without it the function returns
    // false before the rewrite.
    if (out.good())
        directoryStart = out.tellp();
    // The first pass only reserves the directory's records and numbers the entries, because the
    // parameter pointers and line counts are known only after the parameter section is written.
    ok = out.writeDirectorySection(entries) && ok;
    ok = out.writeParameterSection(entries) && ok;
    if (directoryStart == std::streampos(-1))
        return false;
    // The second pass overwrites the first in place, since it writes the same number of fixed-size
    // records with the now-known pointers and counts.
    out.seekp(directoryStart);
    ok = out.writeDirectorySection(entries) && ok;
    // Returns to the end so that the terminate record follows the parameter section.
    out.seekp(0, std::ios::end);
    ok = out.writeTerminateSection() && ok;
    out.flush();
    ok = ok && out.good();
    out.close();
    return ok && !out.fail();
}

}  // namespace IGES_VANTREL
