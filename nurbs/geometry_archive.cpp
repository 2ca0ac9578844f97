/*
 * Stores geometry inside binary archives as one string per object, holding its text record.
 * Writers render the object into a string stream and store the result whole. Readers take one
 * string, parse a NurbsSurf from it through the stream constructor, and destroy any surface
 * failing the status, knot and control-net checks. The NURBS writer compares the text size with
 * storeSize only to print warnings.
 */
#include "nurbs/geometry_archive.h"

#include <iostream>
#include <sstream>
#include <string>

#include "nurbs/nurbs_surf.h"

namespace {

// The surface read from one archive string; null when the archive failed, with
// *readFailed set.  An invalid surface is returned as it is.
NurbsSurf *surfaceFromArchive(Platform::CArchive &archive, bool *readFailed) {
    std::string text;
    archive >> text;
    *readFailed = archive.failed();
    if (archive.failed()) return nullptr;
    std::istringstream in(text);
    return new NurbsSurf(in);
}

bool isValidSurface(const NurbsSurf *s) {
    // Evaluation stops at the first failing test, so the knot vectors are dereferenced only when
    // present.
    return s->status == 1 && s->uKnots && s->vKnots && s->uKnots->isHealthy && s->vKnots->isHealthy &&
           s->controlNet;
}

}  // namespace

Platform::CArchive &writeGeometryToArchive(Platform::CArchive &archive, CParametricGeometry *geometry) {
    std::ostringstream text;
    // A null geometry stores an empty string.
    if (geometry) geometry->writeText(text);
    return archive << text.str();
}

Platform::CArchive &writeNurbsToArchive(Platform::CArchive &archive, NurbsSurf *surface) {
    std::ostringstream text;
    surface->write(text);
    const std::string record = text.str();
    // The text and its terminating zero, against the buffer the size estimate allows.
    const std::size_t needed = record.size() + 1;
    const int storeSize = surface->storeSize();
    // With storeSize 1000, a text of 1500 characters prints the first two lines; one of 3500 also
    // prints the third.
    if (needed > static_cast<std::size_t>(storeSize)) {
        std::cout << "trying with 3 times the store size." << std::endl;
        std::cout << "nu=" << surface->nuCtrlPts() << " nv = " << surface->nvCtrlPts() << " storeSize=" << storeSize
                  << std::endl;
        if (needed > 3 * static_cast<std::size_t>(storeSize))
            std::cout << "exception handling failed, data may be corrupt" << std::endl;
    }
    return archive << record;
}

NurbsSurf *readNurbsFromArchive(Platform::CArchive &archive) {
    bool readFailed = false;
    NurbsSurf *s = surfaceFromArchive(archive, &readFailed);
    if (readFailed) {
        std::cout << "local exception found." << std::endl;
        std::cout << "cause=" << archive.errorText().substr(0, 255) << std::endl;
        return nullptr;
    }
    if (!isValidSurface(s)) {
        std::cout << "skipping an invalid NURBS!" << std::endl;
        delete s;
        return nullptr;
    }
    return s;
}

CParametricGeometry *readGeometryFromArchive(Platform::CArchive &archive) {
    bool readFailed = false;
    NurbsSurf *s = surfaceFromArchive(archive, &readFailed);
    // The failure flag is not consulted here: a failed archive already gives null, which is
    // answered as it is.
    if (s && !isValidSurface(s)) {
        delete s;
        s = nullptr;
    }
    return s;
}
