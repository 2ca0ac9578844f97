/*
 * Writes geometry as text: one object's record to a file, and two NurbsSurf dumps, the control net
 * to standard output and a "bs3_face" record to a file. It also reports the text for an errno
 * value, either in a message box or as a string the caller owns. The error helpers share
 * systemText, which copies strerror's text into a new buffer, so a later strerror call cannot
 * change it. showLastError and lastErrorText read errno when they are called, so they must run
 * before any other call that may set it.
 */
#include "nurbs/geometry_dumps.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "nurbs/geo_object.h"
#include "nurbs/nurbs_surf.h"
#include "platform/message_box.h"

bool writeObjectToFile(const char *path, CGeoObject *object, bool append) {
    if (!path || !object) return false;
    // With append, earlier records stay in the file; otherwise trunc empties an existing file, so
    // it holds only this record.
    std::ofstream out(path, append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    if (!out) return false;
    object->write(out);
    out << '\n';
    out.flush();
    // The flush comes first, so a write error that is still buffered shows in fail() before the
    // stream closes.
    return !out.fail();
}

namespace {

std::unique_ptr<char[]> systemText(int code) {
    const char *text = std::strerror(code);
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[n + 1]);
    std::memcpy(copy.get(), text, n + 1);
    return copy;
}

}  // namespace

void showSystemError(int code) {
    if (code == 0) return;
    const std::unique_ptr<char[]> text = systemText(code);
    // When no system text could be copied, the text is empty, but the box still shows with its
    // caption.
    Platform::messageBox(text ? text.get() : "", "Error", Platform::MB_OK | Platform::MB_ICONINFORMATION);
}

void showLastError() { showSystemError(errno); }

std::unique_ptr<char[]> lastErrorText() {
    // errno is read once, so the zero test and the lookup see the same value.
    const int code = errno;
    if (code == 0) return nullptr;
    return systemText(code);
}

// ---------------------------------------------------------------------------
// NurbsSurf dumps

void NurbsSurf::dumpControlNet() {
    // n is the highest control-point index, so each direction has n + 1 points; a missing knot
    // vector prints degree 0 and n 0.
    const int nU = uKnots ? uKnots->n : 0, nV = vKnots ? vKnots->n : 0;
    std::cout << "degree p=" << (uKnots ? uKnots->p : 0) << " n=" << nU << std::endl;
    std::cout << "degree q=" << (vKnots ? vKnots->p : 0) << " m=" << nV << std::endl;
    // v is the outer loop and u the inner one; both the label [j,i] and pointAndWeight take the u
    // index first.
    for (int i = 0; i <= nV; ++i)
        for (int j = 0; j <= nU; ++j) {
            double w = 1.0;
            const Vector p = pointAndWeight(j, i, w);
            std::cout << "[" << j << "," << i << "] " << p << " w=" << w << std::endl;
        }
}

void NurbsSurf::exportBs3Face(const std::string &path) {
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    // The stream is opened before the knot test, so a missing knot vector still leaves the file
    // truncated and empty.
    if (!out || !uKnots || !vKnots) return;
    out << "bs3_face f rat \\" << '\n';
    out << "degree_u " << uKnots->p << " nctl_u " << uKnots->n + 1 << " \\" << '\n';
    out << "degree_v " << vKnots->p << " nctl_v " << vKnots->n + 1 << " \\" << '\n';
    const struct {
        const char *word;
        knots *k;
    } vectors[2] = {{"knot_u", uKnots}, {"knot_v", vKnots}};
    for (const auto &v : vectors) {
        out << v.word;
        // This writes indices 1 through n + p of value; for n = 3 and p = 2 that is the five
        // values 1 to 5.
        for (int k = 1; k <= v.k->n + v.k->p; ++k) out << ' ' << v.k->value(k);
        out << " \\" << '\n';
    }
    // Here u is the outer loop, the opposite of dumpControlNet. "ctl_pt" comes before the first
    // point only, and each point is written as x y z and its weight, with every line ending in a
    // continuation backslash.
    for (int i = 0; i <= uKnots->n; ++i)
        for (int j = 0; j <= vKnots->n; ++j) {
            double w = 1.0;
            const Vector p = pointAndWeight(i, j, w);
            if (i == 0 && j == 0) out << "ctl_pt";
            out << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << ' ' << w << " \\" << '\n';
        }
}
