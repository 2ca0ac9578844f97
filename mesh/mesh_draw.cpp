// Drawing of Mesh::CBaseMesh with immediate-mode OpenGL into the current context.
#include <GL/gl.h>

#include <cmath>

#include "mesh/base_mesh.h"
#include "mesh/facet_blocks.h"
#include "platform/stopwatch.h"
#include "containers/vector.h"
#include "display/gl_colormap.h"

namespace Mesh {

namespace {

// Above this many facets a mesh is shown as one square per centroid-hash cell.
const int largeMeshFacets = 0xC0000;  // 786432

}  // namespace

// Sends count facets in at most three passes: all triangles in one GL_TRIANGLES block, all quads
// in one GL_QUADS block, then each other polygon in its own GL_POLYGON block, because a GL_POLYGON
// block holds only one polygon. facetAt maps a position to a facet, and send emits its vertices.
// For example, corner counts 3, 4, 3, 5, 4 give 2, 2 and 1 facets in the three passes. Once every
// facet is sent, the remaining passes and their empty blocks are skipped.
void drawFacetBlocks(const CBaseMesh &mesh, int count, const std::function<int(int)> &facetAt,
                     const std::function<void(int, int)> &send)
{
    int sent = 0;
    for (int pass = 0; pass < 3 && sent < count; ++pass) {
        if (pass < 2)
            glBegin(pass == 0 ? GL_TRIANGLES : GL_QUADS);
        for (int i = 0; i < count && sent < count; ++i) {
            const int facet = facetAt(i);
            const int n = mesh.getCornerCount(facet);
            if ((pass == 0 && n == 3) || (pass == 1 && n == 4)) {
                send(facet, n);
                ++sent;
            } else if (pass == 2 && n != 3 && n != 4) {
                glBegin(GL_POLYGON);
                send(facet, n);
                ++sent;
                glEnd();
            }
        }
        if (pass < 2)
            glEnd();
    }
}

bool CBaseMesh::drawFacet(int facet, bool withNormal)
{
    CLocalVector3f normal;
    CLocalVertex3f corner;
    const int n = getCornerCount(facet);
    // The primitive follows the corner count. Corners that cannot be fetched are left out, so the
    // block gets fewer vertices.
    glBegin(n >= 5 ? GL_POLYGON : (n == 4 ? GL_QUADS : GL_TRIANGLES));
    if (withNormal) {
        // A facet whose normal cannot be had is sent with the zero normal.
        if (!getFacetNormal(facet, normal))
            normal.setAll(0.0f);
        glNormal3fv(normal.coords);
    }
    for (int i = 0; i < n; ++i) {
        if (getCorner(facet, i, corner))
            glVertex3fv(corner.coords);
    }
    glEnd();
    return true;
}

void CBaseMesh::drawFacets(int flags, const int *facets, int count)
{
    // For an empty or null list, nothing is drawn and no GL state is touched.
    if (count <= 0 || !facets)
        return;
    glEnable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    const GLfloat plain[4] = {0.6784f, 0.8471f, 0.902f, 1.0f};
    const GLfloat red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Flag bit 0x100 selects a red diffuse colour instead of light blue.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, (flags & 0x100) ? red : plain);

    CLocalVector3f normal;
    CLocalVertex3f corner;
    // normal and corner are captured by reference and reused for each facet.
    drawFacetBlocks(*this, count, [facets](int i) { return facets[i]; }, [&](int facet, int n) {
        getFacetNormal(facet, normal);
        glNormal3fv(normal.coords);
        for (int k = 0; k < n; ++k) {
            getCorner(facet, k, corner);
            glVertex3fv(corner.coords);
        }
    });

