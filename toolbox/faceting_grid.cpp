/*
 * Builds the parameter grid lines used to facet a NURBS surface, and traces the outline of a set
 * of flagged grid nodes. refineGridByCurvature and refineGridByLength overwrite U and V with lines
 * whose parameter steps turn a model-space size into a step by dividing by the derivative length,
 * averaged over the other direction's knot values. traceInsideContour walks the border of the
 * flagged nodes (flags indexed i + j * nu, nonzero meaning flagged) through isContourNode and
 * nextContourNode and writes each visited node as (U[i], V[j], 0). The grid builders and the
 * contour walk share no state, but the walk reads U and V at the flag indices, so they must hold
 * at least nu and nv values.
 */
#include "toolbox/faceting_grid.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "nurbs/knots.h"
#include "nurbs/nurbs_edit.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/vertex_list.h"

namespace {

// Breakpoints of a knot vector; a null knots pointer gives an empty list, which the refine
// functions check before building lines.
std::vector<double> knotValues(const knots *k)
{
    std::vector<double> out;
    if (!k) return out;
    Vector b;
    k->breakpoints(b, 0);
    out.assign(b.data, b.data + b.n);
    return out;
}

Vector toVector(const std::deque<double> &values)
{
    Vector v(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) v[static_cast<int>(i)] = values[i];
    return v;
}

// |dS/du| (dir 0) or |dS/dv| (dir 1) of the surface at (u, v).
double firstDerivativeLength(NurbsSurf &surface, int dir, double u, double v)
{
    Vector **table = surface.derivatives(1, u, v);
    const Vector &d = dir == 0 ? table[1][0] : table[0][1];
    double sum = 0.0;
    for (int c = 0; c < d.n; ++c) sum += d[c] * d[c];
    return std::sqrt(std::max(sum, 0.0));
}

// The grid lines of one direction for refineGridByCurvature.  others: the knot values of the
// other direction, isoCurves: the iso-curves there (running in this direction).
std::deque<double> curvatureLines(NurbsSurf &surface, int dir, double tol, const std::vector<double> &own,
                                  const std::vector<double> &others, const std::vector<NurbsSurf *> &isoCurves)
{
    const double start = dir == 0 ? surface.startU() : surface.startV();
    const double end = dir == 0 ? surface.endU() : surface.endV();
    // The step at t averages sqrt(2·tol/c + tol²) divided by |dS/dt| over the other direction's
    // knot values. Curvature is floored at 2.2e-16, so a straight iso-curve gives a very large but
    // finite chord.
    auto step = [&](double t) {
        double sum = 0.0;
        for (std::size_t k = 0; k < others.size(); ++k) {
            const double c = std::max(isoCurves[k]->curvature(t), 2.2e-16);
            const double d = dir == 0 ? firstDerivativeLength(surface, 0, t, others[k])
                                      : firstDerivativeLength(surface, 1, others[k], t);
            sum += std::sqrt(2.0 * tol / c + tol * tol) / d;
        }
        double s = sum / static_cast<double>(others.size());
        // A non-finite step becomes the whole domain width, and no step is smaller than a
        // hundredth of it, which bounds how many lines each walk can add.
        if (!std::isfinite(s)) s = end - start;
        return std::max(s, (end - start) / 100.0);
    };
    const double middle = 0.5 * own.front() + 0.5 * own.back();
    std::deque<double> lines{middle};
    // Lines grow outwards from the middle of the knot range. The last step of each walk
    // overshoots, so the first line lies at or below start and the last at or above end.
    for (double t = middle; t < end;) {
        t += step(t);
        lines.push_back(t);
    }
    for (double t = middle; t > start;) {
        t -= step(t);
        lines.push_front(t);
    }
    return lines;
}

// The grid lines of one direction for refineGridByLength.
std::deque<double> lengthLines(NurbsSurf &surface, int dir, double length, const std::vector<double> &own,
                               const std::vector<double> &others)
{
    const double end = dir == 0 ? surface.endU() : surface.endV();
    // Lines start at the first knot value; when that value is already at or past end, the single
    // line is all that comes back.
    std::deque<double> lines{own.front()};
    while (end > lines.back()) {
        const double last = lines.back();
        double sum = 0.0;
        for (double o : others)
            sum += length / (dir == 0 ? firstDerivativeLength(surface, 0, last, o)
                                      : firstDerivativeLength(surface, 1, o, last));
        const double next = last + sum / static_cast<double>(others.size());
        // A step that does not advance (a derivative without bound) or a full grid ends the lines.
        if (next > end || !(next > last) || static_cast<int>(lines.size()) + 1 >= kMaxGridLines) {
            lines.push_back(end);
            // The last two intervals are evened out. For example, 0, 0.4, 0.8 with end 1.0 becomes
            // 0, 0.4, 0.8, 1.0, then lines[2] = 0.5·1.0 + 0.5·0.4 = 0.7, giving 0, 0.4, 0.7, 1.0.
            if (lines.size() > 2) lines[lines.size() - 2] = 0.5 * lines.back() + 0.5 * lines[lines.size() - 3];
            break;
        }
        lines.push_back(next);
    }
    return lines;
}

}  // namespace

