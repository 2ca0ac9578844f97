// NurbsSurf text record.
//
//   [GeoObject header]              (write only; found by the reader's probe)
//   [comment lines]                 each stored line as it is
//   [#Colour [r,g,b]]               colour at the Vector precision in force
//   [#bkColour [r,g,b]]
//   [Begin(Constraints)             from here on 16 significant digits
//    count
//    one record per constraint]
//   [reverse]                       u reversed
//   u knot vector
//   [reverse]                       v reversed (surfaces only)
//   v knot vector
//   P i,j = [x,y,z] w               one line per control point, u fastest
#include <cfloat>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

#include "nurbs/boundary_constraint.h"
#include "nurbs/knot_continuity_constraint.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/region_constraint.h"
#include "nurbs/relation_constraint.h"
#include "nurbs/single_constraint.h"
#include "nurbs/tokens.h"

namespace {

bool isWordToken(GeometryToken t) {
    return t == tokenWord || t == tokenCONS || t == tokenGeoObject || t == tokenCompositeCurve ||
           t == tokenMultiCONS || t == tokenListOfCONS || t == tokenNull;
}

// Restores the process-wide Vector precision on every way out of the writer.
struct VectorPrecisionGuard {
    int saved;
    VectorPrecisionGuard() : saved(vectorOutputPrecision) {}
    ~VectorPrecisionGuard() { vectorOutputPrecision = saved; }
};

const char *idText(const CHollerithString &id) { return id.text ? id.text : ""; }

// An empty constraint of a type code that has a class (every code but
// is_simple_geometry), for its read operation to fill.
CConstraint *newConstraintOfType(int code) {
    switch (code) {
    case boundaryConstraint:
        return new CBoundaryConstraint();
    case ijRegionConstraint:
        return new CIJRegionConstraint();
    case weightsConstraint:
        return new CFixWeightsConstraint();
    case ijRelationConstraint:
        return new CIJRelationConstraint();
    case singleCpConstraint:
        return new CIJSingleConstraint();
    case knotContinuityConstraint:
        return new CRemoveKnotsConstraint();
    default:
        return new CAllNormalsConstraint();
    }
}

// The largest net a record may ask for: it sizes the allocation before any point is read.
const long long maxRecordControlPoints = knots::maxCount;

}  // namespace

bool NurbsSurf::writeText(std::ostream &out) {
    VectorPrecisionGuard guard;
    for (const std::string &line : commentLines) out << line << '\n';
    if (colour.n == 3) {
        out << "#Colour ";
        writeVector(out, colour);
        out << '\n';
    }
    if (backColour.n == 3) {
        out << "#bkColour ";
        writeVector(out, backColour);
        out << '\n';
    }

    out.precision(16);
    vectorOutputPrecision = 16;
    if (constraints.count > 0) {
        out << "Begin(Constraints)" << '\n' << constraints.count << '\n';
        for (int k = 0; k < constraints.count; ++k) {
            if (constraints.items[k]) constraints.items[k]->write(out);
            out << '\n';
        }
    }

    bool knotsWritten = true;
    if (isReversedU()) out << "reverse" << '\n';
    if (uKnots) {
        uKnots->write(out);
        if (out.fail()) knotsWritten = false;
        out << '\n';
    } else {
        knotsWritten = false;
    }
    if (isSurface() && isReversedV()) out << "reverse" << '\n';
    if (vKnots) {
        vKnots->write(out);
        if (out.fail()) knotsWritten = false;
        out << '\n';
    } else {
        knotsWritten = false;
    }

    if (!controlNet) return false;
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            double w = 0.0;
            const Vector p = pointAndWeight(i, j, w);
            out << "P " << i << "," << j << " = ";
            writeVector(out, p);
            out << " " << w << '\n';
        }
    }
    return knotsWritten && !out.fail() && !out.bad();
}

bool NurbsSurf::write(std::ostream &out) {
    CGeoObject::write(out);
    return writeText(out);
}

bool NurbsSurf::read(std::istream &in, int unused) {
    const bool header = CGeoObject::read(in, unused);
    const bool body = readBody(in, false);
    return header && body;
}

