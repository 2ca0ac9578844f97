/*
 * Handles the ownership and bookkeeping of trimmed faces: a topology deleting its faces or handing
 * one out, face construction and destruction, replacing the base surface, the bounding box, the
 * render cache, the point-in-face test, and lists of loop curves linked to their neighbours. A
 * face's faceter and OpenGL display list form one cache, which clearRenderCache drops together.
 * isInterior rebuilds the boundary polygon on demand when it has fewer than two vertices.
 */
#include "toolbox/topology.h"

#include <iostream>

#include "containers/sparse_hash.h"
#include "nurbs/nurbs_surf.h"
#include "numerics/geometry_solvers.h"
#include "toolbox/faceter.h"

// ---------------------------------------------------------------------------------------------
// CTopology

CTopology::~CTopology()
{
    faces.deleteAll();
}

CFace *CTopology::takeFaceOfCurve(CParametricGeometry *curve)
{
    // Only a curve on a surface carries the surface and uv curve the match needs; anything else
    // answers null.
    CCONS *cons = dynamic_cast<CCONS *>(curve);
    if (!cons)
        return nullptr;
    for (int i = 0; i < faces.count; ++i) {
        CFace *f = faces[i];
        NurbsSurf *base = f->nurbsSurface();
        // Pointers are compared, so a face matches only when it holds the very same surface
        // object; faces whose base is not a NURBS are skipped.
        if (!base || base != cons->surface())
            continue;
        for (int k = 0; k < f->ListOfCONS.count; ++k)
            if (f->ListOfCONS[k]->uvCurve() == cons->uvCurve()) {
                // removeAll drops every entry of the face, so the list keeps no pointer to a face
                // the caller now owns.
                faces.removeAll(f);
                return f;
            }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CFace: data model

void CFace::initialise(CParametricGeometry *surface)
{
    MeshType = 1;
    MeshArcTol = 1.0;
    MeshDistance = 10.0;
    SenseData = false;
    baseSurface = surface;
    faceter = nullptr;
    displayList = -1;
}

CFace::CFace(NurbsSurf *surface)
{
    // initialise runs first so that baseSurface and the cache fields are set before they are read.
    // updateBox dereferences the surface unchecked, so this constructor needs a non-null surface.
    initialise(surface);
    makeBoundaryLoop();
    updateBox();
}

CFace::CFace(CParametricGeometry *surface, CLoop *outer)
{
    initialise(surface);
    if (outer) {
        outer->setSurface(surface);
        loops.append(outer);
    }
    // Unlike the other constructor, this one accepts a null surface; the box then stays empty.
    if (surface)
        updateBox();
}

CFace::~CFace()
{
    clearRenderCache();
    loops.deleteAll();
    delete baseSurface;
    ListOfCONS.deleteAll();
}

void CFace::updateBox()
{
    Vector lower, upper;
    baseSurface->boundingBox(lower, upper);
    for (int k = 0; k < 3; ++k) {
        // Coordinates the surface's box lacks become 0; for example, a two-entry box gives z = 0
        // for both min and max.
        box.min[k] = k < lower.n ? lower[k] : 0.0;
        box.max[k] = k < upper.n ? upper[k] : 0.0;
    }
}

void CFace::clearRenderCache()
{
    delete faceter;
    faceter = nullptr;
    deleteDisplayList();
}

void CFace::deleteDisplayList()
{
    // -1 marks that there is no list, so a second call does nothing.
    if (displayList != -1)
        deleteGLDisplayList(displayList);
    displayList = -1;
}

NurbsSurf *CFace::nurbsSurface() const
{
    return dynamic_cast<NurbsSurf *>(baseSurface);
}

bool CFace::setBaseSurface(CParametricGeometry *surface)
{
    if (!surface)
        std::cout << "warning: set NULL pointer in setBaseSurface" << std::endl;
    // Without this check the surface would be deleted and then stored again, leaving baseSurface
    // pointing at freed memory.
    if (surface == baseSurface)
        return true;
    // The loops are moved to the new surface before the old one is deleted.
    for (int i = 0; i < loops.count; ++i)
        loops[i]->setSurface(surface);
    delete baseSurface;
    baseSurface = surface;
    if (surface)
        for (int k = 0; k < ListOfCONS.count; ++k)
            ListOfCONS[k]->surfaceRef = surface;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Point-in-face test

bool CFace::isInterior(double u, double v)
{
    // With no outer loop, or an outer loop without curves, the test is the parameter rectangle and
    // the boundary is not used.
    if (loops.count == 0 || loops[0]->numCurves() == 0)
        return baseSurface->domain(0)->contains(u) && baseSurface->domain(1)->contains(v);
    // A boundary of fewer than two vertices cannot be tested, so it is rebuilt from the loops
    // first.
    if (boundary.count() < 2) {
        std::cout << "isInterior with less than 2 points called !, resampling" << std::endl;
        boundary.clear();
        buildBoundaryPolygon(boundary);
    }
    return boundary.containsPoint(CVertex<double, 3>(u, v, 0.0));
}

// ---------------------------------------------------------------------------------------------
// Linked loop curves

namespace {

void appendLinkedLoop(const CLoop &loop, ZQ::List<CCONS *> &out)
{
    const int c = loop.numCurves();
    for (int j = 0; j < c; ++j) {
        CParCurve *curve = loop.curves[j];
        // Stored as geometry pointers, the type the readers of the links take them back as.
        curve->setLinkA(static_cast<CParametricGeometry *>(loop.curves[cyclicIndex(j + 1, c)]));
        curve->setLinkB(static_cast<CParametricGeometry *>(loop.curves[cyclicIndex(j - 1, c)]));
        out.append(curve);
    }
}

}  // namespace

ZQ::List<CCONS *> CFace::loopCurves(int i)
{
    ZQ::List<CCONS *> out;
    // An index outside the loops gives an empty list instead of failing.
    if (i >= 0 && i < loops.count)
        appendLinkedLoop(*loops[i], out);
    return out;
}

ZQ::List<CCONS *> CFace::allLoopCurves(bool withFaceCurves)
{
    ZQ::List<CCONS *> out;
    for (int i = 0; i < loops.count; ++i)
        appendLinkedLoop(*loops[i], out);
    if (withFaceCurves)
        for (int k = 0; k < ListOfCONS.count; ++k)
            out.append(ListOfCONS[k]);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Faceting records

CVertex<double, 3> *CTGFace::vertex(int k) const
{
    // corner holds indices into the owner's vertex store, which resolves them to vertices.
    return owner->vertex(corner[k]);
}
