#include "app/run_report.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "mesh/measure_surface.h"
#include "net/coedge.h"
#include "numerics/statistics.h"

namespace {

std::string format(const char *pattern, double a, double b)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), pattern, a, b);
    return buffer;
}

}  // namespace

CFaceReport measureFace(const std::string &name, const std::string &state, NurbsSurf *surface,
                        Mesh::CBaseMesh *mesh)
{
    CFaceReport face;
    face.name = name;
    face.state = state;
    face.hasSurface = surface != nullptr;
    if (surface == nullptr)
        return face;
    ZQ::List<float> values;
    measureSurfaceToMesh(surface, mesh, values, 2, 2);
    std::vector<double> distances;
    for (int k = 2; k < values.size(); k += 6)
        distances.push_back(values[k]);
    face.measured = !distances.empty();
    distanceFigures(distances, face.maxDistance, face.rmsDistance);
    return face;
}

void addSeamFigures(const std::vector<CCoEdge *> &seams, CRunReport &report)
{
    std::vector<CCoEdge *> measured;
    for (CCoEdge *seam : seams)
        if (seam != nullptr && seam->getLeftSurface() != nullptr && seam->getRightSurface() != nullptr)
            measured.push_back(seam);
    report.seams += static_cast<int>(measured.size());
    report.seamSamples += computeSamplesOf(measured);
    CStatistics g0, g1;
    for (CCoEdge *seam : measured) {
        g0.merge(seam->getPositionalStatistics());
        g1.merge(seam->getTangentStatistics());
    }
    report.g0Max = g0.count > 0 ? g0.max : 0.0;
    report.g0Mean = g0.count > 0 ? g0.mean() : 0.0;
    report.g1Max = g1.count > 0 ? g1.max : 0.0;
    report.g1Mean = g1.count > 0 ? g1.mean() : 0.0;
}

void distanceFigures(const std::vector<double> &distances, double &maxAbs, double &rms)
{
    maxAbs = 0.0;
    double sum = 0.0;
    for (double d : distances) {
        maxAbs = std::fmax(maxAbs, std::fabs(d));
        sum += d * d;
    }
    rms = distances.empty() ? 0.0 : std::sqrt(sum / distances.size());
}

void printReport(std::ostream &out, const CRunReport &r)
{
    out << "Velmora report\n";
    out << "mesh: " << r.meshPath << ", " << r.facets << " facets\n";
    out << "grid: " << r.gridPath << ", " << r.polylines << " poly-lines, " << r.nodes << " nodes\n";
    out << "faces: " << r.faces << ", with a surface: " << r.facesWithSurface << "\n";
    for (const CFaceReport &face : r.faceLines) {
        out << face.name << ": " << face.state;
        if (!face.hasSurface)
            out << ", no surface";
        else if (!face.measured)
            out << ", no mesh along its normals";
        else
            out << format(", max |d| = %.4f, rms = %.4f", face.maxDistance, face.rmsDistance);
        out << "\n";
    }
    out << "seams with two surfaces: " << r.seams << ", " << r.seamSamples << " sample pairs\n";
    out << format("G0: max = %.5f, mean = %.5f", r.g0Max, r.g0Mean) << format(" (gap tolerance %g)", r.gapTolerance, 0)
        << "\n";
    out << format("G1: max = %.4f degree, mean = %.4f degree", r.g1Max, r.g1Mean)
        << format(" (angle tolerance %g degree)", r.angleTolerance, 0) << "\n";
    out << "error level: " << (r.levelReached ? "reached" : "not reached") << " after " << r.sweeps
        << (r.sweeps == 1 ? " sweep" : " sweeps") << "\n";
    out << "IGES: " << r.igesPath << ", " << r.igesSurfaces << " surfaces\n";
    out.flush();
}
