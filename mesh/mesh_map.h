#pragma once
// CMeshMap: the map from the vertices of one polygon mesh (the source) to those of another (the
// target) describing the same object, as a rule in another shape: per source vertex the index of
// its partner vertex in the target, or -1. Several source vertices may share a partner.
//
// The builder tries the kinds of map in a fixed order and keeps the first that passes the valence
// test (every mapped vertex has the valence of its partner): the identity, polygon by polygon
// (forward, then with reversed corner order), nearest vertex (small sources only), the walk across
// the polygons from a matching border corner, and at last picking seeds of a rare valence and
// growing the map from their rings. Meshes of different counts or valence histograms get the
// picking map at once. Progress and the kind of map tried are lines on the standard output.
//
// Once built, the map answers displacements (partner position - source position), moves the
// target's vertices along them (blendTarget), maps a source of another topology from one seed pair
// and deforms it onto the target (linearMap), and turns the displacements into a radial-basis
// deformation of space (createRbfMapping).
//
// The map owns neither mesh; both must outlive it. The valences the builders compare exist only
// while a build runs (the build computes the meshes' derived data at its start and frees it at its
// end), so fits() and the builders are called from inside build only.

#include "containers/histogram_item.h"
#include "containers/list.h"
#include "containers/set.h"
#include "containers/vertex.h"

class CFlatMesh;
class Vector;
class iPolScatteredData;

// The seed of the linear mapping: the target mesh and one pair of corresponding vertices.
struct MapSeed {
    CFlatMesh *mesh;
    int sourceVertex;
    int targetVertex;
};

class CMeshMap {
public:
    bool valid;  // result of the last build
    CFlatMesh *source;
    CFlatMesh *target;
    ZQ::List<int> vertexMap;  // per source vertex: the partner in the target, or -1
    int sourceFacetCount;
    int targetFacetCount;
    int sourceVertexCount;
    int targetVertexCount;
    ValenceHistogram sourceValences;
    ValenceHistogram targetValences;
    CVertex<float, 3> scratchSource;
    CVertex<float, 3> scratchTarget;

    // No meshes: the build answers false.
    CMeshMap();
    CMeshMap(CFlatMesh *source, CFlatMesh *target);

    // Replace one mesh and answer a new build.
    bool setSource(CFlatMesh *mesh);
    bool setTarget(CFlatMesh *mesh);

    // The builder; answers (and stores in valid) whether a map passed the valence test.
    bool build();
    // The valence test of the current map: one entry per source vertex, and every partner inside
    // the target of the same valence as its source vertex (entries of -1 are not tested).
    bool fits();

    // Pairs polygon i of the source with polygon i of the target (equal polygon counts only),
    // corner j with corner offset + j, or (offset - j) mod n when reversed.
    void mapByPolygons(bool reversed, int offset);
    // Every source vertex to the nearest target vertex closer than 1e10, else -1.
    void mapByNearestVertex();
    // The walk across shared edges from the best matching border corner of both meshes.
    void mapByPolygonWalk();
    // Seeds among the vertices of a rare valence, grown outwards ring by ring; polygon by index
    // for meshes of equal polygon counts and different vertex counts.
    void mapByPicking();

    // The positions of source vertex i and of its partner; false when i lies outside the map or is
    // unmapped (the source point is filled whenever i lies inside the map).
    bool getPair(int i, CVertex<float, 3> &sourcePoint, CVertex<float, 3> &targetPoint);
    // Partner position - source position (d made three components); false when getPair fails.
    bool getDisplacement(int i, Vector &d);
    bool getDisplacement(int i, CVector<float, 3> &d);
    // Sets the entry of source vertex i to -1; false without a source or for i outside it.
    bool unmapVertex(int i);
    // The first source vertex whose partner is t, or -1.
    int findSourceVertex(int t) const;
    // Sets every mapped target vertex to P(i) - factor d(i), d the displacement of its source
    // vertex i (factor -1 leaves it, 0 puts it onto the source vertex, 1 mirrors it there); marks
    // the target modified. True.
    bool blendTarget(double factor);

    // Maps the source onto seed.mesh (which becomes the target) from the seed pair by growth over
    // the source's rings, predicting each neighbour's partner by the displacement of its mapped
    // neighbour; deletes the source polygons left with an unmapped corner (with undo) and moves
    // every mapped source vertex onto its partner. An invalid seed changes nothing.
    void linearMap(MapSeed seed);
    // A new, solved thin-plate interpolator (owned by the caller) of the displacements at about
    // pointCount mapped source vertices spread evenly over the source.
    iPolScatteredData *createRbfMapping(int pointCount);

private:
    CMeshMap(const CMeshMap &) = delete;
    CMeshMap &operator=(const CMeshMap &) = delete;

    // Empties both histograms and counts every vertex of each mesh into its histogram.
    void countValences();
    void clearDerivedData();
};

// Thins the mapped source vertices to about pointCount spread evenly over the source: a grid whose
// cell size is tuned (at most 13 passes) until about pointCount cells are occupied, one vertex per
// cell (the one nearest to the cell's centroid), appended in ascending cell order. A pointCount
// below 1 selects nothing. Always true.
bool selectSpreadVertices(CFlatMesh *mesh, CMeshMap &map, int pointCount, ZQ::List<int> &vertices);
