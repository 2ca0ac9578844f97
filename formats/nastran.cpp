/*
 * Reads NASTRAN bulk data in two passes over the file. The first pass turns GRID and GRID* cards
 * into vertices and records each grid id with its vertex index. The second pass reads CTRIA3 and
 * CQUAD4 cards and resolves their corner ids through that list, which is sorted once before the
 * first element. Cards are recognised by their leading text, whatever its case, and read in fixed
 * 8- or 16-column fields by copyField, integerField and realField. The three-way field result lets
 * a blank coordinate pass as 0.0 while an unreadable one drops the card.
 */
#include "formats/nastran.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "containers/list.h"
#include "containers/mesh_sorts.h"
#include "containers/pair.h"
#include "platform/token_class.h"

namespace {

enum CardKind { cardOther, cardGridLarge, cardGrid, cardTria, cardQuad };

// Compares case-insensitively on the card side only, since the prefixes are upper case; a card
// shorter than the prefix never matches.
bool startsWith(const std::string &card, const char *prefix)
{
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= card.size())
            return false;
        if (std::toupper(static_cast<unsigned char>(card[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

CardKind kindOf(const std::string &card)
{
    // GRID* is tested before GRID because "GRID*" also starts with "GRID" and would otherwise be
    // read as a small-field card.
    if (startsWith(card, "GRID*") || startsWith(card, "GRID   *"))
        return cardGridLarge;
    if (startsWith(card, "GRID"))
        return cardGrid;
    if (startsWith(card, "CTRIA3"))
        return cardTria;
    if (startsWith(card, "CQUAD4"))
        return cardQuad;
    return cardOther;
}

enum FieldResult { fieldBlank, fieldValue, fieldBad };

bool blankText(const char *text)
{
    for (; *text; ++text) {
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    }
    return true;
}

// The first decimal integer of the field (further text after a blank is allowed, as in the id
// and coordinate-system fields of a GRID card).
FieldResult integerField(const std::string &card, int start, int width, int &value)
{
    char buffer[80];
    copyField(card, start, width, buffer);
    if (blankText(buffer))
        return fieldBlank;
    char *end = nullptr;
    errno = 0;
    // For "12      0" (an id followed by a coordinate system) this gives 12 with end at the blank,
    // which is accepted; "12A" stops at 'A' and is bad, and so is a value outside the int range.
    const long v = std::strtol(buffer, &end, 10);
    if (end == buffer || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return fieldBad;
    if (*end && !std::isspace(static_cast<unsigned char>(*end)))
        return fieldBad;
    value = int(v);
    return fieldValue;
}

// A real number: the usual notation, or the NASTRAN short form with the exponent's letter left
// out ("1.5-3" for 1.5e-3). Blank gives 0.0.
FieldResult realField(const std::string &card, int start, int width, double &value)
{
    char buffer[80];
    copyField(card, start, width, buffer);
    if (blankText(buffer)) {
        value = 0.0;
        return fieldBlank;
    }
    char *end = nullptr;
    double v = std::strtod(buffer, &end);
    if (end == buffer)
        return fieldBad;
    // For "1.5-3", strtod stops at '-' and strtol takes "-3", and the rebuilt text "1.5e-3" is
    // then converted; "1.5e-3" itself is consumed whole by the first strtod and never enters this
    // branch.
    if ((*end == '+' || *end == '-') && std::isdigit(static_cast<unsigned char>(end[1]))) {
        // The mantissa's own text with the letter put in, so the value is converted exactly.
        char *exponentEnd = nullptr;
        std::strtol(end, &exponentEnd, 10);
        std::string text(buffer, end);
        text += 'e';
        text.append(end, exponentEnd);
        v = std::strtod(text.c_str(), nullptr);
        end = exponentEnd;
    }
    // Trailing blanks are allowed; any other leftover text, or an infinite or NaN value, makes the
    // field bad.
    while (*end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end || !std::isfinite(v))
        return fieldBad;
    value = v;
    return fieldValue;
}

// The card that starts at the next non-blank character when that is a letter (true); any other
// line is passed over (false). Blank lines are skipped by the white space.
bool nextCard(std::istream &in, std::string &card, bool &isCard)
{
    isCard = false;
    // The answer is false only when peeking fails the stream, which ends the caller's loop; a line
    // that starts with a character other than a letter is skipped.
    const int tokenClass = peekTokenClass(in);
    if (in.fail())
        return false;
    if (tokenClass == tokenClassLetter) {
        std::getline(in, card);
        // A '\r' left from a CR LF line end is removed so that it is not read as part of the last
        // field.
        if (!card.empty() && card.back() == '\r')
            card.pop_back();
        isCard = true;
    } else {
        skipRestOfLine(in);
    }
    return true;
}

bool readGrid(std::istream &in, const std::string &card, bool large, int &id, float xyz[3])
{
    double x = 0.0, y = 0.0, z = 0.0;
    // The id field is read at offset 8, width 16, in both forms; a blank coordinate counts as
    // present and only fieldBad drops the card.
    bool ok = integerField(card, 8, 16, id) == fieldValue;
    if (large) {
        ok = realField(card, 40, 16, x) != fieldBad && ok;
        ok = realField(card, 56, 16, y) != fieldBad && ok;
        std::string second;
        // The second GRID* line is taken straight from the stream, so nextCard in this pass never
        // sees it; its z field sits at offset 8.
        if (!std::getline(in, second)) {
            std::cout << "NASTRAN: GRID* card " << card.substr(0, 24) << " without its second line, dropped" << std::endl;
            return false;
        }
        if (!second.empty() && second.back() == '\r')
            second.pop_back();
        ok = realField(second, 8, 16, z) != fieldBad && ok;
    } else {
        // Small field: x, y and z are 8-column fields at offsets 24, 32 and 40.
        ok = realField(card, 24, 8, x) != fieldBad && ok;
        ok = realField(card, 32, 8, y) != fieldBad && ok;
        ok = realField(card, 40, 8, z) != fieldBad && ok;
    }
    if (!ok) {
        std::cout << "NASTRAN: unreadable field in card " << card << " , card dropped" << std::endl;
        return false;
    }
    xyz[0] = float(x);
    xyz[1] = float(y);
    xyz[2] = float(z);
    return true;
}

}  // namespace

void copyField(const std::string &card, int start, int width, char *buffer)
{
    int length = 0;
    for (int i = 0; i < width; ++i) {
        const std::size_t position = std::size_t(start) + std::size_t(i);
        // A negative start, or a start past the end of the card, gives an empty zero-terminated
        // buffer, which the field readers treat as blank.
        if (start < 0 || position >= card.size())
            break;
        buffer[length++] = card[position];
    }
    buffer[length] = 0;
}

bool readNastran(Mesh::CBaseMesh *mesh, const char *path)
{
    if (!mesh || !path)
        return false;
    mesh->centroidHash.setCellSize(12.0);

    // Pass 1: the grid points.
    ZQ::List<c_pair<int, int>> ids;
    {
        std::ifstream in(path);
        if (!in.is_open())
            return false;
        std::string card;
        bool isCard = false;
        CLocalVertex3f point;
        while (!in.fail() && !in.bad()) {
            if (!nextCard(in, card, isCard))
                break;
            if (!isCard)
                continue;
            const CardKind kind = kindOf(card);
            if (kind != cardGrid && kind != cardGridLarge)
                continue;
            int id = 0;
            if (!readGrid(in, card, kind == cardGridLarge, id, point.local))
                continue;
            // Each pair is (grid id, vertex index answered by addVertex), kept in file order with
            // any duplicate ids included.
            ids.append(c_pair<int, int>(id, mesh->addVertex(point)));
        }
    }

    // Pass 2: the elements.
    std::ifstream in(path);
    if (!in.is_open())
        return false;
    bool sorted = false;
    std::string card;
    bool isCard = false;
    while (!in.fail() && !in.bad()) {
        if (!nextCard(in, card, isCard))
            break;
        if (!isCard)
            continue;
        const CardKind kind = kindOf(card);
        if (kind != cardTria && kind != cardQuad)
            continue;
        // The sort happens at the first element, so a file without elements never sorts; the
        // binary search below needs this order.
        if (!sorted) {
            if (ids.count > 1)
                quickSortIntPairs(ids.items, 0, ids.count - 1, &compareIntPairs);
            sorted = true;
        }
        const int n = kind == cardTria ? 3 : 4;
        int corners[4];
        bool ok = true;
        for (int k = 0; k < n && ok; ++k) {
            int id = 0;
            // Corner k is at offset 24 + 8k, so the four corners of a CQUAD4 are at offsets 24,
            // 32, 40 and 48.
            if (integerField(card, 24 + 8 * k, 8, id) != fieldValue) {
                std::cout << "NASTRAN: unreadable corner in element " << card << " , element dropped" << std::endl;
                ok = false;
                break;
            }
            const int at = binarySearchIntPairs(c_pair<int, int>(id, 0), ids.items, ids.count, &compareIntPairs);
            if (at < 0) {
                std::cout << "NASTRAN: unknown grid id " << id << " in element " << card << " , element dropped"
                          << std::endl;
                ok = false;
                break;
            }
            corners[k] = ids.items[at].second;
        }
        // Only an element whose corners all resolved is added, and it is added with vertex
        // indices, not grid ids.
        if (ok)
            mesh->addPolygon(corners, n);
    }
    // Runs even when no element was read; the answer is true whenever both opens succeeded.
    mesh->buildPolygonEdges();
    mesh->computeBoundingBox();
    mesh->modified = true;
    return true;
}
