// IGES reader: curves on parametric surfaces (142) and trimmed surfaces (144), which become
// trimmed faces bounded by loops of parameter curves.

#include <cmath>
#include <iostream>
#include <unordered_set>
#include <vector>

#include "formats/discrete_surface.h"
#include "formats/iges_reader.h"
#include "nurbs/face_transformation.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"
#include "toolbox/face_records.h"
#include "toolbox/topology.h"

namespace IGES_VANTREL {

namespace {

// Chord tolerance of the trimming curves' projection.
const double kProjectionTolerance = 0.01;

// Whether the loop's uv polygon (closed from its last point to its first) encloses an area: a
// boundary that runs forth and back along one line (an open curve, closed by its own chord)
// trims nothing.  Measured against the square of the perimeter, so that the size does not count.
bool enclosesArea(CLoop &loop)
{
    CVertexList polygon;
    if (!loop.appendUVPolygon(polygon))
        return false;
    double twiceArea = 0.0, perimeter = 0.0;
    for (int k = 0; k < polygon.count(); ++k) {
        const CVertex<double, 3> &a = *polygon.vertex(k), &b = *polygon.vertex(k + 1);
        twiceArea += a[0] * b[1] - a[1] * b[0];
        perimeter += std::hypot(b[0] - a[0], b[1] - a[1]);
    }
    return 0.5 * std::fabs(twiceArea) > 1e-6 * perimeter * perimeter;
}

}  // namespace

CBasisIges *IGESistream::resolve(int pointer, const char *what)
{
    CBasisIges *entry = findDirectoryEntry(pointer);
    if (!entry || !entry->parameters)
        std::cout << "resolve error " << what << "." << std::endl;
    return entry;
}

void IGESistream::parseCurveOnSurface(CIges142 *entry)
{
    entry->CRTN = readInt(true);
    entry->SPTR = readInt(true);
    entry->BPTR = readInt(true);
    entry->CPTR = readInt(true);
    entry->PREF = readInt(true);
}

void IGESistream::resolveCurveOnSurface(CIges142 *entry)
{
    entry->resolved = true;
    entry->surface = resolve(entry->SPTR, "surface");
    entry->parameterCurve = entry->BPTR >= 1 ? resolve(entry->BPTR, "uvCurve") : nullptr;
    entry->modelCurve = resolve(entry->CPTR, "curve");
}

ZQ::List<CParametricGeometry *> IGESistream::curvesOf(const CBasisIges *entry, int *missed) const
{
    // A composite may name composites, also in a cycle (the directory is read before any
    // parameters): a composite already being walked is passed over, so every curve is taken
    // once per path and the walk ends.  The walk keeps its own stack, as a file may nest
    // composites as deep as it has entries.  Composites naming the same members over and over
    // could still multiply the walk beyond any bound: a walk that meets more than twice as many
    // members as the file has entries answers none.
    ZQ::List<CParametricGeometry *> out;
    const long long most = 2LL * directoryTable.size();
    long long met = 0;
    struct Level {
        const CIges102 *composite;
        int next;  // the member to walk next
    };
    std::vector<Level> stack;
    std::unordered_set<const CIges102 *> onPath;
    int passedOver = 0;
    const auto visit = [&](const CBasisIges *e) {
        ++met;
        CParametricGeometry *g = nullptr;
        if (e && e->parameters) {
            if (e->type == 102) {
                const CIges102 *composite = dynamic_cast<const CIges102 *>(e->parameters);
                if (composite && onPath.insert(composite).second)
                    stack.push_back({composite, 0});
                return;
            }
            if (e->type == 126)
                g = nurbsOf(e);
            else if (const CIges110 *line = dynamic_cast<const CIges110 *>(e->parameters))
                g = line->line;
            else if (const CIges100 *arc = dynamic_cast<const CIges100 *>(e->parameters))
                g = arc->arc;
        }
        if (g)
            out.append(g);
        else
            ++passedOver;
    };
    visit(entry);
    while (!stack.empty() && met <= most) {
        Level &top = stack.back();
        if (top.next < top.composite->memberList.count) {
            visit(top.composite->memberList[top.next++]);
        } else {
            onPath.erase(top.composite);
            stack.pop_back();
        }
    }
    if (met > most) {
        std::cout << "composite curves name more members than the file has entries" << std::endl;
        out.clear();
    }
    if (missed)
        *missed = passedOver;
    return out;
}

CLoop *IGESistream::loopFromCurveOnSurface(const CBasisIges *entry142, CDiscreteSurface &sampled)
{
    if (!entry142 || entry142->type != 142)
        return nullptr;
    const CIges142 *cos = dynamic_cast<const CIges142 *>(entry142->parameters);
    if (!cos)
        return nullptr;
    NurbsSurf *base = dynamic_cast<NurbsSurf *>(nurbsOf(cos->surface));
    if (!base) {
        // A missing surface was reported when the 142 was read.
        if (cos->surface && cos->surface->parameters) {
            std::cout << "curve on surface without NURBS surface, type = ";
            printEntityType(std::cout, cos->surface->type) << std::endl;
        }
        return nullptr;
    }
    if (const char *fault = baseSurfaceFault(base)) {
        std::cout << "curve on surface " << entry142->number << ": its surface " << fault << std::endl;
        return nullptr;
    }
    int uvMissed = 0, modelMissed = 0;
    const ZQ::List<CParametricGeometry *> uvCurves = curvesOf(cos->parameterCurve, &uvMissed);
    const ZQ::List<CParametricGeometry *> modelCurves = curvesOf(cos->modelCurve, &modelMissed);
    // Parameter-space curves that are absent or of a kind not read give no loop: the model-space
    // curves, when all of them were read, are projected instead.
    const bool project = cos->PREF == 2 || ((uvCurves.count == 0 || uvMissed > 0) && modelCurves.count > 0 &&
                                            (modelMissed == 0 || uvCurves.count == 0));
    CLoop *loop = new CLoop;
    if (project) {
        const ZQ::List<CParametricGeometry *> projected = sampled.projectCurves(modelCurves, kProjectionTolerance);
        if (projected.count < modelCurves.count)
            std::cout << "projected " << projected.count << " of " << modelCurves.count << " trimming curves"
                      << std::endl;
        for (int i = 0; i < projected.count; ++i) {
            CParCurve *c = new CParCurve(projected[i], base, true);
            c->setEdge(modelCurves[i]->clone());
            loop->curves.append(c);
        }
        return loop;
    }
    for (int i = 0; i < uvCurves.count; ++i) {
        CParCurve *c = new CParCurve(uvCurves[i]->clone(), base, false);
        c->edge = new CEdge(i < modelCurves.count ? modelCurves[i]->clone() : nullptr, base);
        c->facet(CParCurve::kSampleTolerance);
        loop->curves.append(c);
    }
    return loop;
}

void IGESistream::parseTrimmedSurface(CIges144 *entry)
{
    entry->PTS = readInt(true);
    readInt(true);  // N1: the outer boundary flag
    int N2 = readInt(true);
    if (!countsUsable({N2}, "trimmed surface"))
        N2 = 0;
    entry->PTO = readInt(true);
    for (int k = 0; k < N2; ++k)
        entry->PTI.append(readInt(true));
}

void IGESistream::buildTrimmedSurface(CIges144 *entry)
{
    entry->built = true;
    std::cout << "reading entity 144 with ID = " << entityNumber << std::endl;
    CBasisIges *surfaceEntry = findDirectoryEntry(entry->PTS);
    if (surfaceEntry)
        std::cout << "reading trimmed Surface = " << surfaceEntry->number << std::endl;
    if (!surfaceEntry || !surfaceEntry->parameters)
        std::cout << "resolve error surface." << std::endl;
    NurbsSurf *surface = dynamic_cast<NurbsSurf *>(nurbsOf(surfaceEntry));
    if (!surface) {
        if (surfaceEntry) {
            std::cout << "ignoring trimmed Surface of non-NURBS Type = ";
            printEntityType(std::cout, surfaceEntry->type) << std::endl;
        }
        return;
    }
    if (const char *fault = baseSurfaceFault(surface)) {
        std::cout << "trimmed surface " << entityNumber << ": its surface " << surfaceEntry->number << " " << fault
                  << "; no face" << std::endl;
        return;
    }
    entry->entries.append(surfaceEntry);

    // The face owns a copy: the file's geometry stays with whoever takes it.
    CFace *face = new CFace(new NurbsSurf(*surface));
    CDiscreteSurface sampled(face->baseSurface);
    sampled.build(5, 5);

    const auto take = [&](CBasisIges *boundary, bool outer) {
        CLoop *loop = loopFromCurveOnSurface(boundary, sampled);
        if (loop)
            loop->setSurface(face->baseSurface);
        if (loop && enclosesArea(*loop) && (outer ? face->setOuterLoop(loop) : face->addInnerLoop(loop))) {
            entry->entries.append(boundary);
            return;
        }
        delete loop;
        std::cout << "trimmed surface " << entityNumber << ": boundary " << boundary->number << " gives no loop; "
                  << (outer ? "the face keeps its parameter rectangle" : "the face lacks that hole") << std::endl;
    };
    CBasisIges *outer = findDirectoryEntry(entry->PTO);
    if (!outer)
        std::cout << "first loop had not been given." << std::endl;
    else
        take(outer, true);
    for (int k = 0; k < entry->PTI.count; ++k) {
        CBasisIges *inner = findDirectoryEntry(entry->PTI[k]);
        if (!inner)
            std::cout << "resolve error inner boundary." << std::endl;
        else
            take(inner, false);
    }

    std::ofstream debug;
    if (Platform::openDebugStream(debug, "c:/tmp/faces-1.out", std::ios_base::out | std::ios_base::app))
        writeFace(debug, *face) << "\n";
    std::cout << "end trimmed face" << std::endl;
    faces->faces.append(face);
}

void IGESistream::resolveReferences()
{
    for (int k = 0; k < pendingTransformations.count; ++k) {
        CParameterEntry *entry = pendingTransformations[k];
        entityNumber = entry->directory ? entry->directory->number : 0;
        const CIges124 *trafo = transformationOfEntry(entry);
        if (!trafo) {
            std::cout << "reference to trafo not found" << std::endl;
            continue;
        }
        CParametricGeometry **slot = nullptr;
        const char *what = "";
        if (CIgesNurbs *nurbs = dynamic_cast<CIgesNurbs *>(entry)) {
            slot = &nurbs->geometry;
            what = nurbs->type == 128 ? "NURBS surface" : "NURBS curve";
        } else if (CIges110 *line = dynamic_cast<CIges110 *>(entry)) {
            slot = &line->line;
            what = "line";
        } else if (CIges100 *arc = dynamic_cast<CIges100 *>(entry)) {
            slot = &arc->arc;
            what = "circular arc";
        }
        NurbsSurf *geometry = slot ? dynamic_cast<NurbsSurf *>(*slot) : nullptr;
        if (!geometry)
            continue;
        transformSurface(geometry, trafo->composed);
        if (!keepFinite(geometry, what))
            *slot = nullptr;
    }
    pendingTransformations.clear();
    // Every 142 first, so that the faces find their boundaries resolved.
    for (const int type : {142, 144})
        for (int i = 0; i < directoryTable.size(); ++i) {
            CBasisIges *e = directoryTable[i];
            entityNumber = e->number;
            if (type != e->type || !e->parameters)
                continue;
            CIges142 *c = dynamic_cast<CIges142 *>(e->parameters);
            CIges144 *t = dynamic_cast<CIges144 *>(e->parameters);
            if (type == 142 && c && !c->resolved)
                resolveCurveOnSurface(c);
            else if (type == 144 && t && !t->built)
                buildTrimmedSurface(t);
        }
}

}  // namespace IGES_VANTREL
