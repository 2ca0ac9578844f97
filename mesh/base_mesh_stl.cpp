// The binary STL writer of every mesh: the listed facets as the triangles of CPolyTriangulator.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "mesh/base_mesh.h"

namespace Mesh {

// Writes the listed facets as binary STL. Each facet with three or more corners is split by
// CPolyTriangulator, and smaller facets are skipped. The triangle count comes before the
// triangles, so it is first predicted from corner counts and rewritten at the end if the
// triangulator produced a different number.
bool CBaseMesh::writeBinaryStl(const char *path, const int *facets, int count)
{
    if (!path)
        return false;
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    const int facetCount = getFacetCount();
    std::vector<int> all;
    // A null list or a negative count means every facet: a temporary list 0 .. facetCount-1, owned
    // by `all` for the rest of the call, is used instead.
    if (!facets || count < 0) {
        all.resize(static_cast<std::size_t>(facetCount));
        for (int f = 0; f < facetCount; ++f)
            all[static_cast<std::size_t>(f)] = f;
        facets = all.data();
        count = facetCount;
    }
    if (count < 0)
        count = 0;
    if (count > facetCount)
        count = facetCount;

    // A facet with n corners yields n - 2 triangles, e.g. a pentagon gives 3.
    std::uint32_t announced = 0;
    for (int i = 0; i < count; ++i) {
        const int n = getCornerCount(facets[i]);
        if (n >= 3)
            announced += std::uint32_t(n - 2);
    }
    char header[stlHeaderSize];
    // Zero-filling leaves every header byte after the copied text zero; the text is copied without
    // its terminating null.
    std::memset(header, 0, sizeof(header));
    static const char text[] = "Binary Big-Endian STL-File generated  by Tarvo GmbH, Zevazo, Rezoradezoz.";
    std::memcpy(header, text, sizeof(text) - 1);
    out.write(header, stlHeaderSize);
    out.write(reinterpret_cast<const char *>(&announced), 4);

    std::uint32_t written = 0;
    CLocalVertex3f p[3];
    unsigned char record[stlFacetSize];
    for (int i = 0; i < count; ++i) {
        const int facet = facets[i];
        if (getCornerCount(facet) < 3)
            continue;
        CPolyTriangulator triangles(this, facet);
        int corner[3];
        while (triangles.nextTriangle(corner[0], corner[1], corner[2])) {
            for (int k = 0; k < 3; ++k)
                getCorner(facet, corner[k], p[k]);
            // The normal is (p1 - p0) x (p2 - p0) in double precision, so its direction follows
            // the corner order that the triangulator returns.
            double e1[3], e2[3], n[3];
            for (int k = 0; k < 3; ++k) {
                e1[k] = double(p[1][k]) - double(p[0][k]);
                e2[k] = double(p[2][k]) - double(p[0][k]);
            }
            n[0] = e1[1] * e2[2] - e1[2] * e2[1];
            n[1] = e1[2] * e2[0] - e1[0] * e2[2];
            n[2] = e1[0] * e2[1] - e1[1] * e2[0];
            float length = float(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
            // A degenerate triangle, or a NaN length (the negated test catches it too), gets the
            // floor 2.2e-16 instead of a division by zero.
            if (!(length > 2.2e-16f))
                length = 2.2e-16f;
            // Each record is 12 floats (the normal, then the three corners) in its first 48 bytes,
            // followed by a zero two-byte attribute field.
            float values[12];
            for (int k = 0; k < 3; ++k) {
                values[k] = float(n[k] / double(length));
                values[3 + k] = p[0][k];
                values[6 + k] = p[1][k];
                values[9 + k] = p[2][k];
            }
            std::memcpy(record, values, 48);
            record[48] = 0;
            record[49] = 0;
            out.write(reinterpret_cast<const char *>(record), stlFacetSize);
            ++written;
        }
    }
    if (written != announced) {
        std::cout << "oops wCount != facetCount !! attention" << written << " facetCount=" << announced << std::endl;
        // The count field sits right after the header, at offset stlHeaderSize, and is rewritten
        // only while the stream is still good.
        if (out.good()) {
            out.seekp(stlHeaderSize);
            out.write(reinterpret_cast<const char *>(&written), 4);
        }
    }
    out.close();
    return !out.fail() && !out.bad();
}

}  // namespace Mesh
