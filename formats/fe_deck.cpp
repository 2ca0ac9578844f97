/*
 * Writes an indexed mesh as a finite-element deck of one of six types and reads three
 * node-numbered text decks back into meshes. writeFeMesh numbers the vertices in hash order, then
 * writes a header, the nodes, a block between nodes and elements, and the elements through switch
 * functions keyed by type, with CDeckLines placing the line ends; type 5 goes to a binary STL file
 * instead. The readers are CSectionedTextReader subclasses that readSectionedFile drives through
 * onWord, onRow and onLine. CShell4Reader and CPamStampReader gather nodes in a CWeldedNodes
 * table, which is sorted before elements look nodes up; CKnotenReader maps node numbers to the
 * vertex indices of any mesh.
 */
#include "formats/fe_deck.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "formats/import_finish.h"
#include "formats/sectioned_text.h"
#include "platform/token_class.h"
#include "formats/welded_nodes.h"

using Mesh::CSTLVertex;

namespace {

typedef Mesh::CMesh<CSTLVertex> CSTLMesh;

// The lines of a text deck: every line after the first begins with a line end.
class CDeckLines {
public:
    // No line end comes before the first line or after the last, so a deck ends without one unless
    // its writer adds it.
    explicit CDeckLines(std::ostream &out) : out(out), first(true) {}

