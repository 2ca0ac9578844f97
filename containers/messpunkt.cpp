/*
 * Builds and copies data points whose defaults mark them as not yet inverted, and fills index
 * subsets and point blocks over arrays they do not own. The point constructors delegate to the
 * default one, so every field they do not set keeps its default; copying carries every field over
 * one by one.
 */
#include "containers/messpunkt.h"

MessPunkt::MessPunkt()
    : AbsErr(0.0), weight(1.0), dist2(1e10), paramDirection{0.0, 0.0}, paramMode(1), group(0), spanU(-1),
      spanV(-1), side(0), boundaryCode(9) {}

MessPunkt::MessPunkt(const Vector &point, const Vector &parameter) : MessPunkt() {
    Point = point;
    uv = parameter;
}

MessPunkt::MessPunkt(const Vector &point, const Vector &parameter, const Vector &normal) : MessPunkt() {
    Point = point;
    uv = parameter;
    Normal = normal;
}

MessPunkt::MessPunkt(const MessPunkt &p)
    : Point(p.Point), uv(p.uv), Normal(p.Normal), SurfNormal(p.SurfNormal), auxVector(p.auxVector),
      Tangent(p.Tangent), ot(p.ot), AbsErr(p.AbsErr), weight(p.weight), dist2(p.dist2),
      paramDirection{p.paramDirection[0], p.paramDirection[1]}, paramMode(p.paramMode), group(p.group),
      spanU(p.spanU), spanV(p.spanV), side(p.side), boundaryCode(p.boundaryCode) {}

MessPunkt &MessPunkt::operator=(const MessPunkt &p) {
    if (this == &p)
        return *this;
    Point = p.Point;
    uv = p.uv;
    Normal = p.Normal;
    SurfNormal = p.SurfNormal;
    auxVector = p.auxVector;
    Tangent = p.Tangent;
    ot = p.ot;
    AbsErr = p.AbsErr;
    weight = p.weight;
    dist2 = p.dist2;
    paramDirection[0] = p.paramDirection[0];
    paramDirection[1] = p.paramDirection[1];
    paramMode = p.paramMode;
    group = p.group;
    spanU = p.spanU;
    spanV = p.spanV;
    side = p.side;
    boundaryCode = p.boundaryCode;
    return *this;
}

MessPunkt::~MessPunkt() {}

Vector3d MessPunkt::pointView() const { return Vector3d(Point.data); }

CMessPunktSubset::CMessPunktSubset(CMessPunktArray &array) : base(&array) {
    // The index buffer starts with room for at most 10 entries, whatever the size of the array.
    indices.reserve(array.count < 10 ? array.count : 10);
}

void CMessPunktSubset::selectAll() {
    const int n = base->count;
    indices.reserve(n);
    // Entries are written straight into the buffer after reserving n, then count is set once, so
    // an earlier selection is replaced.
    for (int i = 0; i < n; ++i)
        indices.items[i] = i;
    indices.count = n;
}

void CPointBlock::computeBoundingBox() {
    min.resize(3);
    max.resize(3);
    for (int c = 0; c < 3; ++c) {
        min[c] = 1e10;
        max[c] = -1e10;
    }
    for (int k = 0; k < indices.count; ++k) {
        const double *p = pointData(k);
        for (int c = 0; c < 3; ++c) {
            // A NaN coordinate passes this not-greater-or-equal test and is stored in min, but it
            // never passes the greater-than test for max.
            if (!(p[c] >= min[c]))
                min[c] = p[c];
            if (p[c] > max[c])
                max[c] = p[c];
        }
    }
}
