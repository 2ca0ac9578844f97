/*
 * The rolling step of a point trace: CTraceFrame holds a circle of given radius in the plane
 * normal to its axis, measures for each candidate the angle the circle must turn about the current
 * point to reach it, and is moved by rotate and advance. chooseRollCandidate picks the smallest
 * angle while skipping the last two traced points, and CTraceSteps keeps the traced order,
 * per-index positions and the retry state that decide whether a step is taken, retried once or the
 * trace stops.
 */
#include "mesh/trace_frame.h"

#include <cmath>
#include <iostream>

#include "numerics/rotation.h"

namespace {

const double pi = 3.14159265358979323846;

double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double length3(const double *a)
{
    const double s = dot3(a, a);
    return s > 0.0 ? std::sqrt(s) : 0.0;
}

// out = (q - p) - (n . (q - p)) n.
void inPlaneOffset(const double *n, const double *p, const double *q, double *out)
{
    const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double s = dot3(n, d);
    for (int i = 0; i < 3; ++i)
        out[i] = d[i] - s * n[i];
}

double turnAngleOf(double radius, const double *c, const double *v)
{
    const double len = length3(v);
    // No candidate (2π) for a chord shorter than sqrt(r) / 1000 (0.002 for r = 4) or longer than
    // the diameter.
    if (std::sqrt(radius) / 1000.0 > len)
        return 2.0 * pi;
    if (len > 2.0 * radius)
        return 2.0 * pi;
    // The normalised dot product (0 when either length vanishes), clamped.
    const double lc = length3(c);
    double e = lc <= 1e-8 || len <= 1e-8 ? 0.0 : dot3(c, v) / (lc * len);
    if (e > 1.0)
        e = 1.0;
    if (e < -1.0)
        e = -1.0;
    // The angle from c to the chord minus the chord's half angle on the circle: r = 1, c = (1, 0,
    // 0), v = (0, 1, 0) gives π/2 - π/3 = π/6.
    return std::acos(e) - std::acos(len / (2.0 * radius));
}

}  // namespace

Vector perpendicularPart(const Vector &n, const Vector &v)
{
    Vector r(v);
    const double s = dotProduct(n, v);
    for (int i = 0; i < n.n && i < r.n; ++i)
        r.data[i] -= s * n.data[i];
    return r;
}

double tripleProduct(const Vector &a, const Vector &b, const Vector &c)
{
    return a.data[0] * (b.data[1] * c.data[2] - b.data[2] * c.data[1]) +
           a.data[1] * (b.data[2] * c.data[0] - b.data[0] * c.data[2]) +
           a.data[2] * (b.data[0] * c.data[1] - b.data[1] * c.data[0]);
}

CTraceFrame::CTraceFrame(double r, const Vector &a, const Vector &c)
    : radius(r), axis(normalizedVector(a)), centre(c)
{
}

double CTraceFrame::turnAngle(const Vector &c, const Vector &v) const { return turnAngleOf(radius, c.data, v.data); }

double CTraceFrame::rollAngle(const Vector &p, const Vector &q) const
{
    const double *n = axis.data;
    double c[3], v[3];
    inPlaneOffset(n, p.data, centre.data, c);
    inPlaneOffset(n, p.data, q.data, v);
    // The sense of turning from c to v about the axis: n . (c x v).
    const double s = n[0] * (c[1] * v[2] - c[2] * v[1]) + n[1] * (c[2] * v[0] - c[0] * v[2]) +
                     n[2] * (c[0] * v[1] - c[1] * v[0]);
    // Candidates turning the other way are measured against -v and put π further on.
    if (s >= 0.0)
        return turnAngleOf(radius, c, v);
    const double w[3] = {-v[0], -v[1], -v[2]};
    return turnAngleOf(radius, c, w) + pi;
}

void CTraceFrame::rotate(double angle, const Vector &p)
{
    const CRotation turn(axis, angle);
    const Vector arm = vectorDifference(centre, p);
    const Vector turned = matrixTimesVector(turn, arm);
    for (int i = 0; i < 3; ++i)
        centre.data[i] = p.data[i] + turned.data[i];
}

void CTraceFrame::setAxis(const Vector &v) { axis = normalizedVector(v); }

