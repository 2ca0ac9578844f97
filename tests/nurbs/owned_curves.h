#pragma once
// A list of curves in the form the toolbox takes them (ZQ::Array<CParametricGeometry *>) that
// owns them: the curves are deleted with it, also those a test removed from the list.

#include <vector>

#include "containers/array.h"
#include "containers/vector.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs/line_curve.h"

struct OwnedCurves {
    ZQ::Array<CParametricGeometry *> list;
    std::vector<NurbsSurf *> owned;  // in the order added

    OwnedCurves() {}
    OwnedCurves(const OwnedCurves &) = delete;
    OwnedCurves &operator=(const OwnedCurves &) = delete;
    ~OwnedCurves()
    {
        for (NurbsSurf *c : owned)
            delete c;
    }

    NurbsSurf *add(NurbsSurf *c)
    {
        list.append(c);
        owned.push_back(c);
        return c;
    }
    // The i-th curve added.
    NurbsSurf *operator[](int i) const { return owned[i]; }
    // The position in the order added, or -1.
    int indexOf(const CParametricGeometry *c) const
    {
        for (size_t i = 0; i < owned.size(); ++i)
            if (owned[i] == c)
                return int(i);
        return -1;
    }
};

// A planar segment from (ax, ay) to (bx, by).
struct Segment {
    double ax, ay, bx, by;
};

// Straight curves from planar segments, in the order given.
struct SegmentSet : OwnedCurves {
    explicit SegmentSet(const std::vector<Segment> &segments)
    {
        for (const Segment &s : segments)
            add(makeLineCurve(Vector(s.ax, s.ay, 0), Vector(s.bx, s.by, 0)));
    }
};
