// The face records: text and archive round trips, older archive versions, the dummy edge curve,
// and damaged records.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "nurbs/geometry_archive.h"
#include "support/capture_output.h"
#include "nurbs/line_curve.h"
#include "nurbs/nurbs_surf.h"
#include "toolbox/face_fixtures.h"
#include "toolbox/face_records.h"
#include "toolbox/topology.h"

using namespace face_test;
using testsupport::captureStdout;

namespace {

// A face with a square hole, reversed sense, mesh values of its own and two free curves.
CFace *makeRichFace()
{
    NurbsSurf *plane = makeParameterPlane(0, 10, 0, 10);
    CFace *face = new CFace(plane);
    face->addInnerLoop(squareLoop(plane, 3, 3, 5, 5));
    face->SenseData = true;
    face->MeshType = 2;
    face->MeshDistance = 2.5;
    face->MeshArcTol = 0.25;
    face->ListOfCONS.append(uvSegment(plane, 1, 1, 2, 8));
    face->ListOfCONS.append(uvSegment(plane, 7, 1, 9, 2));
    return face;
}

// The structure of a face: mesh values, sense, loop sizes, free curves and every uv curve's ends.
std::string describe(const CFace &face)
{
    std::ostringstream out;
    out << face.SenseData << " " << face.MeshType << " " << face.MeshDistance << " " << face.MeshArcTol << " |";
    auto ends = [&out](CParCurve *c) {
        double s[2], e[2];
        c->uvStartPointInto(s);
        c->uvEndPointInto(e);
        out << " (" << s[0] << "," << s[1] << ")-(" << e[0] << "," << e[1] << ")";
    };
    for (int i = 0; i < face.loops.count; ++i) {
        out << " loop " << face.loops[i]->numCurves() << ":";
        for (int k = 0; k < face.loops[i]->numCurves(); ++k)
            ends(face.loops[i]->curves[k]);
    }
    out << " free " << face.ListOfCONS.count << ":";
    for (int k = 0; k < face.ListOfCONS.count; ++k)
        ends(face.ListOfCONS[k]);
    return out.str();
}

// The base surface and the outer loop of a face as an archive face record writes them.
void writeBaseAndOuterLoop(Platform::CArchive &archive, const CFace &face)
{
    writeNurbsToArchive(archive, face.nurbsSurface());
    const CLoop &loop = *face.loops[0];
    archive << std::int32_t(1) << std::int32_t(loop.numCurves());
    for (int k = 0; k < loop.numCurves(); ++k) {
        writeNurbsToArchive(archive, static_cast<NurbsSurf *>(loop.curves[k]->uvCurve()));
        writeNurbsToArchive(archive, static_cast<NurbsSurf *>(loop.curves[k]->edge->curve));
    }
}

// The rich face and a plain one.
void fillTwoFaces(CTopology &topology)
{
    topology.faces.append(makeRichFace());
    topology.faces.append(new CFace(makeParameterPlane(0, 1, 0, 2)));
}

}  // namespace

TEST(FaceRecords, TextRoundTrip)
{
    CFace *face = makeRichFace();
    std::ostringstream text;
    ASSERT_TRUE(writeFaceText(*face, text));
    EXPECT_EQ(text.str().compare(0, 29, "Face=\nSenseData=reverse\nMeshT"), 0);
    EXPECT_NE(text.str().find("\nListOfCONS 2\n"), std::string::npos);

    CFace copy(nullptr, nullptr);
    std::istringstream in(text.str());
    bool ok = false;
    const std::string said = captureStdout([&] { ok = readFaceText(copy, in); });
    EXPECT_TRUE(ok);
    EXPECT_NE(said.find("reversing a face from .out"), std::string::npos);
    EXPECT_EQ(describe(copy), describe(*face));
    EXPECT_EQ(copy.loops[1]->curves[0]->surface(), copy.baseSurface);
    ASSERT_NE(copy.loops[0]->curves[0]->edge, nullptr);
    EXPECT_NE(copy.loops[0]->curves[0]->edge->curve, nullptr);
    EXPECT_EQ(copy.boundary.count(), face->boundary.count());
    EXPECT_DOUBLE_EQ(copy.box.max[0], 10.0);

    // the sense is toggled: read again into the reversed face, it turns forward
    std::istringstream again(text.str());
    captureStdout([&] { readFaceText(copy, again); });
    EXPECT_FALSE(copy.SenseData);

    // keys and values in other letter cases; a face line in capitals
    std::string shouted = text.str();
    shouted.replace(0, 23, "FACE=\nsensedata=REVERSE");
    CFace third(nullptr, nullptr);
    std::istringstream loud(shouted);
    captureStdout([&] { ok = readFaceText(third, loud); });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(third.SenseData);
    delete face;
}

