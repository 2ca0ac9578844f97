// The seam drawn into the current OpenGL context: short strokes from the middle of the seam
// into its two patches, its sample pairs, and the line through the pairs' midpoints.

#include <GL/gl.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "net/coedge.h"
#include "containers/parameter_pair.h"
#include "nurbs/nurbs_surf.h"

namespace {

// The point a fraction f of the way from the middle of the seam on the side towards the
// middle of the part of the patch next to the seam (the domain along the side replaced by
// the seam's range).
Vector strokePoint(NurbsSurf *F, int position, const Interval &R, double f)
{
    const double mid = 0.5 * (R.lo + R.hi);
    double u = 0.5 * (F->startU() + F->endU());
    double v = 0.5 * (F->startV() + F->endV());
    if (position == uvSouth || position == uvNorth)
        u = mid;
    else if (position == uvWest || position == uvEast)
        v = mid;
    const Vector Q = F->pointAt(u, v);
    Vector **table = evaluateOnSide(static_cast<float>(mid), F, position, 1);
    Vector p(3);
    for (int k = 0; k < 3; ++k)
        p[k] = table[0][0][k] + f * (Q[k] - table[0][0][k]);
    return p;
}

void vertex(const Vector &p) { glVertex3d(p[0], p[1], p[2]); }

void vertex(const CVertex<float, 3> *p)
{
    if (p)
        glVertex3fv(p->coords);
}

}  // namespace

bool CCoEdge::draw()
{
    if (samples.size() == 0)
        computeSamples();
    NurbsSurf *left = getLeftSurface();
    NurbsSurf *right = getRightSurface();
    if (left && right)
        glColor3d(0.1, 0.2, 0.8);
    else
        glColor3d(0.0, 0.98039, 0.604);
    const bool sampled = samples.size() > 0;
    NurbsSurf *surface[2] = {left, right};
    const int position[2] = {leftPosition, rightPosition};
    const Interval range[2] = {leftRange, rightRange};
    for (int side = 0; side < 2; ++side) {
        if (!surface[side])
            continue;
        glBegin(GL_LINE_STRIP);
        if (sampled) {
            vertex(strokePoint(surface[side], position[side], range[side], 0.0));
            vertex(strokePoint(surface[side], position[side], range[side], 0.25));
        }
        glEnd();
    }
    return true;
}

void CCoEdge::renderPointPairs()
{
    const int n = computeSamples();
    glLineWidth(2.0f);
    std::cout << "render " << n << " point pairs." << std::endl;
    NurbsSurf *left = getLeftSurface();
    NurbsSurf *right = getRightSurface();
    const bool both = left && right;
    const int count = samples.size();
    if (both) {
        glBegin(GL_POINTS);
        for (int i = 0; i < count; ++i) {
            Vector l, r;
            if (getSamplePoints(i, l, r, 0))
                vertex(l);
        }
        glEnd();
        // A flat wedge from end to end whose tip shows which patch lies on that side.
        NurbsSurf *surface[2] = {left, right};
        const int position[2] = {leftPosition, rightPosition};
        const Interval range[2] = {leftRange, rightRange};
        for (int side = 0; side < 2; ++side) {
            glBegin(GL_LINE_STRIP);
            vertex(gridPoint1);
            if (count > 0)
                vertex(strokePoint(surface[side], position[side], range[side], 0.1));
            vertex(gridPoint2);
            glEnd();
        }
    }
    glLineWidth(1.0f);
    if (both) {
        glBegin(GL_LINES);
        for (int i = 0; i < count; ++i) {
            Vector l, r;
            if (getSamplePoints(i, l, r, 0)) {
                vertex(l);
                vertex(r);
            }
        }
        glEnd();
    }
}

bool CCoEdge::drawIndexedPairs(double threshold)
{
    if (!leftLoop && !rightLoop)
        return false;
    const CStatistics g0 = getPositionalStatistics();
    std::vector<parameter_pair> pairs;
    for (int i = 0; i < samples.size(); ++i)
        pairs.push_back(*samples.at(i));
    std::sort(pairs.begin(), pairs.end(), parameterPairLess);
    if (pairs.size() < 2)
        return false;
    glBegin(GL_LINE_STRIP);
    if (g0.max > threshold) {
        for (size_t i = 0; i < pairs.size(); i += 3) {
            Vector l, r;
            if (!leftPointAt(pairs[i].first, l, 0) || !rightPointAt(pairs[i].second, r, 0))
                continue;
            Vector m(3);
            for (int k = 0; k < 3; ++k)
                m[k] = 0.5 * (l[k] + r[k]);
            vertex(m);
        }
    }
    glEnd();
    return true;
}
