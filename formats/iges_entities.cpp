// IGES entities: parsing the parameter text of each supported type and converting curves and
// surfaces to NURBS.
#include "formats/iges_entities.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "formats/iges_reader.h"
#include "nurbs/constraint_equations.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/face_transformation.h"

namespace IGES_VANTREL {

CIges100::CIges100()
    : ZT(0.0), X1(0.0), Y1(0.0), X2(0.0), Y2(0.0), X3(0.0), Y3(0.0), radius(0.0), startAngle(0.0), endAngle(0.0),
      arc(nullptr)
{
}

CIges100::~CIges100() { delete arc; }

CIges110::CIges110() : X1(0.0), Y1(0.0), Z1(0.0), X2(0.0), Y2(0.0), Z2(0.0), length(0.0), line(nullptr) {}

CIges110::~CIges110() { delete line; }

bool dropFullMultiplicityKnots(Vector &knotValues, int &K, int M, ZQ::List<int> &dropped)
{
    dropped.count = 0;
    const int last = K + M + 1;
    int i = 2;
    while (i < last) {
        int run = 1;
        while (i < last && std::fabs(knotValues[i] - knotValues[i - 1]) < 5e-9) {
            ++run;
            ++i;
        }
        if (run == M + 1)
            dropped.append(i - M - 1);
        ++i;
    }
    if (dropped.count == 0)
        return false;
    Vector kept(knotValues.n - dropped.count);
    int k = 0;
    for (int j = 0; j < knotValues.n; ++j)
        if (!dropped.contains(j))
            kept[k++] = knotValues[j];
    knotValues = kept;
    K -= dropped.count;
    return true;
}

namespace {

// The counter-clockwise arc about +z in the plane z = z0 around (x0, y0) from the point `from`
// to the point `to` (x and y; the same point for a whole turn), whose start lies at the angle a,
// for the sweep (up to a whole turn), as a rational quadratic of one span per quarter turn or
// less: double interior knots, the joints of the spans on the circle of the radius, the corner
// points at radius / cos(d / 2) with the weight cos(d / 2).  The ends are the two points as
// given, so that the arc meets its neighbours where the file has them.
NurbsSurf *arcOfSweep(double x0, double y0, double z0, double radius, double a, double sweep, const double from[2],
                      const double to[2])
{
    const int segments = std::max(1, static_cast<int>(std::ceil(sweep / (0.5 * M_PI) - 1e-12)));
    const double d = sweep / segments;
    const double w = std::cos(0.5 * d);
    Vector values(2 * segments + 4);
    int k = 0;
    values[k++] = 0.0;
    for (int s = 0; s <= segments; ++s) {
        const double t = static_cast<double>(s) / segments;
        values[k++] = t;
        values[k++] = t;
    }
    values[k++] = 1.0;
    knots kv(values, 2 * segments, 2);
    NurbsSurf *arc = new NurbsSurf(&kv, nullptr);
    for (int s = 0; s <= 2 * segments; ++s) {
        const double angle = a + 0.5 * d * s;
        const double r = s % 2 == 0 ? radius : radius / w;
        Vector p(x0 + r * std::cos(angle), y0 + r * std::sin(angle), z0);
        if (s == 0 || s == 2 * segments) {
            const double *end = s == 0 ? from : to;
            p = Vector(end[0], end[1], z0);
        }
        arc->setControlPointWeighted(s, 0, p, s % 2 == 0 ? 1.0 : w);
    }
    return arc;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void IGESistream::parseParameters(CParameterEntry *entry, int entityType, const C3DTransformation &T)
{
    switch (entityType) {
    case 100: parseCircularArc(static_cast<CIges100 *>(entry), T); break;
    case 102: parseCompositeCurve(static_cast<CIges102 *>(entry)); break;
    case 106: parseCopiousData(static_cast<CIges106 *>(entry)); break;
    case 110: parseLine(static_cast<CIges110 *>(entry), T); break;
    case 116: parsePoint(static_cast<CIges116 *>(entry)); break;
    case 122: parseTabulatedCylinder(); break;
    case 124: parseTransformation(static_cast<CIges124 *>(entry)); break;
    case 126: parseNurbsCurve(static_cast<CIgesNurbs *>(entry), T); break;
    case 128: parseNurbsSurface(static_cast<CIgesNurbs *>(entry), T); break;
    case 142: parseCurveOnSurface(static_cast<CIges142 *>(entry)); break;
    case 144: parseTrimmedSurface(static_cast<CIges144 *>(entry)); break;
    // These keep their entries; their text is passed over.
    case 104:
    case 212:
    case 314:
    case 406:
    case 410: break;
    default:
        std::cout << "skipping entity=";
        printEntityType(std::cout, entityType) << std::endl;
        break;
    }
}

void IGESistream::parseNurbsCurve(CIgesNurbs *entry, const C3DTransformation &T)
{
    const char *what = "NURBS curve";
    char comment[64];
    std::snprintf(comment, sizeof(comment), "# Iges Curve Entity=%1i", backPointer);
    int K = readInt(true);
    const int M = readInt(true);
    const int PROP1 = readInt(true);
    readInt(true);
    readInt(true);
    readInt(true);
    const int K0 = K;
    if (!countsUsable({K, M}, what) || !countFits((long long)K + M + 2 + 4 * ((long long)K + 1) + 2, what))
        return;
    // Every value is read before anything is built from it.
    Vector knotValues(K + M + 2);
    if (!readFiniteReals(knotValues, what))
        return;
    Vector weights(K0 + 1);
    Vector coordinates(3 * (K0 + 1));
    Vector range(2);
    if (!readFiniteReals(weights, what) || !readFiniteReals(coordinates, what) || !readFiniteReals(range, what))
        return;
    if (PROP1 == 1) {
        // The plane normal of a planar curve is not used; its fields may be empty.
        readReal();
        readReal();
        readReal();
    }
    if (!weightsPositive(weights, what))
        return;
    ZQ::List<int> dropped;
    dropFullMultiplicityKnots(knotValues, K, M, dropped);
    knots *u = new knots(knotValues, K, M);
    if (!u->isHealthy) {
        delete u;
        return;
    }
    NurbsSurf *curve = new NurbsSurf(u, nullptr);
    int kept = 0;
    for (int i = 0; i <= K0; ++i)
        if (!dropped.contains(i))
            curve->setControlPointWeighted(kept++, 0,
                                           Vector(coordinates[3 * i], coordinates[3 * i + 1], coordinates[3 * i + 2]),
                                           weights[i]);
    curve->setDomain(0, Interval(range[0], range[1]));
    curve->setDomain(1, Interval(0.0, 0.0));
    curve->commentLines.push_back(comment);
    transformSurface(curve, T);
    delete u;
    if (!keepFinite(curve, what))
        return;
    entry->setGeometry(curve);
    if (!isCurveInXYPlane(curve) && debugCurves.is_open())
        debugCurves << comment << " " << static_cast<const void *>(curve) << "\n";
}

void IGESistream::parseNurbsSurface(CIgesNurbs *entry, const C3DTransformation &T)
{
    const char *what = "NURBS surface";
    char comment[64];
    std::snprintf(comment, sizeof(comment), "# Iges Surface Entity=%1i", backPointer);
    int K1 = readInt(true);
    int K2 = readInt(true);
    const int M1 = readInt(true);
    const int M2 = readInt(true);
    for (int k = 0; k < 5; ++k)
        readInt(true);
    const int K10 = K1;
    const int K20 = K2;
    // Each count fits the file on its own first; their product is then taken in 64 bits, held
    // below a quarter of the range (far beyond any file) so that the sum cannot wrap.
    if (!countsUsable({K1, K2, M1, M2}, what))
        return;
    const long long columns = (long long)K1 + 1;
    const long long rows = (long long)K2 + 1;
    const long long pointCount = columns > LLONG_MAX / 16 / rows ? LLONG_MAX / 16 : columns * rows;
    if (!countFits((long long)K1 + M1 + 2 + (long long)K2 + M2 + 2 + 4 * pointCount + 4, what))
        return;
    const int points = (K10 + 1) * (K20 + 1);
    Vector uValues(K1 + M1 + 2);
    Vector vValues(K2 + M2 + 2);
    Vector weights(points);
    Vector coordinates(3 * points);
    Vector range(4);
    if (!readFiniteReals(uValues, what) || !readFiniteReals(vValues, what) || !readFiniteReals(weights, what) ||
        !readFiniteReals(coordinates, what) || !readFiniteReals(range, what) || !weightsPositive(weights, what))
        return;
    ZQ::List<int> droppedU;
    dropFullMultiplicityKnots(uValues, K1, M1, droppedU);
    ZQ::List<int> droppedV;
    dropFullMultiplicityKnots(vValues, K2, M2, droppedV);
    knots *u = new knots(uValues, K1, M1);
    if (!u->isHealthy) {
        std::cout << "Deficient u-knotVector nu=" << K1 << " p=" << M1 << std::endl;
        vectorOutputPrecision = 16;
        std::cout << uValues << std::endl;
        delete u;
        u = nullptr;
    }
    knots *v = new knots(vValues, K2, M2);
    if (!v->isHealthy) {
        std::cout << "Deficient v-knotVector nv=" << K2 << " q=" << M2 << std::endl;
        vectorOutputPrecision = 16;
        std::cout << vValues << std::endl;
        delete v;
        v = nullptr;
    }
    const double U0 = range[0];
    const double U1 = range[1];
    const double V0 = range[2];
    const double V1 = range[3];
    if (!u || !v) {
        std::cout << "u0=" << U0 << " v0=" << V0 << "u1=" << U1 << " v1=" << V1 << std::endl;
        delete u;
        delete v;
        return;
    }
    NurbsSurf *surface = new NurbsSurf(u, v);
    int ip = 0;
    int jp = 0;
    for (int j = 0; j <= K20; ++j)
        for (int i = 0; i <= K10; ++i) {
            if (droppedU.contains(i) || droppedV.contains(j))
                continue;
            const int k = i + j * (K10 + 1);
            surface->setControlPointWeighted(
                ip, jp, Vector(coordinates[3 * k], coordinates[3 * k + 1], coordinates[3 * k + 2]), weights[k]);
            if (++ip > K1) {
                ip = 0;
                ++jp;
            }
        }
    delete u;
    delete v;
    surface->commentLines.push_back(comment);
    surface->setDomain(0, Interval(U0, U1));
    surface->setDomain(1, Interval(V0, V1));
    transformSurface(surface, T);
    if (!keepFinite(surface, what))
        return;
    if (debugSurfaces.is_open())
        debugSurfaces << comment << " " << static_cast<const void *>(surface) << "\n";
    entry->setGeometry(surface);
}

bool IGESistream::readFiniteReals(Vector &values, const char *what)
{
    for (int i = 0; i < values.n; ++i)
        if (!readFiniteReal(values[i], what))
            return false;
    return true;
}

bool IGESistream::weightsPositive(const Vector &weights, const char *what)
{
    for (int i = 0; i < weights.n; ++i) {
        if (!(weights[i] > 0.0)) {
            std::cout << what << " entity " << entityNumber << ": weight " << weights[i] << " is not positive"
                      << std::endl;
            return false;
        }
    }
    return true;
}

bool IGESistream::keepFinite(NurbsSurf *geometry, const char *what)
{
    for (int j = 0; j < geometry->nvCtrlPts(); ++j)
        for (int i = 0; i < geometry->nuCtrlPts(); ++i) {
            const Vector h = geometry->homogeneousControlPoint(i, j);
            for (int k = 0; k < h.n; ++k) {
                if (!std::isfinite(h[k])) {
                    std::cout << what << " entity " << entityNumber << ": control points beyond the doubles"
                              << std::endl;
                    delete geometry;
                    return false;
                }
            }
        }
    return true;
}

void IGESistream::parseCircularArc(CIges100 *entry, const C3DTransformation &T)
{
    const char *what = "circular arc";
    for (double *value : {&entry->ZT, &entry->X1, &entry->Y1, &entry->X2, &entry->Y2, &entry->X3, &entry->Y3})
        if (!readFiniteReal(*value, what))
            return;
    const double r1 = std::hypot(entry->X2 - entry->X1, entry->Y2 - entry->Y1);
    const double r2 = std::hypot(entry->X3 - entry->X1, entry->Y3 - entry->Y1);
    // What the file's numbers fix: each point to the rounding of its largest coordinate, and the
    // circle to a part in 1e9 of its radius.  Two radii, or the two ends, closer than that are
    // the same.
    double largest = 0.0;
    for (double value : {entry->X1, entry->Y1, entry->X2, entry->Y2, entry->X3, entry->Y3})
        largest = std::max(largest, std::fabs(value));
    const double rounding = 8.0 * DBL_EPSILON * largest + 1e-9 * std::max(r1, r2);
    // An end on the centre gives the circle neither its radius nor its angle there, and ends at
    // different distances from the centre give no one circle: any arc would lie far from one of
    // the file's points.
    if (std::min(r1, r2) <= rounding) {
        std::cout << what << " entity " << entityNumber << ": its " << (r1 <= r2 ? "start" : "end")
                  << " lies on its centre" << std::endl;
        return;
    }
    // Radii that differ by no more than the file's own resolution are one radius to its writer
    // (a file written with few digits): the arc runs between them, off neither by more than that.
    if (std::fabs(r2 - r1) > std::max(rounding, resolution)) {
        std::cout << what << " entity " << entityNumber
                  << ": its start and end lie at different distances from its centre" << std::endl;
        return;
    }
    entry->radius = 0.5 * r2 + 0.5 * r1;
    // The angle in [0, 2 pi) of a point about the centre, from both of its coordinates.
    auto angleOf = [entry](double x, double y) {
        const double a = std::atan2(y - entry->Y1, x - entry->X1);
        return a < 0.0 ? a + 2.0 * M_PI : a;
    };
    const double a1 = angleOf(entry->X2, entry->Y2);
    double a2 = angleOf(entry->X3, entry->Y3);
    if (a2 < a1)
        a2 += 2.0 * M_PI;
    entry->startAngle = a1;
    entry->endAngle = a2;
    // An end on the start (within the rounding, on either side of it) closes the circle.
    const double from[2] = {entry->X2, entry->Y2};
    const double to[2] = {entry->X3, entry->Y3};
    const bool whole = std::hypot(entry->X3 - entry->X2, entry->Y3 - entry->Y2) <= rounding || a2 == a1;
    NurbsSurf *arc = arcOfSweep(entry->X1, entry->Y1, entry->ZT, entry->radius, a1, whole ? 2.0 * M_PI : a2 - a1,
                                from, whole ? from : to);
    transformSurface(arc, T);
    if (!keepFinite(arc, what))
        return;
    if (debugCurves.is_open())
        debugCurves << "arc " << static_cast<const void *>(arc) << "\n";
    delete entry->arc;
    entry->arc = arc;
}

void IGESistream::parseCompositeCurve(CIges102 *entry)
{
    const int N = readInt(true);
    if (!countsUsable({N}, "composite curve"))
        return;
    for (int k = 0; k < N; ++k) {
        CBasisIges *member = findDirectoryEntry(readInt(true));
        if (member)
            entry->memberList.append(member);
    }
}

int CIges106::tupleSize() const
{
    const int form = directory ? directory->form : 0;
    return form == 1 ? 2 : form == 2 ? 3 : form == 3 ? 6 : 0;
}

void IGESistream::parseCopiousData(CIges106 *entry)
{
    entry->IP = readInt(true);
    entry->N = readInt(true);
    const int tuple = entry->tupleSize();
    if (tuple == 0)
        return;
    if (!countsUsable({entry->N}, "copious data") || !countFits((long long)entry->N * tuple, "copious data"))
        return;
    const char *what = "copious data";
    if (entry->IP == 1 && !readFiniteReal(entry->ZT, what))
        return;
    entry->values.reserve(entry->N * tuple, false);
    for (int k = 0; k < entry->N * tuple; ++k) {
        double value = 0.0;
        if (!readFiniteReal(value, what)) {
            entry->values.clear();  // no part of the tuples is kept
            return;
        }
        entry->values.append(value);
    }
}

void IGESistream::parseLine(CIges110 *entry, const C3DTransformation &T)
{
    const char *what = "line";
    for (double *value : {&entry->X1, &entry->Y1, &entry->Z1, &entry->X2, &entry->Y2, &entry->Z2})
        if (!readFiniteReal(*value, what))
            return;
    const double dx = entry->X2 - entry->X1;
    const double dy = entry->Y2 - entry->Y1;
    const double dz = entry->Z2 - entry->Z1;
    const double squared = dx * dx + dy * dy + dz * dz;
    entry->length = std::sqrt(squared > 0.0 ? squared : 0.0);
    knots k(1, 1, 0.0, 1.0, 0, 0);
    NurbsSurf *line = new NurbsSurf(&k, nullptr);
    line->setControlPointWeighted(0, 0, Vector(entry->X1, entry->Y1, entry->Z1), 1.0);
    line->setControlPointWeighted(1, 0, Vector(entry->X2, entry->Y2, entry->Z2), 1.0);
    transformSurface(line, T);
    if (!keepFinite(line, what))
        return;
    if (debugCurves.is_open())
        debugCurves << "line " << static_cast<const void *>(line) << "\n";
    delete entry->line;
    entry->line = line;
}

void IGESistream::parseTransformation(CIges124 *entry)
{
    const char *what = "transformation";
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            if (!readFiniteReal(entry->transformation.matrix.at(i, j), what))
                return;
        if (!readFiniteReal(entry->transformation.translation[i], what))
            return;
    }
    entry->complete = true;
}

void IGESistream::parsePoint(CIges116 *entry)
{
    const char *what = "point";
    for (double *value : {&entry->X, &entry->Y, &entry->Z})
        if (!readFiniteReal(*value, what))
            return;
    entry->complete = true;
    if (debugPoints.is_open())
        debugPoints << entry->X << " " << entry->Y << " " << entry->Z << "\n";
}

void IGESistream::parseTabulatedCylinder()
{
    const CBasisIges *directrix = findDirectoryEntry(readInt(true));
    if (!directrix || !directrix->parameters)
        std::cout << "resolve error." << std::endl;
    readReal();
    readReal();
    readReal();
}

}  // namespace IGES_VANTREL
