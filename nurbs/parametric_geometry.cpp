/*
 * Gives CParametricGeometry default behaviour built only on its virtual domain, derivatives,
 * dimension and kind queries. Points, tangents, normals and curvatures are read from the
 * derivative table, where entry [i][j] is the i-th u and j-th v derivative. Bounding boxes,
 * closedness tests and length sample the parameters returned by grevilleU and grevilleV. Arc
 * length uses Gauss-Legendre tables for 3 to 10 points, and isClosed caches its answer in
 * closedKnown and closedValue, which copyHeaderFrom also copies.
 */
#include "nurbs/parametric_geometry.h"

#include <cmath>
#include <fstream>

#include "nurbs/nurbs_surf.h"
#include "nurbs/refined_parameters.h"
#include "platform/debug_file.h"

namespace {

// Gauss-Legendre rules for n = 3 .. 10 points: the negative roots ascending and
// their weights, for odd n the weight of the root 0 at place n / 2.
const double glAbscissae[8][5] = {
    {-0.774596669241483377036, 0.0, 0.0, 0.0, 0.0},
    {-0.861136311594052575224, -0.339981043584856264803, 0.0, 0.0, 0.0},
    {-0.906179845938663992798, -0.538469310105683091036, 0.0, 0.0, 0.0},
    {-0.932469514203152027812, -0.661209386466264513661, -0.238619186083196908631, 0.0, 0.0},
    {-0.949107912342758524526, -0.741531185599394439864, -0.405845151377397166907, 0.0, 0.0},
    {-0.960289856497536231684, -0.796666477413626739592, -0.525532409916328985818, -0.183434642495649804939, 0.0},
    {-0.968160239507626089836, -0.836031107326635794299, -0.613371432700590397309, -0.324253423403808929039, 0.0},
    {-0.973906528517171720078, -0.865063366688984510732, -0.679409568299024406234, -0.433395394129247190799,
     -0.148874338981631210885},
};
// Each weight belongs to the root at the same index and to its mirror, and for odd n the centre
// weight sits at n/2. For example, n = 3 gives ±0.7746 with weight 5/9 and centre weight 8/9.
const double glWeights[8][5] = {
    {0.555555555555555555556, 0.888888888888888888889, 0.0, 0.0, 0.0},
    {0.347854845137453857373, 0.652145154862546142627, 0.0, 0.0, 0.0},
    {0.236926885056189087514, 0.478628670499366468041, 0.568888888888888888889, 0.0, 0.0},
    {0.17132449237917034504, 0.36076157304813860757, 0.46791393457269104739, 0.0, 0.0},
    {0.129484966168869693271, 0.279705391489276667901, 0.38183005050511894495, 0.417959183673469387755, 0.0},
    {0.101228536290376259153, 0.222381034453374470544, 0.313706645877887287338, 0.362683783378361982965, 0.0},
    {0.0812743883615744119719, 0.180648160694857404058, 0.260610696402935462319, 0.312347077040002840069,
     0.330239355001259763165},
    {0.0666713443086881375936, 0.149451349150580593146, 0.219086362515982043996, 0.269266719309996355091,
     0.295524224714752870174},
};

// Keeps n - 3 within rows 0..7, so a request outside the range uses the 3- or 10-point rule.
int clampPointCount(int n) { return n < 3 ? 3 : (n > 10 ? 10 : n); }

double lengthOf(const Vector &v) {
    const double s = squaredNorm(v);
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

}  // namespace

const double *gaussLegendreAbscissae(int n) { return glAbscissae[clampPointCount(n) - 3]; }
const double *gaussLegendreWeights(int n) { return glWeights[clampPointCount(n) - 3]; }

CParametricGeometry::CParametricGeometry()
    : CGeoObject(),
      linkA_(nullptr),
      linkB_(nullptr),
      closedKnown(false),
      closedValue(false),
      modelDimension(3),
      parametricKind(0),
      reversedU(false),
      reversedV(false) {}

CParametricGeometry::~CParametricGeometry() {}

// Copies identity, display attributes, cached closedness and box; the geometry itself is not
// copied.
void CParametricGeometry::copyHeaderFrom(const CParametricGeometry &other) {
    identifier = other.identifier;
    name = other.name;
    layer = other.layer;
    linkA_ = other.linkA_;
    linkB_ = other.linkB_;
    closedKnown = other.closedKnown;
    closedValue = other.closedValue;
    backColour = other.backColour;
    colour = other.colour;
    modelDimension = other.modelDimension;
    parametricKind = other.parametricKind;
    reversedU = other.reversedU;
    reversedV = other.reversedV;
    box = other.box;
}

// The base class knows no interior breakpoints, so it adds only the domain ends, and only when
// asked.
bool CParametricGeometry::addBreakpointsU(ZQ::List<double> &list, bool withEnds) {
    if (withEnds) {
        const Interval range = *domain(0);
        list.append(range.lo);
        list.append(range.hi);
    }
    return true;
}

bool CParametricGeometry::addBreakpointsV(ZQ::List<double> &list, bool withEnds) {
    if (withEnds) {
        const Interval range = *domain(1);
        list.append(range.lo);
        list.append(range.hi);
    }
    return true;
}

double CParametricGeometry::startU() { return domain(0)->lo; }
double CParametricGeometry::startV() { return domain(1)->lo; }
double CParametricGeometry::endU() { return domain(0)->hi; }
double CParametricGeometry::endV() { return domain(1)->hi; }

void CParametricGeometry::boundingBox(Vector &lower, Vector &upper, bool) {
    const int d = dimension();
    lower.resize(d);
    upper.resize(d);

    Vector U;
    grevilleU(U);
    if (U.n <= 2) U = Vector(Vector(U), 5);
    Vector V;
    if (isSurface()) {
        grevilleV(V);
        if (V.n <= 2) V = Vector(Vector(V), 5);
    } else {
        V = Vector(1);
    }

    // The first sampled point seeds both corners; every later point only widens them.
    bool first = true;
    for (int a = 0; a < U.n; ++a) {
        for (int b = 0; b < V.n; ++b) {
            const Vector p = pointAt(U[a], V[b]);
            for (int k = 0; k < d; ++k) {
                if (first) {
                    lower[k] = upper[k] = p[k];
                } else {
                    if (p[k] < lower[k]) lower[k] = p[k];
                    if (p[k] > upper[k]) upper[k] = p[k];
                }
            }
            first = false;
        }
    }
    // The float box keeps three coordinates, with 0 beyond the dimension.
    for (int k = 0; k < 3; ++k) {
        box.minCorner[k] = k < d ? float(lower[k]) : 0.0f;
        box.maxCorner[k] = k < d ? float(upper[k]) : 0.0f;
    }

    // Curves get 20 extra samples per Greville span, and these widen only the float box, not lower
    // and upper.
    if (!isCurve()) return;
    for (int i = 1; i < U.n; ++i) {
        for (int j = 0; j < 20; ++j) {
            const double f = j / 20.0;
            const Vector p = pointAt(f * U[i] + (1.0 - f) * U[i - 1], 0.0);
            for (int k = 0; k < 3 && k < p.n; ++k) {
                const float c = float(p[k]);
                if (c < box.minCorner[k]) box.minCorner[k] = c;
                if (c > box.maxCorner[k]) box.maxCorner[k] = c;
            }
        }
    }
}

void CParametricGeometry::grevilleU(Vector &out) {
    const Interval range = *domain(0);
    out.resize(2);
    out[0] = range.lo;
    out[1] = range.hi;
}

void CParametricGeometry::grevilleV(Vector &out) {
    if (isSurface()) {
        const Interval range = *domain(1);
        out.resize(2);
        out[0] = range.lo;
        out[1] = range.hi;
    } else {
        out.resize(1);
        out[0] = 0.0;
    }
}

// Sums a 5-point Gauss rule over each Greville span; with the base grevilleU that is a single span
// over the whole domain.
double CParametricGeometry::length() {
    Vector U;
    grevilleU(U);
    double sum = 0.0;
    for (int i = 1; i < U.n; ++i) sum += arcLength(this, U[i - 1], U[i], 5);
    return sum;
}

Vector CParametricGeometry::pointAt(double u, double v) { return Vector(derivatives(0, u, v)[0][0]); }

Vector CParametricGeometry::tangentAt(double t) { return derivativeU(t, 0.0); }

Vector CParametricGeometry::derivativeU(double u, double v) { return Vector(derivatives(1, u, v)[1][0]); }

Vector CParametricGeometry::derivativeV(double u, double v) { return Vector(derivatives(1, u, v)[0][1]); }

bool CParametricGeometry::hasNormal() { return isSurface(); }

// Surfaces return a fixed +z; a curve with a normal gets normal × tangent, and any other curve
// gets perpendicularTo(T, 0).
Vector CParametricGeometry::sideVector(double t, bool) {
    if (isSurface()) return Vector(0.0, 0.0, 1.0);
    const Vector T = normalizedVector(tangentAt(t));
    if (hasNormal()) return normalizedVector(crossProduct(normalAt(t, 0.0), T));
    return perpendicularTo(T, 0.0);
}

Vector CParametricGeometry::normalAt(double u, double v) {
    const Vector su = derivativeU(u, v);
    const Vector sv = derivativeV(u, v);
    return normalizedVector(crossProduct(su, sv));
}

Vector CParametricGeometry::unitNormalAt(double u, double v) { return normalAt(u, v); }

bool CParametricGeometry::principalCurvatures(double u, double v, double &k1, double &k2, Vector &normal) {
    if (!isSurface()) return false;
    Vector **t = derivatives(2, u, v);
    const Vector &su = t[1][0], &sv = t[0][1], &suu = t[2][0], &suv = t[1][1], &svv = t[0][2];

    normal.resize(3);
    const Vector c = crossProduct(su, sv);
    for (int k = 0; k < 3; ++k) normal[k] = c[k];
    normal.normalize();

    // E, F, G and e, f, g are the first and second fundamental forms. The principal curvatures
    // solve I·k² + W·k + (f² − eg) = 0, with I = F² − EG.
    const double E = dotProduct(su, su), F = dotProduct(su, sv), G = dotProduct(sv, sv);
    const double e = dotProduct(normal, suu), f = dotProduct(normal, suv), g = dotProduct(normal, svv);
    const double W = e * G - 2.0 * f * F + g * E;
    const double I = F * F - G * E;
    // At an umbilic the radicand vanishes; rounding must not make it negative.
    const double radicand = W * W - 4.0 * I * (f * f - e * g);
    const double Y = std::sqrt(radicand > 0.0 ? radicand : 0.0);
    const double Z = 2.0 * I;
    // For example, with su = (1,0,0), sv = (0,1,0), suu = (0,0,1) and all others 0: E = G = 1 and
    // e = 1, so W = 1, I = -1 and Y = 1, giving k1 = 0 and k2 = 1. Z vanishes when su and sv are
    // parallel, and the method then reports zeros and false.
    if (std::fabs(Z) > 1e-16) {
        k1 = (Y - W) / Z;
        k2 = (-W - Y) / Z;
        return true;
    }
    k1 = k2 = 0.0;
    return false;
}

Vector CParametricGeometry::startPoint() { return pointAt(startU(), 0.0); }
Vector CParametricGeometry::startTangent() { return tangentAt(startU()); }
Vector CParametricGeometry::endPoint() { return pointAt(endU(), 0.0); }
Vector CParametricGeometry::endTangent() { return tangentAt(endU()); }

bool CParametricGeometry::isClosed() {
    if (!isCurve()) return false;
    // Computed once: closed when the end gap is under 0.5% of the length, e.g. a gap below 1 for
    // length 200. Changing the geometry does not clear the cache.
    if (!closedKnown) {
        const double L = length();
        const double d = lengthOf(vectorDifference(endPoint(), startPoint()));
        closedValue = d < 0.005 * L;
        closedKnown = true;
    }
    return closedValue;
}

void CParametricGeometry::setBackColour(double r, double g, double b) { backColour = Vector(r, g, b); }

void CParametricGeometry::setColour(double r, double g, double b) { colour = Vector(r, g, b); }

Vector &CParametricGeometry::pointAtInto(Vector &result, double u, double v) {
    result = pointAt(u, v);
    return result;
}

// Does nothing when table is already set, so callers pass null to get a new (maxOrder+1)² table of
// zeroed vectors.
void CParametricGeometry::allocateDerivativeTable(Vector **&table, int maxOrder) {
    if (table) return;
    const int rows = maxOrder + 1;
    table = new Vector *[rows];
    for (int k = 0; k < rows; ++k) {
        table[k] = new Vector[rows];
        for (int l = 0; l < rows; ++l) {
            table[k][l].resize(dimension());
            table[k][l].fill(0.0);
        }
    }
}

bool CParametricGeometry::isClosedU() {
    Vector samples;
    if (isSurface()) {
        Vector g;
        grevilleV(g);
        samples = Vector(g, 2);
    } else {
        samples = Vector(1);
    }
    const Interval range = *domain(0);
    for (int k = 0; k < samples.n; ++k) {
        const Vector pe = pointAt(range.hi, samples[k]);
        const Vector ps = pointAt(range.lo, samples[k]);
        // The negated comparison makes a NaN distance count as open.
        if (!(lengthOf(vectorDifference(ps, pe)) < 1e-4)) return false;
    }
    return true;
}

bool CParametricGeometry::isClosedV() {
    Vector g;
    grevilleU(g);
    const Vector samples(g, 2);
    const Interval range = *domain(1);
    for (int k = 0; k < samples.n; ++k) {
        const Vector pe = pointAt(samples[k], range.hi);
        const Vector ps = pointAt(samples[k], range.lo);
        if (!(lengthOf(vectorDifference(ps, pe)) < 1e-4)) return false;
    }
    return true;
}

// rows must equal the row count used when allocating (maxOrder + 1); resetting to null lets a
// later allocation create a fresh table.
void freeDerivativeTable(Vector **&table, int rows) {
    if (!table) return;
    for (int k = 0; k < rows; ++k) delete[] table[k];
    delete[] table;
    table = nullptr;
}

double arcLength(CParametricGeometry *geometry, double a, double b, int n) {
    n = clampPointCount(n);
    const double *x = gaussLegendreAbscissae(n);
    const double *w = gaussLegendreWeights(n);
    const int m = n / 2;
    double sum = 0.0;
    for (int g = 0; g < m; ++g) {
        // Maps x in [-1,1] to [a,b]; each pass covers one half of the symmetric roots, and the
        // final factor (b − a)/2 scales the sum. For example, n = 3 on [0,2] samples t = 1 ∓
        // 0.7746 with weight 5/9 and t = 1 with weight 8/9.
        const double t = ((a + b) + (b - a) * x[g]) / 2.0;
        sum += w[g] * lengthOf(geometry->derivatives(1, t, 0.0)[1][0]);
    }
    for (int g = 0; g < m; ++g) {
        const double t = ((a + b) - (b - a) * x[g]) / 2.0;
        sum += w[g] * lengthOf(geometry->derivatives(1, t, 0.0)[1][0]);
    }
    if (n % 2 == 1) sum += w[m] * lengthOf(geometry->derivatives(1, (a + b) / 2.0, 0.0)[1][0]);
    return (b - a) * sum / 2.0;
}

void curveBoundingBox(CParametricGeometry *curve, Vector &lower, Vector &upper) {
    ZQ::List<double> parameters;
    // When faceting yields three parameters or fewer, they are subdivided so that the box still
    // sees interior points.
    if (curve->facetCurve(parameters, 1.0, false, 2000, false, false, -1) <= 3) subdivideParameters(parameters, 5);
    // The ±1e10 seeds let the first point set each coordinate; coordinates beyond p.n keep their
    // seeds.
    lower = Vector(1e10, 1e10, 1e10);
    upper = Vector(-1e10, -1e10, -1e10);
    for (int i = 0; i < parameters.count; ++i) {
        const Vector &p = curve->derivatives(1, parameters[i], 0.0)[0][0];
        for (int k = 0; k < 3 && k < p.n; ++k) {
            if (p[k] < lower[k]) lower[k] = p[k];
            if (p[k] > upper[k]) upper[k] = p[k];
        }
    }
}

void writeBoxEdges(const Vector &lower, const Vector &upper) {
    std::ofstream out;
    if (!Platform::openDebugStream(out, "c:/tmp/boxes.out")) return;
    const knots line(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // Writes six degree-1 segments, one per axis from each of the two corners, as text to the
    // debug file; nothing is written when it cannot be opened.
    for (int corner = 0; corner < 2; ++corner) {
        const Vector &from = corner == 0 ? lower : upper;
        const Vector &to = corner == 0 ? upper : lower;
        for (int axis = 0; axis < 3; ++axis) {
            NurbsSurf edge(&line, nullptr);
            Vector p(from[0], from[1], from[2]);
            edge.setControlPoint(0, 0, p);
            p[axis] = to[axis];
            edge.setControlPoint(1, 0, p);
            edge.writeText(out);
            out << std::endl;
        }
    }
}
