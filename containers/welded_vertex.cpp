/*
 * Implements the welded mesh vertex's constructors and normal accumulation, the probe-based filing
 * of a position into the vertex hash, and the per-triangle edge vectors and interior angles.
 */
#include "containers/welded_vertex.h"

#include <cmath>
#include <iostream>

namespace Mesh {

CSTLVertex::CSTLVertex()
    : CBaseHashVertex<3>(),
      drawAbove(false),
      drawBelow(false),
      edges(nullptr),
      workNormal(),
      hasNormal(false),
      normal(),
      tag(0)
{
}

// This is the only constructor that sets hasNormal; the default one leaves it false until
// addNormal.
CSTLVertex::CSTLVertex(const CVertex<float, 3> &position, const CVector<float, 3> &n)
    : CBaseHashVertex<3>(position),
      drawAbove(false),
      drawBelow(false),
      edges(nullptr),
      workNormal(),
      hasNormal(true),
      normal(n),
      tag(0)
{
}

CSTLVertex::CSTLVertex(const CSTLVertex &other)
    : CBaseHashVertex<3>(other),
      drawAbove(other.drawAbove),
      drawBelow(other.drawBelow),
      edges(other.edges),
      workNormal(other.workNormal),
      hasNormal(other.hasNormal),
      normal(other.normal),
      tag(other.tag)
{
}

void CSTLVertex::addNormal(const CVector<float, 3> &v)
{
    normal += v;
    hasNormal = true;
}

CSTLVertex *weldVertex(CSTLVertexHash &hash, CSTLVertex &probe, float x, float y, float z)
{
    // The probe is overwritten in place each call. The two false arguments file it without a box
    // update and without handing it over to the hash.
    probe[0] = x;
    probe[1] = y;
    probe[2] = z;
    return hash.insert(&probe, false, false);
}

namespace {

// The length of v, in float, raised to 2.2e-16 when not above it.
float flooredLength(const CVector<float, 3> &v)
{
    float length = std::sqrt(v.norm2());
    return length > 2.2e-16f ? length : 2.2e-16f;
}

// pi minus the angle between u and w (the interior angle between two consecutive edges).
float interiorAngle(const CVector<float, 3> &u, float lu, const CVector<float, 3> &w, float lw)
{
    float product = 0.0f;
    for (int i = 0; i < 3; ++i)
        product += u[i] * w[i];
    // Rounding can push the cosine slightly past 1 or -1, where acos gives NaN. For u = (1,0,0)
    // and w = (0,1,0) the cosine is 0, acos gives pi/2, and the interior angle is pi/2.
    double c = double(product) / (double(lu) * double(lw));
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    return float(3.141592653589793 - std::acos(c));
}

}  // namespace

void triangleAngles(const CVertex<float, 3> &p0, const CVertex<float, 3> &p1, const CVertex<float, 3> &p2,
                    CVector<float, 3> &e0, CVector<float, 3> &e1, CVector<float, 3> &e2, float &a1, float &a2,
                    float &a0)
{
    e0 = p1 - p0;
    e1 = p2 - p1;
    e2 = p0 - p2;
    const float l0 = flooredLength(e0), l1 = flooredLength(e1), l2 = flooredLength(e2);
    a1 = interiorAngle(e0, l0, e1, l1);
    a2 = interiorAngle(e1, l1, e2, l2);
    a0 = interiorAngle(e2, l2, e0, l0);
    // The sum is checked in double; only a message is written, and the angles are returned
    // unchanged.
    if (std::fabs(3.141592653589793 - (double(a1) + double(a2) + double(a0))) > 0.0001)
        std::cout << "angle sum violated !" << std::endl;
}

}  // namespace Mesh