void CTraceFrame::advance(const Vector &q)
{
    double b[3];
    inPlaneOffset(axis.data, centre.data, q.data, b);
    const double len = length3(b);
    if (len > 1e-9) {
        // Moves the centre along b until q lies at the radius in the plane: len 5 and r 2 give f =
        // 0.6, leaving 2.
        const double f = (len - radius) / len;
        for (int i = 0; i < 3; ++i)
            centre.data[i] += f * b[i];
    }
    // Into the plane through q, the normal's length floored at 2.2e-16.
    double n[3] = {axis.data[0], axis.data[1], axis.data[2]};
    double ln = length3(n);
    if (!(ln > 2.2e-16))
        ln = 2.2e-16;
    for (int i = 0; i < 3; ++i)
        n[i] /= ln;
    const double d[3] = {centre.data[0] - q.data[0], centre.data[1] - q.data[1], centre.data[2] - q.data[2]};
    const double s = dot3(d, n);
    for (int i = 0; i < 3; ++i)
        centre.data[i] -= s * n[i];
}

double CTraceFrame::signedDistance(const Vector &q) const
{
    double b[3];
    inPlaneOffset(axis.data, centre.data, q.data, b);
    // Positive outside the circle, negative inside.
    return length3(b) - radius;
}

int chooseRollCandidate(const CTraceFrame &frame, const Vector &current, const CMessPunktSubset &candidates,
                        const IntArray &traced, double &angle)
{
    const int last = traced.count > 0 ? traced.items[traced.count - 1] : -1;
    const bool twoTraced = traced.count > 1;
    const int beforeLast = twoTraced ? traced.items[traced.count - 2] : -1;
    // Any angle below 1e10 wins, 2π included; ties keep the first candidate; the answer is a
    // position in candidates, and angle is written only when one is found.
    double best = 1e10;
    int chosen = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        const int index = candidates.indices.items[i];
        if ((traced.count > 0 && index == last) || (twoTraced && index == beforeLast))
            continue;
        const double a = frame.rollAngle(current, candidates[i].Point);
        if (a < best) {
            best = a;
            chosen = i;
        }
    }
    if (chosen >= 0)
        angle = best;
    return chosen;
}

bool copiesShortSet(const CMessPunktSubset &points, CMessPunktSubset &result)
{
    result.clear();
    // Three or more points leave result empty and answer false.
    if (points.size() >= 3)
        return false;
    for (int i = 0; i < points.size(); ++i)
        result.append(points.indices.items[i]);
    return true;
}

CTraceSteps::CTraceSteps(const CMessPunktSubset &points, CMessPunktSubset &result)
    : positionOf_(points.base->count, -1), tracedAt_(points.base->count, -1), result_(result), secondTry_(false),
      falseLoop_(0), runInto_(-1), closed_(false)
{
    // Backwards so that an index listed twice keeps its first position; -1 marks indices outside
    // the subset.
    for (int i = points.size() - 1; i >= 0; --i)
        positionOf_[points.indices.items[i]] = i;
    result_.clear();
}

bool CTraceSteps::enter(int current)
{
    // During a second try the point is neither recorded nor appended.
    if (secondTry_)
        return false;
    tracedAt_[current] = result_.size();
    result_.append(current);
    return true;
}

CTraceSteps::Outcome CTraceSteps::choose(const CTraceFrame &frame, const Vector &current,
                                         const CMessPunktSubset &candidates, double &angle, int &next)
{
    const int chosen = chooseRollCandidate(frame, current, candidates, result_.indices, angle);
    next = chosen >= 0 ? candidates.indices.items[chosen] : -1;
    falseLoop_ = 0;
    // Only a traced point past the start is a false loop; the start (position 0) passes as a step
    // and is what admits reports as closed.
    if (chosen >= 0 && tracedAt_[next] > 0) {
        falseLoop_ = 1;
        runInto_ = tracedAt_[next];
    }
    if (chosen >= 0 && !falseLoop_) {
        secondTry_ = false;
        return Step;
    }
    // The first failure asks for a retry; a second one in a row stops, and a step clears the flag.
    if (!secondTry_) {
        secondTry_ = true;
        return Retry;
    }
    std::cout << "break on secondTry. sharpCorner=" << 0 << " falseLoop=" << falseLoop_ << " minIndex=" << chosen
              << std::endl;
    return Stop;
}

bool CTraceSteps::admits(int next)
{
    if (positionOf_[next] < 0) {
        std::cout << "next element not in mp." << std::endl;
        return false;
    }
    if (tracedAt_[next] >= 0) {
        closed_ = true;  // back at the start
        return false;
    }
    return true;
}

// Running into position 3 answers 4, closing at the start answers 1, otherwise 0.
int CTraceSteps::value() const { return falseLoop_ ? runInto_ + 1 : (closed_ ? 1 : 0); }
