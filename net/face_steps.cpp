// Per-face steps of the geometry pass: fit options, equispaced resampling, index knots,
// exact ribbon sides and the statistics of measured samples.
#include "net/face_steps.h"

#include <algorithm>
#include <cmath>

#include "net/face.h"
#include "net/offset_grid.h"
#include "nurbs/arc_length_samplers.h"
#include "nurbs/constraint.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "plugin/gl_entities.h"

// Looks up the container's entity by the face's name, so two faces with the same name resolve to
// the same entity; null when no entity has that name.
COpenGLEntity *faceEntity(COpenGLContainer &container, const TD::Face *face)
{
    // The face writes its name into this buffer, and the result of that call becomes the lookup
    // key.
    char name[32];
    return container.findByName(CHollerithString(face->getName(name)));
}

COpenGLSasSurf *faceSurfaceEntity(COpenGLContainer &container, const TD::Face *face)
{
    // The dynamic_cast gives null both when no entity has the name and when the entity found is
    // not a COpenGLSasSurf.
    return dynamic_cast<COpenGLSasSurf *>(faceEntity(container, face));
}

// Each variant sets only its own fields; any field a case leaves alone keeps the value from
// CMeshFitOptions' default construction.
CMeshFitOptions faceFitOptions(int variant, NurbsSurf *surface, COffset_Grid &grid, TD::Face *face, bool exact)
{
    // Grid mode 3 switches off pushAlongNormal in the two complex fits only; the imprint and draft
    // fits push along the normal in every mode.
    const bool skin = grid.mode == 3;
    CMeshFitOptions o;
    o.surface = surface;
    o.mesh = grid.mesh;
    // The same cosLimit is set for all variants before the switch.
    o.cosLimit = -1.0;
    switch (variant) {
    case imprintFit:
        o.snap = true;
        o.pushAlongNormal = true;
        o.retryMisses = true;
        o.margin = 2.0;
        break;
    case draftFit:
        o.snap = true;
        o.keepBoundary = exact;
        o.colours = &grid.colourCoding;
        // A null face leaves values and planar unset or false, so the fit runs without a sample
        // list.
        o.values = face ? &face->getSamples() : nullptr;
        o.pushAlongNormal = true;
        o.planar = face && face->getState() == TD::Planar;
        break;
    case firstComplexFit:
        o.snap = true;
        o.keepBoundary = exact;
        o.pushAlongNormal = !skin;
        break;
    // Any variant value other than 1 to 3 also lands here and gets the second complex fit's
    // options.
    default:  // secondComplexFit
        o.keepBoundary = exact;
        o.values = face ? &face->getSamples() : nullptr;
        o.pushAlongNormal = !skin;
        // Of the four variants, only this one copies the grid's depthDisplay switch into sameSide.
        o.sameSide = grid.depthDisplay;
        break;
    }
    return o;
}

// For lu=10, lv=4 and nPercent=20: nu=20 and nv=ceil(20*4/10)=8. Equal lengths take the else
// branch and give nPercent both ways.
void equispacedCounts(double lu, double lv, int nPercent, const TD::Face *face, int &nu, int &nv)
{
    if (lu > lv) {
        nu = nPercent;
        nv = static_cast<int>(std::ceil(nPercent * lv / lu));
    } else {
        nv = nPercent;
        // The lv > 0 check keeps this division from running when lu and lv are both zero; both
        // counts then become nPercent.
        nu = lv > 0.0 ? static_cast<int>(std::ceil(nPercent * lu / lv)) : nPercent;
    }
    // An Imprint face ignores the proportional counts: its stored pair goes to nu and nv, and
    // which goes where depends on which side is longer.
    if (face && face->getState() == TD::Imprint) {
        if (lu > lv) {
            nu = face->getImprint1();
            nv = face->getImprint2();
        } else {
            nu = face->getImprint2();
            nv = face->getImprint1();
        }
    }
    // The clamp also covers imprint pairs, so nPercent=0 gives 1 and a stored count of 800 gives
    // 500.
    nu = std::clamp(nu, 1, 500);
    nv = std::clamp(nv, 1, 500);
}

