#pragma once
// The curves of trimmed-face loops.
//
// CEdge: the 3D counterpart of a loop curve, a NURBS curve on the face's base surface.  It owns
// the curve, never the surface.
//
// CParCurve: a curve on a surface (CCONS) whose uv curve describes the edge in the (u, v)
// domain of the face's base surface, with the samples the faces are built from: the sample
// parameters of the uv curve (increasing along it), the uv points there and the surface points
// at those, all three lists of one length after a sampling.  Unlike a plain CCONS it owns its uv
// curve (through `ownsUvCurve`) and its edge; it never owns the surface.  The constructors that
// make an edge, the copies and every change of direction or domain re-sample at the chord
// tolerance 0.1, or a thousandth of the curve's length when that is finer; the edge curve is
// converted from the curve on the surface within 0.01.

#include "containers/list.h"
#include "containers/pair.h"
#include "containers/set.h"
#include "containers/tuple.h"
#include "containers/vertex.h"
#include "nurbs/curve_on_surface.h"

class CEdge {
public:
    CParametricGeometry *surface;  // the face's base surface; borrowed
    CParametricGeometry *curve;    // the 3D curve; owned, may be null

    // Takes the 3D curve over.
    CEdge(CParametricGeometry *curve3d, CParametricGeometry *onSurface) : surface(onSurface), curve(curve3d) {}
    virtual ~CEdge() { delete curve; }

private:
    CEdge(const CEdge &) = delete;
    CEdge &operator=(const CEdge &) = delete;
};

class CParCurve : public CCONS {
public:
    // Chord tolerance of the samples, and the tolerance of the edge conversion.
    static constexpr double kSampleTolerance = 0.1;
    static constexpr double kEdgeTolerance = 0.01;
    // The samples' chords stray from the curve by at most this part of its length, whatever the
    // tolerance asked for: a loop much smaller than the tolerance keeps its shape.
    static constexpr double kSampleFraction = 1e-3;

    ZQ::List<CVertex<double, 3>> points;      // surface points at the uv samples
    ZQ::List<tuple<double, 2>> uvSamples;     // uv curve at the sample parameters
    ZQ::List<double> parameters;              // sample parameters of the uv curve
    CEdge *edge;                              // owned; may be null

    // The curve on `surface` along uvCurve, which it takes over.  With makeEdge (and a uv curve)
    // the edge is converted (degree 3, 0.01) and the curve sampled; otherwise it has neither.
    CParCurve(CParametricGeometry *uvCurve, CParametricGeometry *surface, bool makeEdge);
    // The curve on `surface` whose uv curve is the conversion of curve3d (degree k, 1e-8); curve3d
    // becomes the edge's curve (taken over) and the curve is sampled.
    CParCurve(CParametricGeometry *curve3d, CParametricGeometry *surface, int k);
    // The curve on `surface` along uvCurve, whose edge is the model-space curve edgeCurve (both
    // taken over), sampled at once.
    CParCurve(CParametricGeometry *uvCurve, CParametricGeometry *edgeCurve, CParametricGeometry *surface);
    // A copy of any curve on a surface: its header (identifier included) and its uv point list,
    // the same surface, a clone of its uv curve (owned by the copy), an edge converted afresh and
    // new samples.  The source is left as it was.  Its uv curve must not be null.
    explicit CParCurve(const CCONS &other);
    // Deletes the uv curve and the edge (with its curve).
    ~CParCurve() override;

    // Reverses the uv curve and the edge curve (in place when both are NURBS, by their flags
    // otherwise), then re-samples.
    void reverseU() override;
    // duplicate.
    CParametricGeometry *clone() override;
    // The uv curve's domain, then re-samples.
    void setDomain(int dir, const Interval &interval) override;

    // A new curve on a clone of the uv curve, the same surface and the same u domain, with a
    // freshly converted edge and samples (an edge even when this curve has none).
    CParCurve *duplicate();
    // Flips the edge curve's and the uv curve's direction flags, then re-samples (when there is a
    // uv curve and a surface).  The reversal of curve ordering and loop reversal.
    void reverseWithEdge();
    // Deletes the edge (and its curve); a non-null curve3d becomes the curve of a new edge on the
    // surface, taken over.  No re-sampling.
    void setEdge(CParametricGeometry *curve3d);
    // The surface of the curve and of its edge.  No re-sampling.
    void setSurface(CParametricGeometry *surface);
    // Re-samples: parameters by facetCurve (tol, or kSampleFraction of the curve's length when
    // that is smaller; verified, at most 2000 points; once more at a tenth of it when that gives
    // none), the uv points and the surface points there.  Answers the number of surface points
    // (0 without a uv curve or a surface).
    int facet(double tol);
    // Maps coordinate 0 (u) or 1 (v) of every control point of the uv curve from [a0, a1] onto
    // [b0, b1], weights kept.  Samples and edge stay as they were.  False, with
    // "failed to convert to nurbs ! at index=" and the coordinate, when the uv curve is no NURBS.
    bool remapUV(int coordinate, double a0, double a1, double b0, double b1);

private:
    CParCurve(const CParCurve &) = delete;
    CParCurve &operator=(const CParCurve &) = delete;
};

// The (curve, intersection parameters) entries of the loop assembly, ordered by the curve's
// address (compared as an unsigned value); the parameter sets play no part.
typedef c_pair<CParCurve *, ZQ::Set<double>> CParCurveParameters;
typedef c_pair<CCONS *, ZQ::Set<double>> CConsParameters;
bool lessParCurveKey(const CParCurveParameters &a, const CParCurveParameters &b);
bool lessConsKey(const CConsParameters &a, const CConsParameters &b);

// Whether two loop curves differ: true when they lie on different surfaces, else when a's uv
// curve object comes before b's by address.  Used only as an equality test (neither less: the
// same surface and the same uv curve).
bool parCurveLess(const CParCurve *a, const CParCurve *b);
