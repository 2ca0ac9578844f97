#pragma once
// The deviation report that ends a run on standard output: a block headed "Velmora report",
// one item per line.

#include <ostream>
#include <string>
#include <vector>

#include "tool/net_steps.h"

struct CFaceReport {
    std::string name;        // "Face <id>"
    std::string state;       // the face's state word
    bool hasSurface = false;
    bool measured = false;   // some sample of the surface's normal lines hit the mesh
    double maxDistance = 0;  // max |d| of the final surface to the mesh
    double rmsDistance = 0;
};

struct CRunReport {
    std::string meshPath;
    int facets = 0;
    std::string gridPath;
    int polylines = 0;
    int nodes = 0;
    int faces = 0;
    int facesWithSurface = 0;
    std::vector<CFaceReport> faceLines;
    CSeamFigures seamFigures;  // the seams with a surface on both sides
    double gapTolerance = 0;
    double angleTolerance = 0;     // degrees
    bool levelReached = false;     // the seams met the tolerances (the report says reached only
                                   // when every face has a surface as well)
    int sweeps = 0;
    std::string igesPath;
    int igesSurfaces = 0;
};

class CCoEdge;
class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// The report line of one face: its surface (null for none) measured to the mesh along the
// surface normals.
CFaceReport measureFace(const std::string &name, const std::string &state, NurbsSurf *surface,
                        Mesh::CBaseMesh *mesh);

// Samples every seam with a surface on both sides anew and adds its positional (G0) and
// tangential (G1, degrees) figures to the report: seams, sample pairs, max and mean.
void addSeamFigures(const std::vector<CCoEdge *> &seams, CRunReport &report);

// Max |d| and rms of the distances d (0 and 0 for none).
void distanceFigures(const std::vector<double> &distances, double &maxAbs, double &rms);

void printReport(std::ostream &out, const CRunReport &report);