NurbsSurf *resampleByArcLength(CParametricGeometry *curve, int count)
{
    if (!curve)
        return nullptr;
    // m is the last point index: count 1 gives m=1 (two points) and count 300 gives m=199 (200
    // points).
    const int m = std::clamp(count, 2, 200) - 1;
    ZQ::List<double> params;
    // A failed grid, or one whose size is not m + 1, returns null before anything is allocated.
    if (!arcLengthParameterGrid(curve, m, params) || params.count != m + 1)
        return nullptr;
    // The degree drops below cubic for short curves: count 2 gives a linear curve and count 3 a
    // quadratic one.
    const int p = m < 3 ? m : 3;
    const knots k(m, p, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *c = new NurbsSurf(&k, nullptr);
    // Every control point is the curve's point at an equal arc-length parameter with weight 1,
    // placed in v index 0, so the result is a single-row curve.
    for (int i = 0; i <= m; ++i)
        c->setControlPointWeighted(i, 0, curve->pointAt(params[i], 0.0), 1.0);
    c->rational = NurbsSurf::isRational(c);
    // The curve is made with new and handed to the caller.
    return c;
}

bool setIndexKnots(NurbsSurf *surface)
{
    if (!surface || surface->isInvalid())
        return false;
    const knots *u = surface->uKnots, *v = surface->vKnots;
    knots *newU = new knots(u->n, u->p, 0.0, surface->nuCtrlPts() - 1.0, u->endCondition, knots::Uniform);
    // A curve keeps its existing v vector; only a surface gets a new one.
    knots *newV = surface->isSurface()
                      ? new knots(v->n, v->p, 0.0, surface->nvCtrlPts() - 1.0, v->endCondition, knots::Uniform)
                      : nullptr;
    surface->setUKnots(newU);
    if (newV)
        surface->setVKnots(newV);
    return true;
}

bool restoreRibbonSide(NurbsSurf &surface, NurbsSurf &before, int position)
{
    const int nu = surface.nuCtrlPts(), nv = surface.nvCtrlPts();
    // Control points are copied by index from before, so both surfaces must have the same counts
    // in u and in v.
    if (before.nuCtrlPts() != nu || before.nvCtrlPts() != nv)
        return false;
    const bool alongU = position == uvSouth || position == uvNorth;
    if (!alongU && position != uvWest && position != uvEast)
        return false;
    // The side needs three rows across it because depth 2 is read; a south side with nv=2 returns
    // false.
    if ((alongU ? nv : nu) < 3)
        return false;
    const int rows = alongU ? nu : nv;
    // (i, j) of the k-th point of the boundary row at depth d from the side.
    auto index = [&](int k, int d, int &i, int &j) {
        switch (position) {
        case uvSouth: i = k; j = d; break;
        case uvNorth: i = k; j = nv - 1 - d; break;
        case uvWest: i = d; j = k; break;
        default: i = nu - 1 - d; j = k; break;
        }
    };
    // For a south side at k=3: (3,0) comes from before, and (3,1) becomes the midpoint of (3,0)
    // and (3,2).
    for (int k = 0; k < rows; ++k) {
        int i0, j0, i1, j1, i2, j2;
        index(k, 0, i0, j0);
        index(k, 1, i1, j1);
        index(k, 2, i2, j2);
        // The boundary point is restored first so that the midpoint uses the restored value and
        // not the fitted one.
        surface.controlPointAt(i0, j0) = before.controlPointAt(i0, j0);
        Vector mid(surface.controlPointAt(i0, j0));
        mid.addInPlace(surface.controlPointAt(i2, j2));
        mid.scaleBy(0.5);
        surface.controlPointAt(i1, j1) = mid;
    }
    return true;
}

CStatistics sampleDeviationStatistics(const ZQ::List<float> &samples)
{
    CStatistics s(false);
    // Only complete six-float records count: with 13 floats, records 0 and 1 are read (indexes 2
    // and 8), and the trailing float is ignored.
    for (int r = 0; 6 * r + 5 < samples.count; ++r)
        s.add(std::fabs(samples.items[6 * r + 2]));
    return s;
}

