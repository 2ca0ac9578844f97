#pragma once
// Generated inputs of the main job: a binary STL of a shape given over a parameter rectangle and
// a version-2 ".grid" of three by three poly-lines on it (three lines of constant s crossing
// three lines of constant t in nine shared nodes, every point on the shape with its normal).
// Shapes: the half cylinder (R 10, length 30, over 0..180 degrees) and the saddle
// z = (x^2 - y^2) / 20 over [-10, 10]^2.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace samplenet {

struct Point3 {
    double x, y, z;
};

// A shape over the parameter rectangle [s0, s1] x [t0, t1].
struct Shape {
    double s0, s1, t0, t1;
    Point3 (*point)(double s, double t);
    Point3 (*normal)(double s, double t);  // unit, to the side the facets face
};

const double kCylinderRadius = 10.0;
const double kPi = 3.14159265358979323846;

inline Point3 cylinderPoint(double s, double t)
{
    return {kCylinderRadius * std::cos(s), kCylinderRadius * std::sin(s), t};
}
inline Point3 cylinderNormal(double s, double) { return {std::cos(s), std::sin(s), 0.0}; }

inline Point3 saddlePoint(double s, double t) { return {s, t, (s * s - t * t) / 20.0}; }
inline Point3 saddleNormal(double s, double t)
{
    const double nx = -s / 10.0, ny = t / 10.0, length = std::sqrt(nx * nx + ny * ny + 1.0);
    return {nx / length, ny / length, 1.0 / length};
}

// The wavy sheet z = 0.6 sin(2 pi x / 12) cos(2 pi y / 12) over [-12, 12]^2: two waves each way.
inline Point3 wavyPoint(double s, double t)
{
    return {s, t, 0.6 * std::sin(2.0 * kPi * s / 12.0) *
                      std::cos(2.0 * kPi * t / 12.0)};
}
inline Point3 wavyNormal(double s, double t)
{
    const double w = 2.0 * kPi / 12.0;
    const double nx = -0.6 * w * std::cos(w * s) * std::cos(w * t), ny = 0.6 * w * std::sin(w * s) * std::sin(w * t);
    const double length = std::sqrt(nx * nx + ny * ny + 1.0);
    return {nx / length, ny / length, 1.0 / length};
}

// s is the angle (0..pi), t the position along the axis (0..30).
inline Shape halfCylinder() { return {0.0, kPi, 0.0, 30.0, cylinderPoint, cylinderNormal}; }
inline Shape saddle() { return {-10.0, 10.0, -10.0, 10.0, saddlePoint, saddleNormal}; }
inline Shape wavySheet() { return {-12.0, 12.0, -12.0, 12.0, wavyPoint, wavyNormal}; }

// The distance of a point from the shape's analytic surface.
inline double cylinderDistance(const Point3 &p) { return std::fabs(std::hypot(p.x, p.y) - kCylinderRadius); }
inline double saddleDistance(const Point3 &p)
{
    // Vertical offset over the normal's vertical part: first-order distance, exact enough for
    // deviations far below the curvature radius (at least 10 here).
    const Point3 n = saddleNormal(p.x, p.y);
    return std::fabs(p.z - (p.x * p.x - p.y * p.y) / 20.0) * n.z;
}

// Writes the shape as a binary STL of segmentsS x segmentsT quads, two triangles each, facing the
// shape's normal.  False when the file cannot be written.
inline bool writeShapeStl(const std::string &path, const Shape &shape, int segmentsS, int segmentsT)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    char header[80] = {0};
    std::snprintf(header, sizeof(header), "velmora sample");
    std::fwrite(header, 1, 80, f);
    const std::uint32_t count = std::uint32_t(2 * segmentsS * segmentsT);
    std::fwrite(&count, 4, 1, f);
    std::vector<Point3> row0(segmentsS + 1), row1(segmentsS + 1);
    auto rowAt = [&](int j, std::vector<Point3> &row) {
        const double t = shape.t0 + (shape.t1 - shape.t0) * j / segmentsT;
        for (int i = 0; i <= segmentsS; ++i)
            row[i] = shape.point(shape.s0 + (shape.s1 - shape.s0) * i / segmentsS, t);
    };
    auto triangle = [&](const Point3 &a, const Point3 &b, const Point3 &c, const Point3 &outside) {
        Point3 n = {(b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y),
                    (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z),
                    (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)};
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const bool flip = n.x * outside.x + n.y * outside.y + n.z * outside.z < 0;
        const double scale = (flip ? -1.0 : 1.0) / (length > 0 ? length : 1.0);
        const Point3 *corners[3] = {&a, flip ? &c : &b, flip ? &b : &c};
        float record[12] = {float(n.x * scale), float(n.y * scale), float(n.z * scale)};
        for (int k = 0; k < 3; ++k) {
            record[3 + 3 * k] = float(corners[k]->x);
            record[4 + 3 * k] = float(corners[k]->y);
            record[5 + 3 * k] = float(corners[k]->z);
        }
        const std::uint16_t attribute = 0;
        std::fwrite(record, 4, 12, f);
        std::fwrite(&attribute, 2, 1, f);
    };
    rowAt(0, row0);
    for (int j = 0; j < segmentsT; ++j) {
        rowAt(j + 1, row1);
        const double t = shape.t0 + (shape.t1 - shape.t0) * (j + 0.5) / segmentsT;
        for (int i = 0; i < segmentsS; ++i) {
            const Point3 outside = shape.normal(shape.s0 + (shape.s1 - shape.s0) * (i + 0.5) / segmentsS, t);
            triangle(row0[i], row0[i + 1], row1[i + 1], outside);
            triangle(row0[i], row1[i + 1], row1[i], outside);
        }
        row0.swap(row1);
    }
    return std::fclose(f) == 0;
}

