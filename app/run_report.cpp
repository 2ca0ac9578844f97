/*
 * Collects and prints the figures of a run. measureFace samples one surface against the mesh,
 * distanceFigures reduces the distances, addSeamFigures stores the seam figures, and printReport
 * writes all of it with the error-level verdict. A face with no surface or no measured distance
 * stays in the report, with words in place of figures.
 */
#include "app/run_report.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "mesh/measure_surface.h"
#include "tool/net_steps.h"

namespace {

std::string format(const char *pattern, double a, double b)
{
    // Text past 127 characters is cut off by snprintf.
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
    // Every sixth value from index 2 is taken as a distance: twelve values give indices 2 and 8.
    for (int k = 2; k < values.size(); k += 6)
        distances.push_back(values[k]);
    face.measured = !distances.empty();
    distanceFigures(distances, face.maxDistance, face.rmsDistance);
    return face;
}

void addSeamFigures(const std::vector<CCoEdge *> &seams, CRunReport &report)
{
    report.seamFigures = seamFiguresOf(seams);
}

void distanceFigures(const std::vector<double> &distances, double &maxAbs, double &rms)
{
    maxAbs = 0.0;
    double sum = 0.0;
    for (double d : distances) {
        maxAbs = std::fmax(maxAbs, std::fabs(d));
        sum += d * d;
    }
    // For distances 3 and -4, max |d| is 4 and rms is sqrt((9 + 16) / 2), about 3.536; no
    // distances give 0 for both.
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
    const CSeamFigures &seams = r.seamFigures;
    out << "seams with two surfaces: " << seams.seams << ", " << seams.samplePairs << " sample pairs\n";
    out << g0FiguresLine(seams, r.gapTolerance) << "\n";
    out << g1FiguresLine(seams, r.angleTolerance) << "\n";
    // A face without a surface has no seams to measure: the net did not reach the level, however
    // well the other seams met.
    const int withoutSurface = r.faces - r.facesWithSurface;
    out << "error level: " << (r.levelReached && withoutSurface <= 0 ? "reached" : "not reached") << " after "
        << r.sweeps << (r.sweeps == 1 ? " sweep" : " sweeps");
    if (withoutSurface > 0)
        out << ", " << withoutSurface << " of " << r.faces << " faces without a surface";
    out << "\n";
    out << "IGES: " << r.igesPath << ", " << r.igesSurfaces << " surfaces\n";
    out.flush();
}
