#pragma once
// A uv position on a surface, in single precision, used by the tangent-matching code to
// pair boundary positions and by the curve fit onto surfaces.  A default position is not
// yet set: both parameters are -FLT_MAX, below every finite parameter.

#include <cfloat>

namespace MatchG1 {

class CParPos {
public:
    float u;
    float v;

    CParPos() : u(-FLT_MAX), v(-FLT_MAX) {}
    CParPos(float u_, float v_) : u(u_), v(v_) {}
    CParPos(const CParPos &) = default;
    CParPos &operator=(const CParPos &) = default;
    virtual ~CParPos() {}
};

}  // namespace MatchG1
