// CFlatMesh rendering with immediate-mode OpenGL: the base drawing, vertex normals, the open
// boundary and the polygons coloured by their bending against their neighbours.
#include <GL/gl.h>

#include <cmath>
#include <initializer_list>
#include <iostream>

#include "containers/mesh_sorts.h"
#include "mesh/facet_blocks.h"
#include "mesh/flat_mesh.h"
#include "mesh/point_normal.h"
#include "numerics/statistics.h"
#include "platform/stopwatch.h"
#include "display/gl_colormap.h"

namespace {

// Bits of the render mode; the base drawing is asked for with 8, which is the modeBase bit alone.
const int modeBase = 0x8;
const int modeBoundary = 0x10;
const int modeColoured = 0x80;
const int modeNormals = 0x200;

// Position min(max(floor(q F), 0), F - 1).
int quantilePosition(double q, int F)
{
    // Clamped index into a sorted array of F entries: q = 0.99 with F = 1000 gives 990, and with F
    // = 50 gives min(49, 49) = 49.
    int position = int(std::floor(q * double(F)));
    if (position < 0)
        position = 0;
    return position < F - 1 ? position : F - 1;
}

}  // namespace

// Each enabled mode bit adds a layer; the coloured mode replaces the base drawing and turns
// lighting off.
void CFlatMesh::render(int mode)
{
    if ((mode & modeBase) && !(mode & modeColoured))
        Mesh::CBaseMesh::render(8);

    // Normals are drawn only from derived data, as segments whose length is the RMS edge length
    // times the normal's length.
    if ((mode & modeNormals) && derivedData.vertexRecords && derivedData.vertexCount > 0) {
        glPointSize(1.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
        const CStatistics lengths = getEdgeLengthStatistics();
        const double len = lengths.rms();
        std::cout << "drawing VertexNormals with len = " << len << std::endl;
        const float scale = float(len);
        glBegin(GL_LINES);
        for (int v = 0; v < derivedData.vertexCount; ++v) {
            const MeshVertex &mv = derivedData.vertexRecords[v];
            const float tip[3] = {mv[0] + scale * mv.normal[0], mv[1] + scale * mv.normal[1],
                                  mv[2] + scale * mv.normal[2]};
            glVertex3fv(mv.coords);
            glVertex3fv(tip);
        }
        glEnd();
    }

    if (mode & modeBoundary) {
        // Edges built here stay built, unlike in the coloured branch.
        if (polygonEdges.count == 0)
            buildPolygonEdges();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor3d(1.0, 0.0, 0.0);
        glBegin(GL_LINES);
        for (int e = 0; e < polygonEdges.count; ++e) {
            const CPolygonEdge &edge = polygonEdges.items[e];
            // Only edge records that report themselves as boundary are drawn, in red.
            if (!edge.isBoundary())
                continue;
            const float *a = vertexCoordinates(edge.from);
            const float *b = vertexCoordinates(edge.to);
            if (!a || !b)
                continue;
            glVertex3fv(a);
            glVertex3fv(b);
        }
        glEnd();
    }

    if (!(mode & modeColoured))
        return;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // Remembers whether the edges were built here so they are dropped again after the values are
    // computed.
    const bool edgesWereEmpty = polygonEdges.count == 0;
    const int F = getFacetCount();
    // Values are recomputed only when their count differs from the facet count; a geometry change
    // that keeps the count keeps the old colours.
    if (facetValues.values.count != F) {
        if (polygonEdges.count == 0)
            buildPolygonEdges();
        float *values = new float[F];
        facetValues.values.clear();
        // The new array is handed to facetValues.values and is not freed here.
        facetValues.values.adopt(values, F);

        CPointNormal *facets = new CPointNormal[F];
        for (int f = 0; f < F; ++f) {
            facets[f].position[0] = facets[f].position[1] = facets[f].position[2] = 0.0f;
            getFacetCentroid(f, facets[f]);
            getFacetAreaNormal(f, facets[f].normal);
            facets[f].index = f;
            values[f] = 0.0f;
        }
        for (int e = 0; e < polygonEdges.count; ++e)
            polygonEdges.items[e].flag = 0;

        // Each facet takes the bending of largest magnitude over its sides with a neighbour:
        // the change of the unit normal along the line between the two centroids.
        for (int e = 0; e < polygonEdges.count; ++e) {
            CPolygonEdge &edge = polygonEdges.items[e];
            const int l = edge.polygon, m = edge.other;
            if (l < 0 || m < 0 || l >= F || m >= F || edge.flag != 0)
                continue;
            edge.flag = 1;
            float bend = 0.0f, distance2 = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float dc = facets[m][i] - facets[l][i];
                bend += (facets[m].normal[i] - facets[l].normal[i]) * dc;
                distance2 += dc * dc;
            }
            // Coincident centroids give no direction to bend along.
            if (!(distance2 > 0.0f))
                continue;
            // Bending per unit distance: normals differing by (0, 0.2, 0) with centroids 2 apart
            // along y give bend 0.4 and k = 0.2.
            const float k = float(double(bend) / std::sqrt(double(distance2)));
            for (const int f : {l, m}) {
                // A zero value always takes k; otherwise the larger magnitude wins, with its sign.
                if (values[f] == 0.0f || std::fabs(values[f]) < std::fabs(k))
                    values[f] = k;
            }
        }

        // The floor avoids dividing by zero when every value is 0.
        float maxAbs = 1e-16f;
        for (int f = 0; f < F; ++f) {
            if (std::fabs(values[f]) > maxAbs)
                maxAbs = std::fabs(values[f]);
        }
        for (int f = 0; f < F; ++f) {
            const double s = values[f] >= 0.0f ? 1.0 : -1.0;
            // Signed fifth root of the value relative to the largest magnitude, mapping into [-1,
            // 1]: 1/32 of the maximum becomes 0.5.
            values[f] = float(s * std::pow(double(std::fabs(values[f])) / double(maxAbs), 0.2));
        }

        // At least one entry, so the write of order[0] stays in bounds for an empty mesh.
        int *order = new int[F > 0 ? F : 1];
        order[0] = 0;
        sortIndexByValue(values, F, order, nullptr);
        if (F > 0) {
            // The 1st and 99th percentiles of the sorted values become the colour range.
            const double lower = values[order[quantilePosition(0.01, F)]];
            const double upper = values[order[quantilePosition(0.99, F)]];
            std::cout << "Extreme Range=" << values[order[0]] << " to " << values[order[F - 1]] << std::endl;
            facetValues.rangeMin = lower;
            facetValues.rangeMax = upper;
            std::cout << "dMin=" << lower << " dMax=" << upper << std::endl;
        }
        delete[] order;
        delete[] facets;
    }
    if (edgesWereEmpty)
        polygonEdges.clear();

    if (!hasFacetValues())
        return;
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    StopUhr timer(true, "render colored polygons", false);
    CColorRGBA colour;
    CLocalVector3f normal;
    CLocalVertex3f corner;
    auto drawFacet = [&](int f, int n) {
        // When no colour is available the facet keeps the colour set last.
        if (getFacetValueColor(f, colour)) {
            const GLfloat rgb[3] = {colour.red, colour.green, colour.blue};
            glColor3fv(rgb);
        }
        getFacetNormal(f, normal);
        glNormal3fv(normal.coords);
        for (int k = 0; k < n; ++k) {
            if (getCorner(f, k, corner))
                glVertex3fv(corner.coords);
        }
    };
    // Facets are drawn in blocks through drawFacetBlocks with the identity index map.
    Mesh::drawFacetBlocks(*this, F, [](int f) { return f; }, drawFacet);
}
