// VDAFS point-set writer.
#include "formats/vdafs.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

void writeVdaLine(char *text, int &seq)
{
    // Blanks from the statement's end through index 81 overwrite its terminating zero. The
    // sequence number then fills indices 72-79, and snprintf puts the new terminator at index 80,
    // so the line is exactly 80 characters. With seq 10 the columns read 00000010 and seq becomes
    // 20.
    for (std::size_t k = std::strlen(text); k < 82; ++k)
        text[k] = ' ';
    std::snprintf(text + 72, 10, "%08i", seq);
    seq += 10;
}

namespace {

void putStatement(std::ofstream &out, char *line, int &seq)
{
    writeVdaLine(line, seq);
    out << line << '\n';
}

}  // namespace

bool writeVdafsPoints(const CMessPunktSubset &points, const char *path)
{
    std::ofstream out;
    if (path)
        out.open(path, std::ios::out | std::ios::trunc);
    if (!path || !out.good()) {
        std::cerr << "failed to write on f=" << (path ? path : "") << std::endl;
        return false;
    }
    // 80 columns, the terminating zero and room for the longest statement.
    char line[96];
    int seq = 10;
    const char *const header[4] = {"VDAFS = HEADER / 3 ", "*****************",
                                   "Sender: Vantrel MP converter, Tarvo GmbH, T. Quessel", "*****************"};
    for (const char *text : header) {
        std::snprintf(line, sizeof(line), "%s", text);
        putStatement(out, line, seq);
    }
    const int n = points.size();
    std::snprintf(line, sizeof(line), "POINTS = PSET / %d,", n);
    putStatement(out, line, seq);
    for (int i = 0; i < n; ++i) {
        const Vector &p = points[i].Point;
        // Components that a Point lacks are written as 0.
        const double x = p.n > 0 ? p[0] : 0.0;
        const double y = p.n > 1 ? p[1] : 0.0;
        const double z = p.n > 2 ? p[2] : 0.0;
        // Every point but the last ends with a comma. The widest line, at 65 characters, stays
        // within the 72 statement columns.
        std::snprintf(line, sizeof(line), i + 1 < n ? "%20.15g, %20.15g, %20.15g," : "%20.15g, %20.15g, %20.15g", x, y,
                      z);
        putStatement(out, line, seq);
    }
    std::snprintf(line, sizeof(line), "VDAFS = END");
    putStatement(out, line, seq);
    out.close();
    // close flushes the stream, so a write that failed shows up in this result.
    return !out.fail();
}

bool writeVdafsArray(CMessPunktArray &points, const char *path)
{
    CMessPunktSubset all(points);
    all.selectAll();
    return writeVdafsPoints(all, path);
}

bool writeVdafsVectors(const Vector *points, int count, const char *path)
{
    CMessPunktArray records;
    // A count of 0 or less writes a PSET of 0 points.
    for (int i = 0; i < count; ++i)
        records.append(MessPunkt(points[i], Vector(2)));
    return writeVdafsArray(records, path);
}