TEST(FaceRecords, TextFaceLists)
{
    CTopology topology;
    fillTwoFaces(topology);
    std::ostringstream text;
    writeFaceList(text, topology);
    std::istringstream in(text.str());
    CFace a(nullptr, nullptr), b(nullptr, nullptr);
    const std::string said = captureStdout([&] {
        readFace(in, a);
        readFace(in, b);
    });
    EXPECT_EQ(said.find("failed"), std::string::npos);
    EXPECT_EQ(describe(a), describe(*topology.faces[0]));
    EXPECT_EQ(describe(b), describe(*topology.faces[1]));

    std::istringstream wrong("Gace=\n");
    CFace c(nullptr, nullptr);
    const std::string complaint = captureStdout([&] { readFace(wrong, c); });
    EXPECT_EQ(complaint.find("must have FACE= here!\n"), 0u);
    EXPECT_NE(complaint.find("face read failed\n"), std::string::npos);
}

TEST(FaceRecords, DummyEdgeCurve)
{
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 4);
    CFace face(plane);
    face.loops[0]->curves[1]->setEdge(nullptr);
    std::ostringstream text;
    ASSERT_TRUE(writeFaceText(face, text));
    CFace read(nullptr, nullptr);
    std::istringstream in(text.str());
    captureStdout([&] { EXPECT_TRUE(readFaceText(read, in)); });
    ASSERT_EQ(read.loops[0]->numCurves(), 4);
    // the dummy is shorter than 1e-8: the curve keeps an edge without a curve
    int withoutCurve = 0;
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(read.loops[0]->curves[k]->edge, nullptr);
        withoutCurve += read.loops[0]->curves[k]->edge->curve == nullptr;
    }
    EXPECT_EQ(withoutCurve, 1);

    // In the archive the dummy comes back as it was written.
    CTopology topology, back;
    topology.faces.append(copyFace(face));
    topology.faces[0]->loops[0]->curves[2]->setEdge(nullptr);
    Platform::CArchive store;
    const std::string said = captureStdout([&] { writeTopologyToArchive(store, topology); });
    EXPECT_EQ(said, "attention: saving a dummy-3d-curve\n");
    Platform::CArchive load(store.bytes());
    back.version = 5;
    captureStdout([&] { readTopologyFromArchive(load, back); });
    ASSERT_FALSE(load.failed());
    ASSERT_EQ(back.faces.count, 1);
    NurbsSurf *dummy = nullptr;
    for (int k = 0; k < 4; ++k) {
        NurbsSurf *c = dynamic_cast<NurbsSurf *>(back.faces[0]->loops[0]->curves[k]->edge->curve);
        ASSERT_NE(c, nullptr);
        if (c->length() < 1e-8)
            dummy = c;
    }
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->uKnots->p, 1);
    EXPECT_EQ(dummy->startPoint()[0], 0.0);
    EXPECT_EQ(dummy->endPoint()[2], 0.0);
}

TEST(FaceRecords, WriterRefusesNonNurbs)
{
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 4);
    CFace face(plane);
    face.ListOfCONS.append(new CParCurve(new CCONS(nullptr, plane), plane, false));
    std::ostringstream text;
    EXPECT_FALSE(writeFaceText(face, text));
    EXPECT_EQ(captureStdout([&] { writeFace(text, face); }), " face write failed. \n");
    EXPECT_EQ(text.str().find("GeoObject"), std::string::npos);  // nothing unreadable written
}

TEST(FaceRecords, ArchiveRoundTripAndVersions)
{
    CTopology topology;
    fillTwoFaces(topology);
    Platform::CArchive store;
    writeTopologyToArchive(store, topology);

    CTopology current;
    current.version = 5;
    Platform::CArchive load(store.bytes());
    readTopologyFromArchive(load, current);
    ASSERT_FALSE(load.failed());
    EXPECT_EQ(load.remaining(), 0u);
    ASSERT_EQ(current.faces.count, 2);
    EXPECT_EQ(describe(*current.faces[0]), describe(*topology.faces[0]));
    EXPECT_EQ(describe(*current.faces[1]), describe(*topology.faces[1]));
    EXPECT_EQ(current.faces[0]->ListOfCONS[0]->surface(), current.faces[0]->baseSurface);

    // A version-3 record holds neither the sense and mesh items nor the free curves.
    Platform::CArchive old;
    old << std::int32_t(1);
    writeBaseAndOuterLoop(old, *topology.faces[0]);
    CTopology three;
    three.version = 3;
    Platform::CArchive loadOld(old.bytes());
    readTopologyFromArchive(loadOld, three);
    ASSERT_FALSE(loadOld.failed());
    ASSERT_EQ(three.faces.count, 1);
    const CFace &f = *three.faces[0];
    EXPECT_EQ(f.MeshType, 1);
    EXPECT_EQ(f.MeshArcTol, 1.0);
    EXPECT_EQ(f.MeshDistance, 10.0);
    EXPECT_FALSE(f.SenseData);
    EXPECT_EQ(f.ListOfCONS.count, 0);
    EXPECT_EQ(f.loops[0]->numCurves(), 4);

    // a stored mesh type of -1 keeps the defaults while the sense still applies; a record
    // without loops appends no face
    Platform::CArchive minus;
    minus << std::int32_t(2) << std::int32_t(1) << std::int32_t(-1) << 3.0 << 4.0;
    writeBaseAndOuterLoop(minus, *topology.faces[1]);
    minus << std::int32_t(0);  // no free curves
    minus << std::int32_t(0) << std::int32_t(2) << 3.0 << 4.0;
    writeNurbsToArchive(minus, topology.faces[1]->nurbsSurface());
    minus << std::int32_t(0) << std::int32_t(0);  // no loops, no free curves
    CTopology five;
    five.version = 5;
    Platform::CArchive loadMinus(minus.bytes());
    readTopologyFromArchive(loadMinus, five);
    EXPECT_FALSE(loadMinus.failed());
    ASSERT_EQ(five.faces.count, 1);
    EXPECT_TRUE(five.faces[0]->SenseData);
    EXPECT_EQ(five.faces[0]->MeshType, 1);
    EXPECT_EQ(five.faces[0]->MeshDistance, 10.0);
}