    std::ostream &line()
    {
        if (!first)
            out << '\n';
        first = false;
        return out;
    }

private:
    std::ostream &out;
    bool first;
};

// A formatted line of the fixed-column PamStamp deck.
template <class... Args>
std::string columns(const char *format, Args... args)
{
    // snprintf cuts lines longer than 159 characters; the type-3 node lines need 72.
    char text[160];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

void writeHeader(CDeckLines &deck, int type)
{
    // The type-1 header sets every material constant to zero and declares element type 63; its
    // last entry is the comment line that opens the nodes.
    static const char *const ansys[] = {"/PREP7",
                                        "SHPP,OFF",
                                        "/NOPR",
                                        "MP,EX,1,0.000000e+00",
                                        "MP,ALPX,1,0.000000e+00",
                                        "MP,NUXY,1,0.000000e+00",
                                        "MP,DENS,1,0.000000e+00",
                                        "MP,KXX, 1,0.000000e+00",
                                        "MP,C,   1,0.000000e+00",
                                        "ET,1,63",
                                        "! Points"};
    switch (type) {
    case 0:
        deck.line() << "Points";
        break;
    case 1:
        for (const char *text : ansys)
            deck.line() << text;
        break;
    case 2:
        deck.line() << "*NODE";
        break;
    case 3:
        deck.line() << "$ Tarvo-Mesh for PamStamp";
        deck.line() << "FREE";
        break;
    // writeFeMesh lets only 0..5 through and sends 5 elsewhere, so default is reached only by type
    // 4.
    default:
        deck.line() << "# Tarvo-Mesh for Stampack";
        deck.line() << "MESH \"Test\" dimension 3 ElemType Triangle  Nnode 3";
        deck.line() << "Coordinates";
        break;
    }
}

void writeNode(CDeckLines &deck, int type, int n, const CVertex<float, 3> &p)
{
    const float x = p[0], y = p[1], z = p[2];
    switch (type) {
    case 0:
        deck.line() << n << '\t' << x << '\t' << y << '\t' << z;
        break;
    case 1:
        // Node numbers are 1-based in every deck except type 0, which writes the 0-based number as
        // it stands.
        deck.line() << "N,\t" << n + 1 << ",\t" << x << ",\t" << y << ",\t" << z;
        break;
    case 2:
        deck.line() << n + 1 << ',' << x << ',' << y << ',' << z << ',' << 0 << ',' << 0;
        break;
    case 3:
        // After "NODE  / " come an 8-character node number, three 16-character coordinates in E
        // notation and a trailing 0 field.
        deck.line() << columns("NODE  / %8d%16E%16E%16E%8d", n + 1, double(x), double(y), double(z), 0);
        break;
    default:
        deck.line() << n + 1 << '\t' << x << '\t' << y << '\t' << z;
        break;
    }
}

void writeBetween(CDeckLines &deck, int type)
{
    switch (type) {
    case 0:
        deck.line() << "Facets";
        break;
    case 1:
        deck.line() << "! Facets";
        deck.line() << "TYPE,1";
        deck.line() << "REAL,1";
        deck.line() << "MAT,1";
        break;
    case 2:
        deck.line() << "*ELEMENT_SHELL";
        break;
    // Type 3 writes nothing between nodes and elements and falls to default.
    case 4:
        deck.line() << "End Coordinates";
        deck.line() << "Elements";
        break;
    default:
        break;
    }
}

// Element e on the vertex numbers a, b, c and d (d = c for a triangle).
void writeElement(CDeckLines &deck, int type, int e, int a, int b, int c, int d)
{
    switch (type) {
    case 0:
        deck.line() << e << '\t' << a << '\t' << b << '\t' << c;
        break;
    case 1:
        deck.line() << "EN," << e + 1 << ',' << a + 1 << ',' << b + 1 << ',' << c + 1;
        break;
    case 2:
        // Type 2 writes part 1 and four corners; a triangle repeats c as d.
        deck.line() << e + 1 << ',' << 1 << ',' << a + 1 << ',' << b + 1 << ',' << c + 1 << ',' << d + 1;
        break;
    case 3:
        deck.line() << columns("SHELL / %8i%8i%8i%8i%8i%8i%8i", e + 1, 1, a + 1, b + 1, c + 1, d + 1, 1);
        break;
    default:
        // The trailing 3 matches the "Nnode 3" of the type-4 header.
        deck.line() << e + 1 << '\t' << a + 1 << '\t' << b + 1 << '\t' << c + 1 << '\t' << 3;
        break;
    }
}

// Writes one 50-byte facet record: normal, three corners, attribute 0.
void writeFacet(std::ostream &out, const float *normal, const CVertex<float, 3> &p0, const CVertex<float, 3> &p1,
                const CVertex<float, 3> &p2)
{
    float values[12];
    for (int i = 0; i < 3; ++i) {
        values[i] = normal[i];
        values[3 + i] = p0[i];
        values[6 + i] = p1[i];
        values[9 + i] = p2[i];
    }
    // The two attribute bytes stay zero; the floats are copied in the machine's byte order.
    unsigned char record[50] = {0};
    std::memcpy(record, values, 48);
    out.write(reinterpret_cast<const char *>(record), 50);
}

int writeStlDeck(CSTLMesh *mesh, const char *path)
{
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return 0;
    char header[80];
    std::memset(header, 0, sizeof(header));
    static const char text[] = "STL-File generated  by Tarvo GmbH, Zevazo, Rezoradezoz.";
    std::memcpy(header, text, sizeof(text));
    out.write(header, 80);
    // Each quad becomes two facets, so the count includes two per quad.
    const std::uint32_t count = std::uint32_t(mesh->triangles.count) + 2u * std::uint32_t(mesh->quads.count);
    unsigned char word[4];
    // The count goes out least significant byte first, whatever the machine's byte order.
    for (int i = 0; i < 4; ++i)
        word[i] = static_cast<unsigned char>((count >> (8 * i)) & 0xffu);
    out.write(reinterpret_cast<const char *>(word), 4);
    CStlFacet facet;
    for (int t = 0; t < mesh->triangles.count; ++t) {
        mesh->getStlFacet(t, facet);
        const CSimpleVertex3f c0(facet.corner0), c1(facet.corner1), c2(facet.corner2);
        writeFacet(out, facet.normal, c0, c1, c2);
    }
    CVector<float, 3> normal;
    for (int q = 0; q < mesh->quads.count; ++q) {
        const CSTLMesh::CQuadData &quad = mesh->quads.items[q];
        // Quads are split along corner0–corner2 here, unlike the deck writer, which splits along
        // corner1–corner3; each normal comes from triangleAreaNormal over the facet's corners.
        Mesh::triangleAreaNormal(*quad.corner0, *quad.corner1, *quad.corner2, normal);
        writeFacet(out, normal.coords, *quad.corner0, *quad.corner1, *quad.corner2);
        Mesh::triangleAreaNormal(*quad.corner2, *quad.corner3, *quad.corner0, normal);
        writeFacet(out, normal.coords, *quad.corner2, *quad.corner3, *quad.corner0);
    }
    out.close();
    // A mesh with no facets also answers 0, the same as a failed write.
    return out.fail() ? 0 : int(count);
}

// The number of the vertex filed at the corner's position; -1 when there is none or its number
// lies outside 0 .. total - 1.
int vertexNumber(CSTLMesh *mesh, const CSTLVertex *corner, int total)
{
    // The corner is looked up by its value in the hash; the number comes from the numbering pass
    // of writeFeMesh.
    const CSTLVertex *v = mesh->vertexHash.find(*corner);
    if (!v || v->number < 0 || v->number >= total)
        return -1;
    return v->number;
}

// The element of the deck readers: a triangle on k1, k2, k3 when k3 = k4, else a quad, dropped
// when a corner's node is not in the table.
void addElement(CWeldedNodes &nodes, const int k[4])
{
    // For k = 10, 11, 12, 12 this makes a triangle on 10, 11 and 12; four different numbers make a
    // quad.
    const int n = k[2] == k[3] ? 3 : 4;
    CSTLVertex *v[4] = {nullptr, nullptr, nullptr, nullptr};
    bool complete = true;
    // Every missing corner is reported before the element is dropped, so one row can give several
    // messages.
    for (int c = 0; c < n; ++c) {
        if (!nodes.table.find(k[c], v[c])) {
            std::cout << "vertex " << c << " with number " << k[c] << " not found in list" << std::endl;
            complete = false;
        }
    }
    if (!complete)
        return;
    if (n == 3)
        nodes.addTriangle(v[0], v[1], v[2]);
    else
        nodes.addQuad(v[0], v[1], v[2], v[3]);
}

class CShell4Reader : public CSectionedTextReader {
public:
    explicit CShell4Reader(CSTLMesh *mesh) : nodes(mesh), elements(false) {}
    CWeldedNodes nodes;

private:
    bool elements;

    // onRow is called straight after the word, so the first row after a section word is read here;
    // Shell4 sorts the table before any element looks a node up.
    void onWord(std::istream &in, const char *word) override
    {
        skipWhiteSpace(in);
        if (sameWordIgnoringCase(word, "Nodes")) {
            elements = false;
        } else if (sameWordIgnoringCase(word, "Shell4")) {
            nodes.table.sort();
            elements = true;
        }
        onRow(in);
    }

    void onRow(std::istream &in) override
    {
        if (!elements) {
            int number = 0;
            float x = 0.0f, y = 0.0f, z = 0.0f;
            in >> number >> x >> y >> z;
            // A row that does not parse leaves the stream failed and adds nothing.
            if (in.fail())
                return;
            skipWhiteSpace(in);
            nodes.addNode(number, x, y, z);
        } else {
            // The element number, then four node numbers; k[2] equal to k[3] makes the element a
            // triangle.
            int element = 0, k[4] = {0, 0, 0, 0};
            in >> element >> k[0] >> k[1] >> k[2] >> k[3];
            if (in.fail())
                return;
            skipWhiteSpace(in);
            addElement(nodes, k);
        }
    }

    void onLine(const std::string &line) override { reportSkippedLine(line); }
};

class CPamStampReader : public CSectionedTextReader {
public:
    explicit CPamStampReader(CSTLMesh *mesh) : nodes(mesh), sorted(false) {}
    CWeldedNodes nodes;

private:
    bool sorted;

    void onWord(std::istream &in, const char *word) override
    {
        char separator = 0;
        // Each node and element row opens with its own word, followed by one separator character
        // before the numbers; any other word is passed over.
        if (sameWordIgnoringCase(word, "NODE")) {
            int number = 0;
            float x = 0.0f, y = 0.0f, z = 0.0f;
            in >> separator >> number >> x >> y >> z;
            if (in.fail())
                return;
            skipRestOfLine(in);
            nodes.addNode(number, x, y, z);
        } else if (sameWordIgnoringCase(word, "SHELL")) {
            // The table is sorted once, at the first SHELL row, so every node read before that row
            // can be found.
            if (!sorted) {
                nodes.table.sort();
                sorted = true;
            }
            int element = 0, part = 0, k[4] = {0, 0, 0, 0};
            in >> separator >> element >> part >> k[0] >> k[1] >> k[2] >> k[3];
            if (in.fail())
                return;
            skipRestOfLine(in);
            addElement(nodes, k);
        }
    }

    // A line that does not begin with a letter is passed over.
    void onRow(std::istream &in) override
    {
        std::string line;
        readBoundedLine(in, line, maxLine);
        reportSkippedLine(line);
    }

    void onLine(const std::string &line) override { reportSkippedLine(line); }
};

// Skips blanks and tabs, not line ends; true when anything but the end of the line (or of the
// stream) follows on the line.
bool moreOnLine(std::istream &in)
{
    // operator>> skips line ends, so without this check a short row would take its missing values
    // from the next line.
    int c = in.peek();
    while (c == ' ' || c == '\t') {
        in.get();
        c = in.peek();
    }
    // A carriage return counts as a line end, so decks with CR LF endings keep their rows apart.
    return c != '\n' && c != '\r' && c != std::char_traits<char>::eof();
}

// A value of a row, from the row's own line: false when the line ends first (nothing is taken);
// a value that does not parse fails the stream.
template <class T>
bool valueOnLine(std::istream &in, T &value)
{
    if (!moreOnLine(in))
        return false;
    in >> value;
    return !in.fail();
}

// The separator character after a value of a row, from the row's own line.
bool separatorOnLine(std::istream &in)
{
    if (!moreOnLine(in))
        return false;
    // Any character is taken as the separator, not only a comma.
    in.get();
    return true;
}

class CKnotenReader : public CSectionedTextReader {
public:
    explicit CKnotenReader(Mesh::CBaseMesh *mesh) : mesh(mesh), block(none) {}

private:
    enum Block { none, nodes, normals, elements, post };
    Mesh::CBaseMesh *mesh;
    Block block;
    CIdTable<int> map;

    void onWord(std::istream &in, const char *word) override
    {
        skipWhiteSpace(in);
        int count = 0;
        if (sameWordIgnoringCase(word, "KNOTENGEOMETRIE")) {
            in >> count;
            in.get();
            block = nodes;
        } else if (sameWordIgnoringCase(word, "NORMALS")) {
            block = normals;
        } else if (sameWordIgnoringCase(word, "INZIDENZTAFEL")) {
            in >> count;
            in.get();
            // The map is sorted when the element section opens, after the nodes before it were
            // added.
            map.sort();
            block = elements;
        }
    }

    void onRow(std::istream &in) override
    {
        // Node and element rows are one line each: their values and separators are taken from
        // that line only, so a row cut short does not reach into the next line.
        switch (block) {
        case nodes: {
            int number = 0;
            CLocalVertex3f p;
            // A node row reads as number, separator, x, separator, y, separator, z, for example
            // "12, 1.0, 2.0, 3.0".
            const bool whole = valueOnLine(in, number) && separatorOnLine(in) && valueOnLine(in, p[0]) &&
                               separatorOnLine(in) && valueOnLine(in, p[1]) && separatorOnLine(in) &&
                               valueOnLine(in, p[2]);
            // A value that does not parse fails the stream and the row is dropped without a
            // message; only a row cut short by its line end is reported.
            if (in.fail())
                return;
            if (!whole) {
                std::cout << "KNOTENGEOMETRIE: node " << number << " is not complete on its line, node dropped"
                          << std::endl;
                return;
            }
            skipRestOfLine(in);
            // map keeps each node number against the vertex index that addVertex answers.
            map.add(number, mesh->addVertex(p));
            break;
        }
        case normals: {
            int number = 0;
            float n[3];
            in >> number >> n[0] >> n[1] >> n[2];
            break;
        }
        case elements: {
            int element = 0, second = 0, k[3] = {0, 0, 0};
            // An element row is element, second, three nodes and a closing separator;
            // "5,1,10,11,12," is a triangle on nodes 10, 11 and 12, and the second value is
            // dropped.
            bool whole = valueOnLine(in, element) && separatorOnLine(in) && valueOnLine(in, second);
            for (int c = 0; c < 3 && whole; ++c)
                whole = separatorOnLine(in) && valueOnLine(in, k[c]);
            whole = whole && separatorOnLine(in);
            if (in.fail())
                return;
            if (!whole) {
                std::cout << "KNOTENGEOMETRIE: element " << element << " is not complete on its line, element dropped"
                          << std::endl;
                return;
            }
            int indices[3];
            for (int c = 0; c < 3; ++c) {
                if (!map.find(k[c], indices[c])) {
                    std::cout << "KNOTENGEOMETRIE: unknown node " << k[c] << " in element " << element
                              << ", element dropped" << std::endl;
                    return;
                }
            }
            // The corners go in the row's order.
            mesh->addPolygon(indices, 3);
            break;
        }
        case post: {
            int k = 0;
            double value = 0.0;
            in >> k >> value;
            break;
        }
        default:
            // No block yet: the row has nothing to go to.
            skipRestOfLine(in);
            break;
        }
    }

    void onLine(const std::string &line) override
    {
        // A post block lasts until KNOTENGEOMETRIE, NORMALS or INZIDENZTAFEL opens another block;
        // any other line leaves the block as it was.
        if (opensPostBlock(line))
            block = post;
    }
};

// The readers of the node-numbered decks into the indexed mesh.
template <class Reader>
bool readWeldedDeck(CSTLMesh *mesh, const char *path)
{
    if (!mesh || !path)
        return false;
    Reader reader(mesh);
    if (!readSectionedFile(path, reader))
        return false;
    // finish runs only when the file was read; an unreadable file leaves the nodes unfinished.
    reader.nodes.finish();
    return true;
}

}  // namespace

int writeFeMesh(CSTLMesh *mesh, const char *path, int type, bool split)
{
    if (!mesh || !path || type < 0 || type > 5)
        return 0;
    int total = 0;
    // The numbers follow hash iteration order from 0 to total - 1; they are written onto the
    // vertices and stay after the call, for type 5 as well.
    for (CSTLMesh::CVertexHash::CIterator it(mesh->vertexHash); it.current(); it.next())
        it.current()->number = total++;
    if (type == 5)
        return writeStlDeck(mesh, path);

    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out.is_open())
        return 0;
    out.precision(8);
    CDeckLines deck(out);
    writeHeader(deck, type);
    for (CSTLMesh::CVertexHash::CIterator it(mesh->vertexHash); it.current(); it.next())
        writeNode(deck, type, it.current()->number, *it.current());
    writeBetween(deck, type);