// Writes a version-2 grid: lines of constant s at sNodes (points every (t step) between the
// t nodes, stepsT per node interval) and lines of constant t at tNodes (stepsS per interval).
inline bool writeShapeGrid(const std::string &path, const Shape &shape, const std::vector<double> &sNodes,
                           const std::vector<double> &tNodes, int stepsS, int stepsT)
{
    const int lastS = int(sNodes.size()) - 1, lastT = int(tNodes.size()) - 1;
    // Lattice positions (in steps from the first node) of every grid point, numbered once.
    std::map<std::pair<int, int>, int> numbers;
    std::vector<std::pair<double, double>> parameters;
    auto number = [&](int i, int j) {
        const auto found = numbers.find({i, j});
        if (found != numbers.end())
            return found->second;
        const int n = int(parameters.size());
        numbers[{i, j}] = n;
        const int ni = i / stepsS, nj = j / stepsT;
        const double s =
            ni >= lastS ? sNodes[lastS] : sNodes[ni] + (sNodes[ni + 1] - sNodes[ni]) * (i % stepsS) / stepsS;
        const double t =
            nj >= lastT ? tNodes[lastT] : tNodes[nj] + (tNodes[nj + 1] - tNodes[nj]) * (j % stepsT) / stepsT;
        parameters.push_back({s, t});
        return n;
    };
    std::vector<std::vector<int>> polylines;
    for (int k = 0; k <= lastS; ++k) {  // constant s
        std::vector<int> line;
        for (int j = 0; j <= lastT * stepsT; ++j)
            line.push_back(number(k * stepsS, j));
        polylines.push_back(line);
    }
    for (int k = 0; k <= lastT; ++k) {  // constant t
        std::vector<int> line;
        for (int i = 0; i <= lastS * stepsS; ++i)
            line.push_back(number(i, k * stepsT));
        polylines.push_back(line);
    }
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return false;
    std::fprintf(f, "Version 2\nNodes %d\n", int(parameters.size()));
    for (std::size_t n = 0; n < parameters.size(); ++n) {
        const Point3 p = shape.point(parameters[n].first, parameters[n].second);
        const Point3 d = shape.normal(parameters[n].first, parameters[n].second);
        std::fprintf(f, "%d %.9g %.9g %.9g %.9g %.9g %.9g\n", int(n), p.x, p.y, p.z, d.x, d.y, d.z);
        std::fprintf(f, "0\t0\t0 0 0\n0\t0\t0 0 0\n");
    }
    std::fprintf(f, "Polylines %d\n", int(polylines.size()));
    for (const std::vector<int> &line : polylines) {
        std::fprintf(f, "%d 1\n", int(line.size()));
        for (std::size_t k = 0; k < line.size(); ++k)
            std::fprintf(f, k + 1 < line.size() ? "%d " : "%d\n", line[k]);
    }
    return std::fclose(f) == 0;
}

// The same for three lines each way.
inline bool writeShapeGrid(const std::string &path, const Shape &shape, const double (&sNodes)[3],
                           const double (&tNodes)[3], int stepsS, int stepsT)
{
    return writeShapeGrid(path, shape, std::vector<double>(sNodes, sNodes + 3),
                          std::vector<double>(tNodes, tNodes + 3), stepsS, stepsT);
}

const double kDegree = kPi / 180.0;

// The half cylinder of the sample: 64 segments over 180 degrees (sagitta 0.003), 30 rings;
// lines along the axis at 15, 90 and 165 degrees, arcs at z = 2, 15 and 28.
inline bool writeHalfCylinderSample(const std::string &stlPath, const std::string &gridPath, int segments = 64,
                                    int rings = 30)
{
    const double angles[3] = {15 * kDegree, 90 * kDegree, 165 * kDegree};
    const double heights[3] = {2.0, 15.0, 28.0};
    return writeShapeStl(stlPath, halfCylinder(), segments, rings) &&
           writeShapeGrid(gridPath, halfCylinder(), angles, heights, 15, 13);
}

// The saddle over [-10, 10]^2 in 40 x 40 quads; lines x = -8, 0, 8 and y = -8, 0, 8.
inline bool writeSaddleSample(const std::string &stlPath, const std::string &gridPath)
{
    const double at[3] = {-8.0, 0.0, 8.0};
    return writeShapeStl(stlPath, saddle(), 40, 40) && writeShapeGrid(gridPath, saddle(), at, at, 16, 16);
}

}  // namespace samplenet
