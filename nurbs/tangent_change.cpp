/*
 * Builds a table of accumulated tangent turning against the curve parameter and reads parameters
 * back from it, so samples spaced evenly in turning gather where a curve bends. build sums exact
 * turns at the breakpoints for a degree-1 NURBS curve and a sampled, chord-weighted turning for
 * any other curve. tangentChangeParameters builds such a table for the curve it is called on and
 * asks it for n evenly spaced fractions of the total.
 */
#include "nurbs/tangent_change.h"

#include <algorithm>
#include <cmath>

#include "containers/list.h"
#include "containers/vector.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/parametric_geometry.h"
#include "nurbs/refined_parameters.h"

CTotalTangentChangeParmetrisation::~CTotalTangentChangeParmetrisation() { table.clear(true, false); }

void CTotalTangentChangeParmetrisation::build()
{
    table.clear(true, false);
    total = 0.0;
    if (!curve)
        return;
    NurbsSurf *nurbs = dynamic_cast<NurbsSurf *>(curve);
    if (nurbs && nurbs->isCurve() && nurbs->uKnots && nurbs->uKnots->p == 1)
        buildPolyline();
    else
        buildGeneral();
}

// The turning of a polyline sits at its breakpoints; the last segment gets the
// share of the turning at its start.
void CTotalTangentChangeParmetrisation::buildPolyline()
{
    Vector b;
    static_cast<NurbsSurf *>(curve)->uKnots->breakpoints(b, 1);
    const int m = b.n;
    if (m == 0)
        return;
    table.insert(CLengthParameterPair(0.0, b[0]));
    double a = 0.0;
    for (int i = 1; i + 1 < m; ++i) {
        // Tangents are taken at segment midpoints, inside the straight pieces; the angle between
        // neighbours is the turn at breakpoint b[i].
        const double m1 = 0.5 * b[i] + 0.5 * b[i - 1], m2 = 0.5 * b[i + 1] + 0.5 * b[i];
        a = angleBetween(curve->tangentAt(m1), curve->tangentAt(m2));
        total += a;
        table.insert(CLengthParameterPair(total, b[i]));
    }
    // a is the last inner turn, or 0 when there are only two breakpoints.
    total += a;
    table.insert(CLengthParameterPair(total, b[m - 1]));
}

void CTotalTangentChangeParmetrisation::buildGeneral()
{
    Vector g;
    curve->grevilleU(g);
    ZQ::List<double> t;
    for (int i = 0; i < g.n; ++i)
        t.append(g[i]);
    // Fewer than 20 Greville values are refined, first by 3 and, if still short, by 4.
    if (t.count < 20)
        subdivideParameters(t, 3);
    if (t.count < 20)
        subdivideParameters(t, 4);
    if (t.count == 0)
        return;
    table.insert(CLengthParameterPair(0.0, t[0]));
    Vector previousPoint = curve->pointAt(t[0], 0.0), previousTangent = curve->tangentAt(t[0]);
    for (int i = 1; i < t.count; ++i) {
        const Vector point = curve->pointAt(t[i], 0.0), tangent = curve->tangentAt(t[i]);
        // Dividing by the root of the chord weighs turns over short spans more; the 1e-16 floor
        // keeps coincident points from dividing by zero.
        const double chord = std::max(norm(vectorDifference(point, previousPoint)), 1e-16);
        total += angleBetween(previousTangent, tangent) / std::sqrt(chord);
        table.insert(CLengthParameterPair(total, t[i]));
        previousPoint = point;
        previousTangent = tangent;
    }
}

double CTotalTangentChangeParmetrisation::parameterAtTangentChange(double value) const
{
    return parameterAtMeasure(table, value);
}

bool CParametricGeometry::tangentChangeParameters(ZQ::List<double> &parameters, int n)
{
    if (n < 1)
        return false;
    CTotalTangentChangeParmetrisation table(this);
    table.build();
    const bool closed = isClosed();
    for (int i = 0; i < n; ++i) {
        // A closed curve leaves out f = 1, which would repeat the start; an open curve reaches
        // both ends. For n = 1 on an open curve, 0 / 0 gives NaN, which is set to 1, the end.
        double f = closed ? double(i) / n : double(i) / (n - 1);
        if (std::isnan(f))
            f = 1.0;
        f = std::clamp(f, 0.0, 1.0);
        parameters.append(table.parameterAtTangentChange(f * table.total));
    }
    return parameters.count == n;
}
