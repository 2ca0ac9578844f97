// IGES reader: curves on parametric surfaces (142) and trimmed surfaces (144), which become
// trimmed faces bounded by loops of parameter curves.

#include <iostream>
#include <unordered_set>
#include <vector>

#include "formats/discrete_surface.h"
#include "formats/iges_reader.h"
#include "nurbs/nurbs_surf.h"
#include "platform/debug_file.h"
#include "toolbox/face_records.h"
#include "toolbox/topology.h"

namespace IGES_VANTREL {

namespace {

// Chord tolerance of the trimming curves' projection.
const double kProjectionTolerance = 0.01;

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
    const int SPTR = readInt(true);
    const int BPTR = readInt(true);
    const int CPTR = readInt(true);
    entry->PREF = readInt(true);
    entry->surface = resolve(SPTR, "surface");
    entry->parameterCurve = BPTR >= 1 ? resolve(BPTR, "uvCurve") : nullptr;
    entry->modelCurve = resolve(CPTR, "curve");
}

ZQ::List<CParametricGeometry *> IGESistream::curvesOf(const CBasisIges *entry) const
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
    const auto visit = [&](const CBasisIges *e) {
        ++met;
        if (!e || !e->parameters)
            return;
        if (e->type == 102) {
            const CIges102 *composite = dynamic_cast<const CIges102 *>(e->parameters);
            if (composite && onPath.insert(composite).second)
                stack.push_back({composite, 0});
        } else if (e->type == 126) {
            if (CParametricGeometry *g = nurbsOf(e))
                out.append(g);
        }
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
    const ZQ::List<CParametricGeometry *> uvCurves = curvesOf(cos->parameterCurve);
    const ZQ::List<CParametricGeometry *> modelCurves = curvesOf(cos->modelCurve);
    CLoop *loop = new CLoop;
    if (cos->PREF == 2) {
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
    std::cout << "reading entity 144 with ID = " << entityNumber << std::endl;
    const int PTS = readInt(true);
    CBasisIges *surfaceEntry = findDirectoryEntry(PTS);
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
    entry->entries.append(surfaceEntry);

    // The face owns a copy: the file's geometry stays with whoever takes it.
    CFace *face = new CFace(new NurbsSurf(*surface));
    CDiscreteSurface sampled(face->baseSurface);
    sampled.build(5, 5);

    readInt(true);  // N1: the outer boundary flag
    int N2 = readInt(true);
    if (!countsUsable({N2}, "trimmed surface"))
        N2 = 0;

    const auto take = [&](CBasisIges *boundary, bool outer) {
        CLoop *loop = loopFromCurveOnSurface(boundary, sampled);
        if (!loop)
            return;
        entry->entries.append(boundary);
        loop->setSurface(face->baseSurface);
        if (!(outer ? face->setOuterLoop(loop) : face->addInnerLoop(loop)))
            delete loop;
    };
    CBasisIges *outer = findDirectoryEntry(readInt(true));
    if (!outer)
        std::cout << "first loop had not been given." << std::endl;
    else
        take(outer, true);
    for (int k = 0; k < N2; ++k) {
        CBasisIges *inner = findDirectoryEntry(readInt(true));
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

}  // namespace IGES_VANTREL
