/*
 * Writes faces to and reads them from two formats: a text record (mesh header lines, the base
 * surface, each loop's curves as a uv record plus an edge-curve record, then the free curves) and
 * a binary archive record with the same contents in fixed order. Writers substitute a degenerate
 * dummy for a missing edge curve so every loop curve keeps its two records. Readers skip unusable
 * curves without losing their place in the stream, hand loops to the face as outer loop first and
 * holes after, and delete whatever the face does not take. FaceInProgress keeps archive reading
 * free of leaks when a record is damaged.
 */
#include "toolbox/face_records.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "nurbs/geometry_archive.h"
#include "nurbs/knots.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/tokens.h"
#include "toolbox/topology.h"

namespace {

// The curve written in place of a missing edge curve: degree 1 on [0, 1], both control points at
// the origin.  The caller deletes it.
NurbsSurf *makeDummyEdgeCurve()
{
    const knots k(1, 1, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    NurbsSurf *dummy = new NurbsSurf(&k, nullptr);
    dummy->setControlPoint(0, 0, Vector(0.0, 0.0, 0.0));
    dummy->setControlPoint(1, 0, Vector(0.0, 0.0, 0.0));
    return dummy;
}

CParametricGeometry *edgeCurveOf(const CParCurve *c)
{
    return c->edge ? c->edge->curve : nullptr;
}

// Every uv curve, every existing edge curve and every free curve's uv curve is a NURBS.
bool curvesAreNurbs(const CFace &face)
{
    for (int i = 0; i < face.loops.count; ++i)
        for (int k = 0; k < face.loops[i]->numCurves(); ++k) {
            const CParCurve *c = face.loops[i]->curves[k];
            // writeFaceText static_casts these pointers to NURBS, so this check has to pass before
            // any of them is written.
            if (!dynamic_cast<NurbsSurf *>(c->uvCurveRef))
                return false;
            if (edgeCurveOf(c) && !dynamic_cast<NurbsSurf *>(edgeCurveOf(c)))
                return false;
        }
    for (int k = 0; k < face.ListOfCONS.count; ++k)
        if (!dynamic_cast<NurbsSurf *>(face.ListOfCONS[k]->uvCurveRef))
            return false;
    return true;
}

bool equalIgnoringCase(const std::string &a, const char *b)
{
    const std::size_t n = std::strlen(b);
    // Comparing lengths first keeps a prefix from matching, such as "Mesh" against "MeshType".
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Splits "key=value" at the first "="; a text without "=" is all key.
void splitAtEquals(const std::string &text, std::string &key, std::string &value)
{
    // With "MeshType=3" key is "MeshType" and value "3"; with "Face" at is npos, substr(0, npos)
    // gives the whole text and value stays empty.
    const std::size_t at = text.find('=');
    key = text.substr(0, at);
    value = at == std::string::npos ? std::string() : text.substr(at + 1);
}

// The header after the face line: the sense word (already scanned into `word`) and the three
// mesh lines.
void readFaceHeader(CFace &face, const char *word, std::istream &in)
{
    std::string key, value;
    splitAtEquals(word, key, value);
    // Only "SenseData=reverse" acts, and it toggles rather than sets, so a face already reversed
    // is turned back.
    if (equalIgnoringCase(key, "SenseData") && equalIgnoringCase(value, "reverse")) {
        std::cout << "reversing a face from .out" << std::endl;
        face.SenseData = !face.SenseData;
        face.clearRenderCache();
    }
    in >> std::ws;
    for (int i = 0; i < 3; ++i) {
        char line[1024];
        in.getline(line, sizeof line);
        // When getline fills the 1024-byte buffer without reaching a newline it marks the stream
        // failed with gcount 1023; clearing lets the next of the three reads take the remainder as
        // one of the mesh lines.
        if (in.fail() && !in.bad() && in.gcount() == sizeof line - 1)
            in.clear();  // a longer line: the rest is left for the next read
        splitAtEquals(line, key, value);
        // Exactly three lines are read whatever keys they carry, in any order; unknown keys are
        // ignored and atoi or atof give 0 for non-numeric text.
        if (equalIgnoringCase(key, "MeshType"))
            face.MeshType = std::atoi(value.c_str());
        else if (equalIgnoringCase(key, "MeshDistance"))
            face.MeshDistance = std::atof(value.c_str());
        else if (equalIgnoringCase(key, "MeshArcTol"))
            face.MeshArcTol = std::atof(value.c_str());
    }
}

// A count that must be readable and not negative.
bool readCount(std::istream &in, int &n)
{
    in >> n;
    return !in.fail() && n >= 0;
}

// One NURBS record; null (nothing left over) when the stream fails while reading it or the
// record is damaged.
NurbsSurf *readNurbsRecord(std::istream &in)
{
    NurbsSurf *s = new NurbsSurf(in);
    // A status other than 1 counts as damaged even when the stream is fine.
    if (in.fail() || s->status != 1) {
        delete s;
        return nullptr;
    }
    return s;
}

// Reads one loop's curves into `loop`; false when the stream fails.
bool readLoopCurves(std::istream &in, int count, CLoop &loop, CParametricGeometry *base)
{
    for (int k = 0; k < count; ++k) {
        NurbsSurf *uv = readNurbsRecord(in);
        // The edge record is read only after a good uv record; either failing ends the whole read,
        // since the stream position is then unknown.
        NurbsSurf *edgeCurve = uv ? readNurbsRecord(in) : nullptr;
        if (!edgeCurve) {
            delete uv;
            return false;
        }
        if (!uv->uKnots || !uv->uKnots->isHealthy) {
            delete uv;
            uv = nullptr;
        }
        // An edge curve shorter than 1e-8 is dropped; this is how the zero-length dummy written
        // for a missing edge curve reads back as missing, leaving an edge whose curve is null.
        if (!edgeCurve->uKnots || !edgeCurve->uKnots->isHealthy || edgeCurve->length() < 1e-8) {
            delete edgeCurve;
            edgeCurve = nullptr;
        }
        // Both records were consumed, so skipping the curve keeps the stream aligned for the next
        // one.
        if (!uv) {
            if (edgeCurve)
                std::cout << "face read: a curve without a usable uv curve is skipped" << std::endl;
            delete edgeCurve;
            continue;
        }
        CParCurve *c = new CParCurve(uv, base, false);
        c->edge = new CEdge(edgeCurve, base);
        c->facet(CParCurve::kSampleTolerance);
        loop.curves.append(c);
    }
    return true;
}

// The first loop read becomes the outer loop, every later one a hole; a loop the face refuses
// (no curve) is deleted.
void takeLoop(CFace &face, CLoop *loop, bool outer)
{
    // A loop refused by the face is deleted here, so the caller never keeps ownership.
    if (!(outer ? face.setOuterLoop(loop) : face.addInnerLoop(loop)))
        delete loop;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text record

bool writeFaceText(const CFace &face, std::ostream &out)
{
    // The header lines are in the stream before the NURBS checks, so a false answer leaves a
    // partial record written.
    out << "Face=" << '\n';
    out << "SenseData=" << (face.SenseData ? "reverse" : "forward") << '\n';
    out << "MeshType=" << face.MeshType << '\n';
    out << "MeshDistance=" << face.MeshDistance << '\n';
    out << "MeshArcTol=" << face.MeshArcTol << '\n';
    NurbsSurf *base = face.nurbsSurface();
    if (!base || !curvesAreNurbs(face))
        return false;
    base->write(out);
    out << '\n';
    out << face.loops.count << '\n';
    for (int i = 0; i < face.loops.count; ++i) {
        const CLoop &loop = *face.loops[i];
        out << loop.numCurves() << '\n';
        for (int k = 0; k < loop.numCurves(); ++k) {
            const CParCurve *c = loop.curves[k];
            static_cast<NurbsSurf *>(c->uvCurveRef)->write(out);
            out << '\n';
            // Relies on the curvesAreNurbs check above for the edge curve as well.
            if (NurbsSurf *edgeCurve = static_cast<NurbsSurf *>(edgeCurveOf(c))) {
                edgeCurve->write(out);
            } else {
                // The dummy keeps the two-records-per-curve layout that readLoopCurves expects.
                NurbsSurf *dummy = makeDummyEdgeCurve();
                dummy->write(out);
                delete dummy;
            }
            out << '\n';
        }
    }
    out << "ListOfCONS " << face.ListOfCONS.count << '\n';
    for (int k = 0; k < face.ListOfCONS.count; ++k) {
        static_cast<NurbsSurf *>(face.ListOfCONS[k]->uvCurveRef)->write(out);
        out << '\n';
    }
    return true;
}

std::ostream &writeFace(std::ostream &out, const CFace &face)
{
    if (!writeFaceText(face, out))
        std::cout << " face write failed. " << std::endl;
    return out;
}

std::ostream &writeFaceList(std::ostream &out, const CTopology &topology)
{
    for (int i = 0; i < topology.faces.count; ++i) {
        // A failed face is still followed by a newline and writing goes on with the next face.
        writeFace(out, *topology.faces[i]);
        out << '\n';
    }
    return out;
}

bool readFaceText(CFace &face, std::istream &in)
{
    // A missing face line only prints a message; reading continues.
    if (classifyGeometryToken(in, true) != tokenFLine)
        std::cout << "must have FACE= here!" << std::endl;
    char word[1024];
    // The word is consumed either way, but the mesh lines are read only when it starts with S or
    // s.
    if (scanGeometryToken(in, word, sizeof word, false) == tokenWord && (word[0] == 'S' || word[0] == 's'))
        readFaceHeader(face, word, in);

    NurbsSurf *base = readNurbsRecord(in);
    if (!base)
        return false;
    // A non-null answer is the text describing the fault; null means the surface is usable.
    if (const char *fault = baseSurfaceFault(base)) {
        std::cout << "face read: the base surface " << fault << std::endl;
        delete base;
        return false;
    }
    face.setBaseSurface(base);

    int loopCount = 0;
    // From here on a false answer leaves the face holding the new base surface and any loops
    // already taken.
    if (!readCount(in, loopCount))
        return false;
    // Loops are read one by one until the count is reached or the stream fails; the count never
    // sizes anything by itself.
    for (int l = 0; l < loopCount; ++l) {
        int curveCount = 0;
        if (!readCount(in, curveCount))
            return false;
        CLoop *loop = new CLoop;
        if (!readLoopCurves(in, curveCount, *loop, base)) {
            delete loop;
            return false;
        }
        takeLoop(face, loop, l == 0);
    }

    // The free-curve section is optional; without its token the face ends after the loops.
    if (classifyGeometryToken(in, false) == tokenListOfCONS) {
        int count = 0;
        if (!readCount(in, count))
            return false;
        for (int k = 0; k < count; ++k) {
            NurbsSurf *uv = readNurbsRecord(in);
            if (!uv)
                return false;
            face.ListOfCONS.append(new CParCurve(uv, base, true));
            face.deleteDisplayList();
        }
    }
    // The box is recomputed once, after every loop and free curve is in place.
    face.updateBox();
    return true;
}

std::istream &readFace(std::istream &in, CFace &face)
{
    if (!readFaceText(face, in))
        std::cout << "face read failed" << std::endl;
    return in;
}

bool checkFaceNormals(const CFace &face, CParCurve &curve)
{
    // At each sample parameter the side vector should point away from n x tangent; a positive dot
    // product only prints a message, and the answer is always true.
    for (int k = 0; k < curve.parameters.count; ++k) {
        const double t = curve.parameters[k];
        const Vector side = curve.sideVector(t, true);
        Vector n = curve.normalAt(t, 0.0);
        if (face.SenseData)
            for (int i = 0; i < n.n; ++i)
                n[i] = -n[i];
        const Vector c = normalizedVector(crossProduct(n, curve.tangentAt(t)));
        if (dotProduct(c, side) > 0.0)
            std::cout << "not acis-normal at t=" << t << std::endl;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Archive record

namespace {

// A NURBS as one archive string; anything else as an empty string, which reads back as nothing.
void writeNurbsOrEmpty(Platform::CArchive &archive, CParametricGeometry *g)
{
    // The reader gets null for the empty string, so non-NURBS geometry is lost on a round trip.
    if (NurbsSurf *s = dynamic_cast<NurbsSurf *>(g))
        writeNurbsToArchive(archive, s);
    else
        archive << std::string();
}

// The archive's count, failing it when the count is negative.
bool readArchiveCount(Platform::CArchive &archive, int &n, const char *what)
{
    std::int32_t value = 0;
    archive >> value;
    n = value;
    // A failed archive is checked before the sign, so n is not trusted until both tests pass.
    if (archive.failed())
        return false;
    if (n < 0) {
        archive.setFailed(std::string("negative ") + what + " count in a face record");
        return false;
    }
    return true;
}

}  // namespace

Platform::CArchive &writeTopologyToArchive(Platform::CArchive &archive, const CTopology &topology)
{
    // Per face: sense, mesh type, mesh distance, arc tolerance, base surface, loop count, then per
    // loop a curve count and a uv and an edge record per curve, then the free curves;
    // readArchiveFace reads all of it only when the topology version is above 4.
    archive << std::int32_t(topology.faces.count);
    for (int i = 0; i < topology.faces.count; ++i) {
        const CFace &face = *topology.faces[i];
        archive << std::int32_t(face.SenseData ? 1 : 0) << std::int32_t(face.MeshType) << face.MeshDistance
                << face.MeshArcTol;
        writeNurbsOrEmpty(archive, face.baseSurface);
        archive << std::int32_t(face.loops.count);
        for (int l = 0; l < face.loops.count; ++l) {
            const CLoop &loop = *face.loops[l];
            archive << std::int32_t(loop.numCurves());
            for (int k = 0; k < loop.numCurves(); ++k) {
                const CParCurve *c = loop.curves[k];
                writeNurbsOrEmpty(archive, c->uvCurveRef);
                if (NurbsSurf *edgeCurve = dynamic_cast<NurbsSurf *>(edgeCurveOf(c))) {
                    writeNurbsToArchive(archive, edgeCurve);
                } else {
                    // The dummy keeps every curve at two records; the archive reader has no length
                    // test, so it comes back as a zero-length edge curve rather than as none.
                    std::cout << "attention: saving a dummy-3d-curve" << std::endl;
                    NurbsSurf *dummy = makeDummyEdgeCurve();
                    writeNurbsToArchive(archive, dummy);
                    delete dummy;
                }
            }
        }
        archive << std::int32_t(face.ListOfCONS.count);
        for (int k = 0; k < face.ListOfCONS.count; ++k)
            writeNurbsOrEmpty(archive, face.ListOfCONS[k]->uvCurveRef);
    }
    return archive;
}

namespace {

// The parts of one face record while it is read; whatever is not handed to the topology is
// deleted when the record ends.
struct FaceInProgress {
    CParametricGeometry *base = nullptr;  // until a face owns it
    CFace *face = nullptr;
    CLoop *loop = nullptr;                // a loop not yet given to the face

    // Once a face exists it owns the base surface, so only one of the two is deleted; a pending
    // loop is deleted in either case.
    ~FaceInProgress()
    {
        delete loop;
        if (face)
            delete face;
        else
            delete base;
    }
    // Clearing both pointers leaves the destructor nothing to delete; loop is already null
    // whenever this is called.
    CFace *release()
    {
        CFace *f = face;
        face = nullptr;
        base = nullptr;
        return f;
    }
};

// Reads one face record; false (archive failed) when it is damaged.
bool readArchiveFace(Platform::CArchive &archive, CTopology &topology)
{
    const int version = topology.version;
    // Older records carry no header; meshType -1 then keeps the face's own mesh settings
    // unchanged.
    std::int32_t sense = 0, meshType = -1;
    double meshDistance = 10.0, meshArcTol = 1.0;
    if (version > 3)
        archive >> sense >> meshType >> meshDistance >> meshArcTol;

    FaceInProgress record;
    record.base = readGeometryFromArchive(archive);
    // A failed read is tested before null, since a null answer alone means an empty record.
    if (archive.failed())
        return false;
    if (!record.base) {
        archive.setFailed("face record without a base surface");
        return false;
    }
    if (const char *fault = baseSurfaceFault(record.base)) {
        archive.setFailed(std::string("face record whose base surface ") + fault);
        return false;
    }

    int loopCount = 0;
    if (!readArchiveCount(archive, loopCount, "loop"))
        return false;
    for (int l = 0; l < loopCount; ++l) {
        int curveCount = 0;
        if (!readArchiveCount(archive, curveCount, "curve"))
            return false;
        // Held in the record so a failure inside the curve loop deletes it.
        record.loop = new CLoop;
        for (int k = 0; k < curveCount; ++k) {
            CParametricGeometry *uv = readGeometryFromArchive(archive);
            CParametricGeometry *edgeCurve = readGeometryFromArchive(archive);
            if (archive.failed()) {
                delete uv;
                delete edgeCurve;
                return false;
            }
            if (!uv) {
                std::cout << "face read: a curve without uv curve is skipped" << std::endl;
                delete edgeCurve;
                continue;
            }
            CParCurve *c = new CParCurve(uv, record.base, false);
            // The edge curve may be null here when an empty string was read.
            c->edge = new CEdge(edgeCurve, record.base);
            c->facet(CParCurve::kSampleTolerance);
            record.loop->curves.append(c);
        }
        CLoop *loop = record.loop;
        record.loop = nullptr;
        // The first loop creates the face as its outer loop; each later one is offered as a hole
        // and deleted when refused.
        if (!record.face)
            record.face = new CFace(record.base, loop);
        else if (!record.face->addInnerLoop(loop))
            delete loop;
    }

    CFace *face = record.face;
    if (face && version > 3) {
        // A non-zero sense toggles the face's sense instead of setting it.
        if (sense != 0) {
            face->SenseData = !face->SenseData;
            face->clearRenderCache();
        }
        if (meshType >= 0) {
            face->MeshType = meshType;
            face->MeshDistance = meshDistance;
            face->MeshArcTol = meshArcTol;
        }
    }
    // Free curves are read even when no face was made, to keep the archive aligned, and then
    // deleted.
    if (version > 4) {
        int count = 0;
        if (!readArchiveCount(archive, count, "free curve"))
            return false;
        for (int k = 0; k < count; ++k) {
            CParametricGeometry *g = readGeometryFromArchive(archive);
            if (archive.failed()) {
                delete g;
                return false;
            }
            if (g && face) {
                // The free curves share the base surface, which the face owns.
                face->ListOfCONS.append(new CParCurve(g, record.base, true));
                face->deleteDisplayList();
            } else {
                delete g;
            }
        }
    }
    // A record without loops makes no face.
    if (face)
        topology.faces.append(record.release());
    // True even when no face was made: only a damaged record fails.
    return true;
}

}  // namespace

Platform::CArchive &readTopologyFromArchive(Platform::CArchive &archive, CTopology &topology)
{
    int faceCount = 0;
    // A failed or negative face count leaves the topology unchanged.
    if (!readArchiveCount(archive, faceCount, "face"))
        return archive;
    for (int f = 0; f < faceCount; ++f)
        if (!readArchiveFace(archive, topology))
            break;
    return archive;
}