    // Facet values are drawn as 2-pixel points at the centroids, unlit and without depth test so
    // they show over the surface. Both stay disabled after return.
    if (!hasFacetValues())
        return;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glPointSize(2.0f);
    glBegin(GL_POINTS);
    CColorRGBA colour;
    for (int i = 0; i < count; ++i) {
        const int facet = facets[i];
        // Facets with no colour or centroid are skipped.
        if (!getFacetValueColor(facet, colour) || !getFacetCentroid(facet, corner))
            continue;
        const GLfloat rgb[3] = {colour.red, colour.green, colour.blue};
        glColor3fv(rgb);
        glVertex3fv(corner.coords);
    }
    glEnd();
}

void CBaseMesh::drawFacetList(int flags, const ZQ::List<int> &facets)
{
    drawFacets(flags, facets.items, facets.count);
}

void CBaseMesh::render(int)
{
    // Drawing happens only while modified is set, and it is cleared at the end, so a repeated call
    // with no change draws nothing.
    if (!modified)
        return;
    glShadeModel(GL_FLAT);
    const int facetCount = getFacetCount();
    // Up to 786432 facets are drawn one by one. Above that, each hash cell is drawn as one square,
    // centred at its centroids' mean and facing their summed normal.
    if (facetCount <= largeMeshFacets) {
        for (int f = 0; f < facetCount; ++f)
            drawFacet(f, true);
    } else {
        StopUhr timer(true, "compute/render planes", false);
        // The hash is built only when it is empty, and it is kept for later calls.
        if (centroidHash.cellCount() == 0)
            buildCentroidHash(350.0, -1.0);
        // h is half the cell size, so each square's side equals one cell.
        const double h = centroidHash.m_cellSize / 2.0;
        CLocalVector3f facetNormal;
        for (int c = 0; c < centroidHash.cellCount(); ++c) {
            const C3DCell<CFacetCentroid, float> *cell = centroidHash.m_cells.items[c];
            double n[3] = {0.0, 0.0, 0.0};
            double centre[3] = {0.0, 0.0, 0.0};
            const int points = cell->m_elements.count;
            for (int e = 0; e < points; ++e) {
                const CFacetCentroid *point = cell->m_elements.items[e];
                for (int k = 0; k < 3; ++k)
                    centre[k] += point->position[k];
                if (getFacetNormal(point->facet, facetNormal)) {
                    for (int k = 0; k < 3; ++k)
                        n[k] += facetNormal[k];
                }
            }
            Vector normal(n[0], n[1], n[2]);
            normal.normalize();
            for (int k = 0; k < 3; ++k)
                centre[k] /= double(points > 1 ? points : 1);
            Vector u(1.0, 0.0, 0.0), w(0.0, 1.0, 0.0);
            // A cell without a computable normal keeps the zero normal and a square in x and y.
            if (normal[0] != 0.0 || normal[1] != 0.0 || normal[2] != 0.0) {
                // u is perpendicular to the normal and w = normal x u, so u and w span the
                // square's plane.
                u = perpendicularTo(normal, 0.0);
                u.normalize();
                w = Vector(normal[1] * u[2] - normal[2] * u[1], normal[2] * u[0] - normal[0] * u[2],
                           normal[0] * u[1] - normal[1] * u[0]);
                w.normalize();
            }
            // The corners run (-,-), (+,-), (+,+), (-,+) in u and w, each at h along both axes
            // from the centre.
            const double su[4] = {-1.0, 1.0, 1.0, -1.0};
            const double sw[4] = {-1.0, -1.0, 1.0, 1.0};
            glBegin(GL_QUADS);
            glNormal3dv(normal.data);
            for (int q = 0; q < 4; ++q) {
                const double v[3] = {centre[0] + h * (su[q] * u[0] + sw[q] * w[0]),
                                     centre[1] + h * (su[q] * u[1] + sw[q] * w[1]),
                                     centre[2] + h * (su[q] * u[2] + sw[q] * w[2])};
                glVertex3dv(v);
            }
            glEnd();
        }
    }
    modified = false;
}

}  // namespace Mesh