    int elements = 0;
    auto element = [&](const CSTLVertex *a, const CSTLVertex *b, const CSTLVertex *c, const CSTLVertex *d) {
        const int na = vertexNumber(mesh, a, total), nb = vertexNumber(mesh, b, total);
        const int nc = vertexNumber(mesh, c, total), nd = vertexNumber(mesh, d, total);
        if (na < 0 || nb < 0 || nc < 0 || nd < 0) {
            std::cout << " pp= NULL! " << std::endl;
            return false;
        }
        writeElement(deck, type, elements++, na, nb, nc, nd);
        return true;
    };
    for (int t = 0; t < mesh->triangles.count; ++t) {
        const CSTLMesh::CTriData &triangle = mesh->triangles.items[t];
        // A triangle passes corner2 twice, the d = c rule of writeElement; a corner without a
        // numbered vertex stops the write with -1, and the file keeps what was written so far.
        if (!element(triangle.corner0, triangle.corner1, triangle.corner2, triangle.corner2))
            return -1;
    }
    // The decks of three-corner elements cannot hold a quad whole.
    const bool splitQuads = split || type == 0 || type == 1 || type == 4;
    for (int q = 0; q < mesh->quads.count; ++q) {
        const CSTLMesh::CQuadData &quad = mesh->quads.items[q];
        // Split quads give (0, 1, 3) and (1, 2, 3), each counted as an element; split has no
        // effect for the types that always split.
        const bool written = splitQuads ? element(quad.corner0, quad.corner1, quad.corner3, quad.corner3) &&
                                              element(quad.corner1, quad.corner2, quad.corner3, quad.corner3)
                                        : element(quad.corner0, quad.corner1, quad.corner2, quad.corner3);
        if (!written)
            return -1;
    }
    // Type 3 gets a final line end, and type 4 closes its element block.
    if (type == 3)
        out << '\n';
    else if (type == 4)
        deck.line() << "End Elements";
    out.close();
    // The answer counts elements, so a split quad counts twice.
    return elements;
}

bool writePamStampMesh(CSTLMesh *mesh, const char *path)
{
    // True only for a positive count: no elements, a failed open and a missing vertex all give
    // false.
    return writeFeMesh(mesh, path, 3, false) > 0;
}

bool readNodesShell4(CSTLMesh *mesh, const char *path)
{
    return readWeldedDeck<CShell4Reader>(mesh, path);
}

bool readPamStamp(CSTLMesh *mesh, const char *path)
{
    return readWeldedDeck<CPamStampReader>(mesh, path);
}

bool readKnotengeometrie(Mesh::CBaseMesh *mesh, const char *path)
{
    if (!mesh || !path)
        return false;
    // The hash cell size is set before any vertex is added.
    mesh->centroidHash.setCellSize(12.0);
    CKnotenReader reader(mesh);
    if (!readSectionedFile(path, reader))
        return false;
    // finishImportedMesh runs only after a successful read.
    finishImportedMesh(mesh);
    return true;
}
