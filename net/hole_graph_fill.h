#pragma once
// Hole filling of every hole of a flat mesh at once, on the graph of its boundary edges: one
// wedge per boundary corner (the boundary edge entering the corner and the one leaving it), and
// the wedge of smallest angle cut off by a triangle until the smallest angle reaches a limit.

#include "net/graph_algorithm.h"

class CFlatMesh;

// A graph vertex standing for a mesh vertex (its number) with the boundary corner angle there.
class GraphPolyVertex : public GraphAlgorithm::Vertex {
public:
    double angle;  // radians; uncomputedAngle until computed

    static const double uncomputedAngle;  // 100 pi: sorts after every real angle

    explicit GraphPolyVertex(int vertex) : angle(uncomputedAngle) { number = vertex; }
    ~GraphPolyVertex() override {}

    // By mesh vertex number.
    bool isLess(const GraphAlgorithm::Vertex &other) const override { return number < other.number; }
    // Writes the number.
    void print(std::ostream &out) const override;
    int getIndex() const { return number; }
};

// A boundary corner: the stored boundary edge ending at the corner vertex and the one starting
// there, and the hole's angle at the corner.
struct CWedge {
    GraphAlgorithm::Edge *incoming;
    GraphAlgorithm::Edge *outgoing;
    double angle;

    CWedge(GraphAlgorithm::Edge *in, GraphAlgorithm::Edge *out)
        : incoming(in), outgoing(out), angle(GraphPolyVertex::uncomputedAngle)
    {
    }
};

// The order of the wedge list: by angle, ascending.
bool wedgeLess(const CWedge &a, const CWedge &b);
// Graph vertices by their stored angle, ascending.
bool lessByVertexAngle(const GraphPolyVertex &a, const GraphPolyVertex &b);

// The angle of the corner of a vertex with exactly two boundary neighbours, stored in v; false
// (angle uncomputedAngle) when it has another count of neighbours, an edge or a facet normal is
// missing, or the corner's triangle leans too far from the facets beside it.
bool computeBoundaryVertexAngle(CFlatMesh &mesh, GraphPolyVertex &v, GraphAlgorithm::Graph &graph);

// Closes the holes of the mesh: cuts the wedge of smallest angle (or, among fewer than 500
// wedges, a smaller neighbour of a nearly straight corner) by the triangle across it while that
// angle is below stopAngle; the new triangles face like the facets around them and are recorded
// as one undo item. Rebuilds the polygon-edge list and sets the modified flag. False only when the mesh has fewer than two
// polygon-edge records.
bool fillHolesOnBoundaryGraph(CFlatMesh &mesh, double stopAngle);
