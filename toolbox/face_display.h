#pragma once
// Helpers of the face drawing and sampling: a straight line in the (u, v) domain of a surface,
// evaluated as a curve on that surface.

#include <memory>

class CCONS;
class CParametricGeometry;
class NurbsSurf;

// A degree-1 curve on [0, 1] in (u, v), moved by set(), and the curve on the surface over it.
class CUvLineOnSurface {
public:
    explicit CUvLineOnSurface(CParametricGeometry *surface);
    ~CUvLineOnSurface();
    // The line from (u0, v0) to (u1, v1); answers the curve on the surface.
    CCONS &set(double u0, double v0, double u1, double v1);
    NurbsSurf &line() { return *line_; }

private:
    CUvLineOnSurface(const CUvLineOnSurface &) = delete;
    CUvLineOnSurface &operator=(const CUvLineOnSurface &) = delete;
    CParametricGeometry *surface_;
    std::unique_ptr<NurbsSurf> line_;
    std::unique_ptr<CCONS> curve_;
};