void refineGridByCurvature(NurbsSurf &surface, double tol, Vector &U, Vector &V)
{
    const std::vector<double> ub = knotValues(surface.uKnots), vb = knotValues(surface.vKnots);
    if (ub.empty() || vb.empty()) return;
    std::vector<NurbsSurf *> alongU, alongV;
    for (double v : vb) alongU.push_back(isoCurve(&surface, v, 3));
    for (double u : ub) alongV.push_back(isoCurve(&surface, u, 2));
    // Any iso-curve that could not be made (null) leaves U and V exactly as given. The curves are
    // deleted in either case, since only this function holds them.
    const bool complete = std::none_of(alongU.begin(), alongU.end(), [](NurbsSurf *c) { return !c; }) &&
                          std::none_of(alongV.begin(), alongV.end(), [](NurbsSurf *c) { return !c; });
    if (complete) {
        U = toVector(curvatureLines(surface, 0, tol, ub, vb, alongU));
        if (surface.uKnots->p + 1 >= U.n) U = Vector(U, std::max(surface.uKnots->p / 2, 1));
        V = toVector(curvatureLines(surface, 1, tol, vb, ub, alongV));
        if (surface.vKnots->p + 1 >= V.n) V = Vector(V, std::max(surface.vKnots->p / 2, 1));
    }
    for (NurbsSurf *c : alongU) delete c;
    for (NurbsSurf *c : alongV) delete c;
}

void refineGridByLength(NurbsSurf &surface, double length, Vector &U, Vector &V)
{
    // A non-finite, zero or negative length falls back to 10.
    if (!std::isfinite(length) || length <= 0.0) length = 10.0;
    const std::vector<double> ub = knotValues(surface.uKnots), vb = knotValues(surface.vKnots);
    if (ub.empty()) return;
    // The steps average over the other direction's knot values: none there, the domain start.
    const std::vector<double> vAt = vb.empty() ? std::vector<double>{surface.startV()} : vb;
    U = toVector(lengthLines(surface, 0, length, ub, vAt));
    if (surface.uKnots->p >= U.n) U = Vector(U, 1);
    // Without v knot values, V is left as given and only U is rebuilt.
    if (vb.empty()) return;
    V = toVector(lengthLines(surface, 1, length, vb, ub));
    if (surface.vKnots->p >= V.n) V = Vector(V, 1);
}