TEST(FaceRecords, DamagedRecordsFailWithoutCrashing)
{
    CTopology topology;
    fillTwoFaces(topology);
    Platform::CArchive store;
    writeTopologyToArchive(store, topology);
    const std::string bytes = store.bytes();

    // cut records: every length fails (or reads only whole faces) and leaks nothing
    for (std::size_t cut : {std::size_t(2), std::size_t(30), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
        CTopology part;
        part.version = 5;
        Platform::CArchive load(bytes.substr(0, cut));
        captureStdout([&] { readTopologyFromArchive(load, part); });
        EXPECT_TRUE(load.failed()) << cut;
        EXPECT_LT(part.faces.count, 2) << cut;
    }

    // loop counts -1 and 2147483647 after a valid base surface
    for (std::int32_t loops : {std::int32_t(-1), std::int32_t(2147483647)}) {
        Platform::CArchive bad;
        bad << std::int32_t(1) << std::int32_t(0) << std::int32_t(1) << 10.0 << 1.0;
        writeNurbsToArchive(bad, topology.faces[1]->nurbsSurface());
        bad << loops << std::int32_t(4);
        CTopology part;
        part.version = 5;
        Platform::CArchive load(bad.bytes());
        captureStdout([&] { readTopologyFromArchive(load, part); });
        EXPECT_TRUE(load.failed()) << loops;
        EXPECT_EQ(part.faces.count, 0) << loops;
    }

    // a missing base surface fails the archive; the faces before it stay
    CTopology one;
    one.faces.append(new CFace(makeParameterPlane(0, 1, 0, 1)));
    Platform::CArchive first, count, tail;
    writeTopologyToArchive(first, one);
    count << std::int32_t(2);
    tail << std::int32_t(0) << std::int32_t(1) << 10.0 << 1.0 << std::string();
    Platform::CArchive whole(count.bytes() + first.bytes().substr(4) + tail.bytes());
    CTopology kept;
    kept.version = 5;
    captureStdout([&] { readTopologyFromArchive(whole, kept); });
    EXPECT_TRUE(whole.failed());
    EXPECT_EQ(kept.faces.count, 1);

    // text: cut records and bad counts answer false
    std::ostringstream text;
    writeFaceText(*topology.faces[0], text);
    const std::string record = text.str();
    for (std::size_t cut : {std::size_t(10), record.size() / 4, record.size() / 2, record.size() - 40}) {
        CFace face(nullptr, nullptr);
        std::istringstream in(record.substr(0, cut));
        bool ok = true;
        captureStdout([&] { ok = readFaceText(face, in); });
        EXPECT_FALSE(ok) << cut;
    }
    for (const char *loops : {"-1", "2147483647"}) {
        std::ostringstream damaged;
        damaged << "Face=\nSenseData=forward\nMeshType=1\nMeshDistance=10\nMeshArcTol=1\n";
        topology.faces[1]->nurbsSurface()->write(damaged);
        damaged << '\n' << loops << "\n4\n";
        CFace face(nullptr, nullptr);
        std::istringstream in(damaged.str());
        bool ok = true;
        captureStdout([&] { ok = readFaceText(face, in); });
        EXPECT_FALSE(ok) << loops;
        EXPECT_EQ(face.loops.count, 0) << loops;
        EXPECT_NE(face.baseSurface, nullptr);  // what was read whole stays
    }
}

TEST(FaceRecords, VersionFourArchiveHasMeshItemsButNoFreeCurves)
{
    CTopology topology;
    fillTwoFaces(topology);
    Platform::CArchive four;
    four << std::int32_t(1) << std::int32_t(1) << std::int32_t(2) << 3.0 << 4.0;
    writeBaseAndOuterLoop(four, *topology.faces[1]);
    four << std::int32_t(77);  // what follows the face record: no free-curve count of this face
    CTopology read;
    read.version = 4;
    Platform::CArchive load(four.bytes());
    captureStdout([&] { readTopologyFromArchive(load, read); });
    ASSERT_FALSE(load.failed()) << load.errorText();
    EXPECT_EQ(load.remaining(), 4u);
    ASSERT_EQ(read.faces.count, 1);
    const CFace &f = *read.faces[0];
    EXPECT_TRUE(f.SenseData);
    EXPECT_EQ(f.MeshType, 2);
    EXPECT_EQ(f.MeshDistance, 3.0);
    EXPECT_EQ(f.MeshArcTol, 4.0);
    EXPECT_EQ(f.ListOfCONS.count, 0);
    EXPECT_EQ(f.loops[0]->numCurves(), 4);
}

namespace {

// A degree-1 curve from (0, 0, 0) to (10, 0, 0).
NurbsSurf *straightCurve() { return makeLineCurve(Vector(0.0, 0.0, 0.0), Vector(10.0, 0.0, 0.0)); }

// The plane [0, 1]^2 with one control point coordinate of 1e308 (finite, but its squares are not).
NurbsSurf *farPlane()
{
    NurbsSurf *s = makeParameterPlane(0, 1, 0, 1);
    s->setControlPoint(1, 0, Vector(1e308, 0.0, 0.0));
    return s;
}

}  // namespace

TEST(FaceRecords, HostileBaseSurfaces)
{
    // A face on something that cannot be a base surface: one line, no face, and never a crash or
    // a faceting walk that does not end.
    struct Case {
        const char *name;
        std::function<NurbsSurf *()> base;
        const char *fault;
    };
    const Case cases[] = {
        {"a curve as base surface", straightCurve, "is no surface (a parameter direction is empty)"},
        {"a plane with a coordinate of 1e308", farPlane, "has control points too large to measure"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NurbsSurf> base(c.base());
        std::unique_ptr<NurbsSurf> edge(straightCurve());
        std::unique_ptr<NurbsSurf> uv(makeLineCurve(Vector(0.1, 0.1, 0.0), Vector(0.9, 0.1, 0.0)));

        // The text record.
        std::ostringstream text;
        text << "Face=\nSenseData=forward\nMeshType=1\nMeshDistance=10\nMeshArcTol=1\n";
        base->write(text);
        text << "\n1\n1\n";
        uv->write(text);
        text << '\n';
        edge->write(text);
        text << "\nListOfCONS 0\n";
        CFace face(nullptr, nullptr);
        std::istringstream in(text.str());
        bool ok = true;
        const std::string said = captureStdout([&] { ok = readFaceText(face, in); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(said, std::string("face read: the base surface ") + c.fault + "\n");
        EXPECT_EQ(face.baseSurface, nullptr);
        EXPECT_EQ(face.loops.count, 0);

        // The archive record.
        Platform::CArchive store;
        store << std::int32_t(1) << std::int32_t(0) << std::int32_t(1) << 10.0 << 1.0;
        writeNurbsToArchive(store, base.get());
        store << std::int32_t(1) << std::int32_t(1);
        writeNurbsToArchive(store, uv.get());
        writeNurbsToArchive(store, edge.get());
        store << std::int32_t(0);
        CTopology read;
        read.version = 5;
        Platform::CArchive load(store.bytes());
        EXPECT_EQ(captureStdout([&] { readTopologyFromArchive(load, read); }), "");
        EXPECT_TRUE(load.failed());
        EXPECT_EQ(load.errorText(), std::string("face record whose base surface ") + c.fault);
        EXPECT_EQ(read.faces.count, 0);
    }
}

TEST(FaceRecords, NormalCheck)
{
    NurbsSurf *plane = makeParameterPlane(0, 4, 0, 4);
    CFace face(plane);
    CParCurve *curve = uvSegment(plane, 1, 1, 3, 1);  // along +u; the plane's normal is +z
    face.ListOfCONS.append(curve);
    ASSERT_GE(curve->parameters.count, 2);
    std::string said = captureStdout([&] { EXPECT_TRUE(checkFaceNormals(face, *curve)); });
    EXPECT_EQ(said, "");
    face.SenseData = true;  // the normal turns round: every sample is reported
    said = captureStdout([&] { EXPECT_TRUE(checkFaceNormals(face, *curve)); });
    EXPECT_EQ(testsupport::countOf(said, "normal at t="), curve->parameters.count);
}