bool NurbsSurf::readBody(std::istream &in, bool headerWordRead) {
    releaseAll();
    status = 1;
    weightsFixed = false;
    dim = 3;
    char buffer[1024];

    // A word met by a probe that is no header and no constraints line is the
    // word of the u direction.
    std::string pendingWord;
    if (headerWordRead) {
        CGeoObject::read(in, 0);
    } else {
        const GeometryToken t = scanGeometryToken(in, buffer, sizeof buffer, false);
        if (t == tokenGeoObject)
            CGeoObject::read(in, 0);
        else if (isWordToken(t))
            pendingWord = buffer;
    }

    // Comment lines: only the last colour and background colour lines are kept.
    std::string colourLine, backLine;
    while (pendingWord.empty() && in.good()) {
        in >> std::ws;
        if (!in.good() || in.peek() != '#') break;
        in.get();
        char rest[1022];
        in.getline(rest, sizeof rest);
        if (in.fail() || in.bad()) break;
        std::istringstream line(rest);
        std::string word;
        line >> word;
        if (word == "Colour") {
            readVector(line, colour);
            colourLine = std::string("#") + rest;
        } else if (word == "bkColour") {
            readVector(line, backColour);
            backLine = std::string("#") + rest;
        }
    }
    if (!colourLine.empty()) commentLines.push_back(colourLine);
    if (!backLine.empty()) commentLines.push_back(backLine);

    // Constraints.
    if (pendingWord.empty()) {
        const GeometryToken t = scanGeometryToken(in, buffer, sizeof buffer, true);
        if (t == tokenBLine) {
            int count = 0;
            in >> count;
            for (int c = 0; c < count && in.good(); ++c) {
                int code = 0;
                bool known = false;
                readConstraintType(in, code, &known);
                if (in.fail()) break;
                if (!known) {
                    status = 0;
                    return false;
                }
                if (code == simpleGeometryConstraint) {
                    std::cout << "unKnown constraint ";
                    writeConstraintType(std::cout, code);
                    std::cout << " found." << std::endl;
                    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
                    continue;
                }
                CConstraint *constraint = newConstraintOfType(code);
                constraint->read(in);
                if (in.fail()) {
                    delete constraint;
                    break;
                }
                if (!constraint->recordUsable) {
                    delete constraint;
                    continue;
                }
                replaceConstraint(constraint);
            }
        } else if (isWordToken(t)) {
            pendingWord = buffer;
        }
    }

    // u direction.
    if (pendingWord.empty() && isWordToken(scanGeometryToken(in, buffer, sizeof buffer, false)))
        pendingWord = buffer;
    if (pendingWord == "reverse") reverseU();
    pendingWord.clear();
    uKnots = new knots(in);
    if (!uKnots->isHealthy) {
        std::cout << "unheahlthy uknots." << std::endl;
        status = 0;
        return false;
    }

    // v direction.
    if (isWordToken(scanGeometryToken(in, buffer, sizeof buffer, false)) && std::string(buffer) == "reverse")
        reverseV();
    vKnots = new knots(in);
    if (!vKnots->isHealthy) {
        std::cout << "unheahlthy vknots." << std::endl;
        status = 0;
        return false;
    }

    const long long total = static_cast<long long>(uKnots->numCtrlPts()) * vKnots->numCtrlPts();
    if (total > maxRecordControlPoints) {
        std::cout << "too many control points: " << total << std::endl;
        status = 0;
        return false;
    }
    allocateControlNet();

    // Control points; the indices come from the lines, which may stand in any order,
    // but every point must be given exactly once.
    const int nu = nuCtrlPts(), nv = nvCtrlPts();
    std::vector<char> given(static_cast<size_t>(nu) * nv, 0);
    for (int c = 0; c < nu * nv; ++c) {
        char ch = 0;
        in >> ch;
        if (in.fail() || ch != 'P') {
            std::cout << "c!= 'P' " << "'";
            if (!in.fail()) std::cout << ch;
            std::cout << "' id=" << idText(identifier) << std::endl;
            for (int k = 0; k < 10; ++k) {
                char next = 0;
                in >> next;
                std::cout << "c=";
                if (!in.fail()) std::cout << next;
                std::cout << std::endl;
            }
            status = 0;
            return false;
        }
        int i = 0, j = 0;
        char comma = 0;
        in >> i >> comma >> j;
        if (in.fail() || comma != ',') {
            std::cout << " c!= ," << std::endl;
            status = 0;
            return false;
        }
        char equals = 0;
        in >> equals;
        if (in.fail() || equals != '=') {
            std::cout << " c!= =" << std::endl;
            status = 0;
            return false;
        }
        Vector point(3);
        readVector(in, point);
        double w = 0.0;
        in >> w;
        if (in.fail() || in.bad() || point.n != 3) {
            std::cout << "i=" << i << " j=" << j << " pin=";
            writeVector(std::cout, point);
            std::cout << " w=" << w << std::endl;
            status = 0;
            return false;
        }
        if (i < 0 || i >= nu || j < 0 || j >= nv) {
            std::cout << "control point index out of the net: i=" << i << " j=" << j << std::endl;
            status = 0;
            return false;
        }
        char &seen = given[static_cast<size_t>(i) + static_cast<size_t>(j) * nu];
        if (seen) {
            std::cout << "control point given twice: i=" << i << " j=" << j << std::endl;
            status = 0;
            return false;
        }
        seen = 1;
        if (w == 0.0 || !std::isfinite(w)) {
            std::cout << "invalid weight: i=" << i << " j=" << j << " w=" << w << std::endl;
            status = 0;
            return false;
        }
        Vector h(4);
        h[0] = point[0];
        h[1] = point[1];
        h[2] = point[2];
        h[3] = w;
        setControlPoint(i, j, h);
    }
    if (in.fail() || in.bad()) {
        std::cout << " inp failed" << std::endl;
        status = 0;
        return false;
    }

    // Constraints that name control points, rows or knots the net does not have
    // are dropped (each with its line).
    for (int k = constraints.count - 1; k >= 0; --k)
        if (constraints.items[k] && !constraints.items[k]->fitsNet(this, nu, nv)) constraints.removeAndDelete(k);

    // A record that ends the stream has no white space after it: skipping it there
    // would fail the stream of a record read whole.
    if (in.good()) in >> std::ws;
    rational = isRational(this);
    limitFitStep = false;
    checkControlPolygonInLineSearch = false;
    fitStepLimitFactor = DBL_MAX;
    return true;
}
