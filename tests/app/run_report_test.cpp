// The wording of the report that ends a run.
#include <gtest/gtest.h>

#include <sstream>

#include "app/run_report.h"

TEST(RunReport, Wording)
{
    CRunReport r;
    r.meshPath = "data/half_cylinder.stl";
    r.facets = 3840;
    r.gridPath = "data/half_cylinder.grid";
    r.polylines = 6;
    r.nodes = 165;
    r.faces = 3;
    r.facesWithSurface = 2;
    CFaceReport a;
    a.name = "Face 1";
    a.state = "ComplexApprox";
    a.hasSurface = true;
    a.measured = true;
    a.maxDistance = 0.0123456;
    a.rmsDistance = 0.00234;
    CFaceReport b = a;
    b.name = "Face 2";
    // Same surface and state as Face 1 but not measured, so its line says there was no mesh along
    // its normals instead of giving figures.
    b.measured = false;
    // Left at its defaults, with no surface, so only its state and "no surface" are printed.
    CFaceReport c;
    c.name = "Face 3";
    c.state = "Initial";
    r.faceLines = {a, b, c};
    r.seamFigures.seams = 4;
    r.seamFigures.samplePairs = 68;
    r.seamFigures.g0Max = 0.0031;
    r.seamFigures.g0Mean = 0.0004;
    r.seamFigures.g1Max = 0.0912;
    r.seamFigures.g1Mean = 0.01;
    r.gapTolerance = 0.01;
    r.angleTolerance = 0.1;
    // Set to true, yet the expected line says "not reached", because only 2 of the 3 faces have a
    // surface.
    r.levelReached = true;
    r.sweeps = 1;
    r.igesPath = "data/half_cylinder.igs";
    r.igesSurfaces = 2;
    std::ostringstream out;
    printReport(out, r);
    EXPECT_EQ(out.str(),
              "Velmora report\n"
              "mesh: data/half_cylinder.stl, 3840 facets\n"
              "grid: data/half_cylinder.grid, 6 poly-lines, 165 nodes\n"
              "faces: 3, with a surface: 2\n"
              "Face 1: ComplexApprox, max |d| = 0.0123, rms = 0.0023\n"
              "Face 2: ComplexApprox, no mesh along its normals\n"
              "Face 3: Initial, no surface\n"
              "seams with two surfaces: 4, 68 sample pairs\n"
              "G0: max = 0.00310, mean = 0.00040 (gap tolerance 0.01)\n"
              "G1: max = 0.0912 degree, mean = 0.0100 degree (angle tolerance 0.1 degree)\n"
              "error level: not reached after 1 sweep, 1 of 3 faces without a surface\n"
              "IGES: data/half_cylinder.igs, 2 surfaces\n");

    // The seams alone do not decide: the level is reached only when every face has a surface.
    struct Level {
        bool seamsMet;
        int faces, withSurface, sweeps;
        const char *line;
    };
    // Each row gives the seam outcome, face counts, sweep count and the one line expected; one
    // sweep is written in the singular and the count of faces without a surface is faces minus
    // withSurface.
    const Level levels[] = {
        {true, 3, 3, 1, "error level: reached after 1 sweep"},
        {true, 4, 2, 1, "error level: not reached after 1 sweep, 2 of 4 faces without a surface"},
        {false, 3, 3, 10, "error level: not reached after 10 sweeps"},
        {false, 3, 0, 2, "error level: not reached after 2 sweeps, 3 of 3 faces without a surface"},
    };
    for (const Level &l : levels) {
        r.levelReached = l.seamsMet;
        r.faces = l.faces;
        r.facesWithSurface = l.withSurface;
        r.sweeps = l.sweeps;
        std::ostringstream text;
        printReport(text, r);
        // The line is searched with a newline on each side so that it must match whole, not just
        // as the start of a longer line.
        EXPECT_NE(text.str().find("\n" + std::string(l.line) + "\n"), std::string::npos) << text.str();
    }
}

TEST(RunReport, DistanceFigures)
{
    double maxAbs = -1, rms = -1;
    // No distances give zeros for both figures.
    distanceFigures({}, maxAbs, rms);
    EXPECT_EQ(maxAbs, 0.0);
    EXPECT_EQ(rms, 0.0);
    // For 3 and -4 the largest magnitude is 4 and rms = sqrt((9 + 16) / 2) = sqrt(12.5).
    distanceFigures({3.0, -4.0}, maxAbs, rms);
    EXPECT_DOUBLE_EQ(maxAbs, 4.0);
    EXPECT_DOUBLE_EQ(rms, std::sqrt(12.5));
}