// A node is on the contour when it lies on the grid and is flagged, and either sits on the grid's
// border or has an unflagged node among its eight neighbours.
bool isContourNode(const tuple<int, 2> &node, const unsigned char *flags, int nu, int nv)
{
    const int i = node[0], j = node[1];
    if (i < 0 || j < 0 || i >= nu || j >= nv || !flags[i + j * nu]) return false;
    if (i == 0 || j == 0 || i == nu - 1 || j == nv - 1) return true;
    for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di)
            if (!flags[(i + di) + (j + dj) * nu]) return true;
    return false;
}

tuple<int, 2> nextContourNode(const tuple<int, 2> &node, int &direction, bool upFirst, const unsigned char *flags,
                              int nu, int nv)
{
    // The four moves as (di, dj, direction code), in the cyclic order of each turning sense, and
    // the position in that order to start from after a move of direction 1 .. 4.
    static const int leftFirst[4][3] = {{-1, 0, 3}, {0, 1, 2}, {1, 0, 4}, {0, -1, 1}};
    static const int leftStart[5] = {0, 2, 0, 3, 1};
    static const int rightFirst[4][3] = {{1, 0, 4}, {0, 1, 2}, {-1, 0, 3}, {0, -1, 1}};
    static const int rightStart[5] = {0, 2, 0, 1, 3};
    const int(*order)[3] = upFirst ? leftFirst : rightFirst;
    // For example, after a move of direction 2 (+j) with upFirst, start is 0, so (i-1, j), (i,
    // j+1), (i+1, j) and (i, j-1) are tried in that order. A direction of 0, or any code outside
    // 1..4, also starts at position 0.
    const int start = (upFirst ? leftStart : rightStart)[direction >= 1 && direction <= 4 ? direction : 0];
    for (int k = 0; k < 4; ++k) {
        const int *move = order[(start + k) % 4];
        const tuple<int, 2> candidate(node[0] + move[0], node[1] + move[1]);
        if (isContourNode(candidate, flags, nu, nv)) {
            direction = move[2];
            return candidate;
        }
    }
    // When no neighbour is a contour node, the node itself comes back, and the caller reads that
    // as stuck.
    return node;
}

void traceInsideContour(const unsigned char *flags, int nu, int nv, CVertexList &out, const Vector &U,
                        const Vector &V)
{
    // The start is the flagged node with the smallest i, and within that column the smallest j.
    // The break leaves only the inner loop; the outer loop stops once si is set.
    int si = -1, sj = -1;
    for (int i = 0; i < nu && si < 0; ++i)
        for (int j = 0; j < nv; ++j)
            if (flags[i + j * nu]) {
                si = i;
                sj = j;
                break;
            }
    if (si < 0) return;
    const tuple<int, 2> start(si, sj);
    std::vector<std::pair<int, int>> walk{{si, sj}};
    tuple<int, 2> node = start;
    int direction = 0;
    bool upFirst = false;
    // The walk goes up in j using the left-first order when (si, sj+1) is on the contour, else
    // along +i using the right-first order. With neither, node stays at the start, the loop never
    // runs, and only the start is written.
    if (isContourNode(tuple<int, 2>(si, sj + 1), flags, nu, nv)) {
        node = tuple<int, 2>(si, sj + 1);
        direction = 2;
        upFirst = true;
    } else if (isContourNode(tuple<int, 2>(si + 1, sj), flags, nu, nv)) {
        node = tuple<int, 2>(si + 1, sj);
        direction = 4;
    }
    // The walk stops on returning to the start (which is not written twice), after nu·nv moves, or
    // when stuck.
    for (long moves = 0; (node[0] != si || node[1] != sj) && moves < static_cast<long>(nu) * nv; ++moves) {
        walk.emplace_back(node[0], node[1]);
        const tuple<int, 2> next = nextContourNode(node, direction, upFirst, flags, nu, nv);
        if (next[0] == node[0] && next[1] == node[1]) break;  // stuck
        node = next;
    }
    for (const auto &n : walk) out.addVertex(CVertex<double, 3>(U[n.first], V[n.second], 0.0));
}
