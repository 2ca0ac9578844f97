#pragma once
// The sampled surface of the IGES reader: a surface sampled into a sparse 3D hash of nodes,
// each a surface point with its parameters, so that the parameters of a point near the surface
// can be guessed from the nearest node.  It turns model-space trimming curves into
// parameter-space curves: the first curve's start takes its start value from the nearest node,
// every later sample is projected from the parameters of the one before.
//
// One thread at a time: the hash lookups and the projection problem keep scratch state.

#include "containers/list.h"
#include "containers/sparse_hash.h"
#include "containers/vector.h"
#include "nurbs/projection_problems.h"

class CParametricGeometry;

class CDiscreteSurface {
public:
    // A node: the surface point and its parameters.
    class CNodeInfo {
    public:
        Vector point;       // three coordinates; empty until set
        double u, v;        // the parameters of the point
        double w;           // third parameter slot, 0
        double extra[3];    // unused triple, 0
        int tag;            // 0

        CNodeInfo() : point(), u(0.0), v(0.0), w(0.0), extra{0.0, 0.0, 0.0}, tag(0) {}
        CNodeInfo(const Vector &p, double pu, double pv) : point(p), u(pu), v(pv), w(0.0), extra{0.0, 0.0, 0.0}, tag(0) {}
        CNodeInfo(const CNodeInfo &o) : point(o.point), u(o.u), v(o.v), w(o.w), extra{o.extra[0], o.extra[1], o.extra[2]}, tag(o.tag) {}
        CNodeInfo &operator=(const CNodeInfo &o)
        {
            point = o.point;
            u = o.u;
            v = o.v;
            w = o.w;
            for (int k = 0; k < 3; ++k)
                extra[k] = o.extra[k];
            tag = o.tag;
            return *this;
        }
        virtual ~CNodeInfo() {}
    };

    CParametricGeometry *surface;             // not owned
    CSparse3DHash<CNodeInfo> nodes;           // origin node, cell size (-1 until built)
    CSimpleSurfacePointProjection projector;  // the projection onto the surface

    explicit CDiscreteSurface(CParametricGeometry *s) : surface(s), nodes(), projector() {}
    virtual ~CDiscreteSurface() { nodes.clear(); }

    // Samples the surface: its Greville abscissae in u (v) refined by nu (nv) values per
    // interval, every grid point a node; the cell size is the mean of the four boundary chords
    // divided by 30.
    void build(int nu, int nv);
    // The parameter-space curves of the model-space curves (new, the caller's): each curve
    // sampled (chord tolerance tol, or equal arc lengths for a curve of few samples), every
    // sample projected from the parameters of the one before (the first from the node nearest to
    // the first curve's start, searched within 1, 5 and 15 cell sizes), a curve built through the
    // parameters.  Empty when there are no curves, no node near the start ("no start value for
    // the trimming curves"), or the sampling degenerated ("degenerate sampled surface").
    ZQ::List<CParametricGeometry *> projectCurves(const ZQ::List<CParametricGeometry *> &curves, double tol);

    // The node nearest to p within r (strictly), false when there is none.
    bool nearestNode(const Vector &p, double r, CNodeInfo &found) const;

private:
    CDiscreteSurface(const CDiscreteSurface &) = delete;
    CDiscreteSurface &operator=(const CDiscreteSurface &) = delete;
};

// Nodes are placed by their point.
template <>
struct SparseHashPoint<CDiscreteSurface::CNodeInfo> {
    static double coord(const CDiscreteSurface::CNodeInfo &e, int axis) { return e.point.n > axis ? e.point[axis] : 0.0; }
};
