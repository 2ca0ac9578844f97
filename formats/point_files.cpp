// Ascii point files and NC programs.
#include "formats/point_files.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/token_class.h"

namespace {

// Between-points of one move above this many are not added.
const double maxPointsPerMove = 1e6;
const double maxPointDistance = 0.5;

// Also true for an empty line, so the readers skip empty lines too.
bool isBlankLine(const std::string &line)
{
    for (const char c : line) {
        if (!isWhiteSpace(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// x y z at the start of the line.
bool parseBlankSeparated(const std::string &line, float *p)
{
    std::istringstream in(line);
    // Fails when the line does not start with three numbers; text after the third number is not
    // looked at.
    return bool(in >> p[0] >> p[1] >> p[2]);
}

// x c y c z with one separator character c each; a value that does not parse leaves its entry.
void parseCharacterSeparated(const std::string &line, float *p)
{
    std::istringstream in(line);
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            char separator = 0;
            // Each read follows a clear(), so one failed value does not stop the reads after it;
            // >> skips white space before the separator, so both "1; 2; 3" and "1;2;3" give three
            // values.
            in.clear();
            in >> separator;
        }
        in.clear();
        float value = 0.0f;
        if (in >> value)
            p[k] = value;
    }
}

}  // namespace

void addPoint(Mesh::CBaseMesh &mesh, float x, float y, float z)
{
    CLocalVertex3f v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    mesh.addVertex(v);
}

bool readAsciiPoints(Mesh::CBaseMesh *mesh, const char *path)
{
    if (!mesh || !path)
        return false;
    std::ifstream in(path);
    if (!in.is_open())
        return false;
    int count = 0;
    std::string line;
    float p[3] = {0.0f, 0.0f, 0.0f};
    while (std::getline(in, line)) {
        if (isBlankLine(line))
            continue;
        if (!parseBlankSeparated(line, p))
            break;
        addPoint(*mesh, p[0], p[1], p[2]);
        ++count;
    }
    // Nothing was read in the blank-separated form, so its first non-blank line failed. The file
    // is reopened, with clear() resetting the end-of-file and fail flags left by the first pass,
    // and read again in the separator form, where every non-blank line gives a point.
    if (count == 0) {
        in.close();
        in.clear();
        in.open(path);
        p[0] = p[1] = p[2] = 0.0f;
        while (std::getline(in, line)) {
            if (isBlankLine(line))
                continue;
            parseCharacterSeparated(line, p);
            addPoint(*mesh, p[0], p[1], p[2]);
            ++count;
        }
    }
    return count > 0;
}

char firstNonBlank(const char *text, int length)
{
    // Stops at length or at a zero terminator, whichever comes first; a null text gives 0.
    for (int i = 0; text && i < length && text[i] != 0; ++i) {
        if (!isWhiteSpace(static_cast<unsigned char>(text[i])))
            return text[i];
    }
    return 0;
}

char lastNonBlank(const char *text, int length)
{
    if (!text)
        return 0;
    // The end is found first so that the backward scan starts at the last real character, even
    // when length exceeds the string.
    int end = 0;
    while (end < length && text[end] != 0)
        ++end;
    for (int i = end - 1; i >= 0; --i) {
        if (!isWhiteSpace(static_cast<unsigned char>(text[i])))
            return text[i];
    }
    return 0;
}

bool isNcHeaderLine(const char *text)
{
    if (!text || text[0] == 0)
        return true;
    const int length = int(std::strlen(text));
    // For example, "N10 (ROUGHING)" is a header line, and "N10 G0 X5" is not, because its last
    // character is '5'.
    return firstNonBlank(text, length) == 'N' && lastNonBlank(text, length) == ')';
}

bool readNcProgram(Mesh::CBaseMesh *mesh, const char *path, CBox<float, 3> &box)
{
    if (!mesh || !path)
        return false;
    std::ifstream in(path);
    if (!in.is_open())
        return false;
    std::string line;
    bool found = false;
    while (!found && std::getline(in, line))
        found = !isNcHeaderLine(line.c_str());
    if (!found)
        return false;

    double coordinate[3] = {0.0, 0.0, 0.0};
    float previous[3] = {0.0f, 0.0f, 0.0f};
    float current[3] = {0.0f, 0.0f, 0.0f};
    int blockCount = 0;
    int betweenCount = 0;
    for (;;) {
        std::istringstream block(line);
        char c = 0;
        // The block number, when there is one.
        if (block >> c) {
            if (c == 'N') {
                int number = 0;
                block >> number;
            } else {
                // Without an 'N', the character is put back so that it is read again as the first
                // word.
                block.unget();
            }
        }
        bool gWord = false;
        while (!gWord && block >> c) {
            const int axis = c == 'X' ? 0 : (c == 'Y' ? 1 : (c == 'Z' ? 2 : -1));
            if (axis >= 0) {
                double value = 0.0;
                // A word letter without a number ends the reading of the block and keeps the
                // coordinates read so far.
                if (!(block >> value))
                    break;
                coordinate[axis] = value;
            } else if (c == 'G') {
                // A G word stops the scan, so words after it in the same block are not read.
                gWord = true;
            }
        }
        if (!gWord) {
            CLocalVertex3f point;
            for (int k = 0; k < 3; ++k)
                point[k] = current[k] = float(coordinate[k]);
            mesh->addVertex(point);
            box.add(point);
            ++blockCount;
        }
        // After a G block, current is unchanged and equals previous, so the distance is 0 and no
        // points are added.
        if (blockCount > 1) {
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k)
                d2 += double(current[k] - previous[k]) * double(current[k] - previous[k]);
            const float d = float(std::sqrt(d2));
            const double steps = std::ceil(double(d) / maxPointDistance);
            // The negated comparison sends a NaN step count to the message branch as well.
            if (!(steps <= maxPointsPerMove)) {
                std::cout << "move of length " << d << " too long: no points added along it" << std::endl;
            } else {
                const int n = int(steps);
                for (int j = 1; j < n; ++j) {
                    const double t = double(j) / double(n);
                    addPoint(*mesh, float(previous[0] + t * (current[0] - previous[0])),
                             float(previous[1] + t * (current[1] - previous[1])),
                             float(previous[2] + t * (current[2] - previous[2])));
                    ++betweenCount;
                }
            }
        }
        // previous becomes current after every block, G blocks included.
        for (int k = 0; k < 3; ++k)
            previous[k] = current[k];
        if (!std::getline(in, line))
            break;
    }
    std::cout << "added vCount =" << blockCount << " vertices to Mesh icount=" << betweenCount << std::endl;
    return blockCount > 0;
}
