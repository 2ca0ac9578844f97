#pragma once
// The display entities of the tool window (all COpenGLEntity subclasses):
//   COpenGLMesh          the loaded mesh, shaded and lit from both sides;
//   COpenGLPoint         one point of the poly-line grid;
//   COpenGLVertexList    float vertices drawn as screen-aligned markers;
//   COpenGLVertexList_0  float vertices drawn as a thick red line strip;
//   COpenGLSeamError     the position and tangent errors of the seam samples;
//   COpenGLSasSurf       the NURBS patch of a face, shaded or as iso-lines, with distances.
// Each records its drawing into its display list when dirty (see COpenGLEntity).

#include "containers/list.h"
#include "containers/vertex.h"
#include "containers/vector.h"
#include "plugin/gl_entity.h"

class CColorCoding;
class CParametricGeometry;
class NurbsSurf;
namespace Mesh {
class CBaseMesh;
}

// ---------------------------------------------------------------------------------------------
// The mesh, drawn by its own render operation into the list; selected facets are drawn on every
// redraw in immediate mode.  The owner key is the mesh.
class COpenGLMesh : public COpenGLEntity {
public:
    Mesh::CBaseMesh *mesh;       // not owned
    CColorRGBA frontColor;       // r, g, b of the front material
    CColorRGBA backColor;        // r, g, b of the back material
    ZQ::List<int> selectedFacets;
    bool shaded;                 // record the mesh's render output
    int renderMode;              // handed to the mesh's render operation
    bool selectionOnly;          // no list: only the selected facets
    int pointSize;

    COpenGLMesh(const char *name, Mesh::CBaseMesh *mesh, float fr, float fg, float fb, float fa, float br,
                float bg, float bb, float ba);
    // The back colour is green.
    COpenGLMesh(const char *name, Mesh::CBaseMesh *mesh, float fr, float fg, float fb, float fa);
    // Sets the mesh's modified flag, so a later render of the mesh draws again.
    ~COpenGLMesh() override;
    int draw() override;

    // True (and dirty) when the value changes.
    bool setShaded(bool value);
    // A new mode sets the mesh's modified flag and marks the entity dirty.
    void setRenderMode(int mode);
    // Deletes the selected facets from the mesh with undo; false when none are selected.
    bool deleteSelectedFacets();
};

// ---------------------------------------------------------------------------------------------
// One point of the grid ("SelectedPoint", "HighlightPoint").
class COpenGLPoint : public COpenGLEntity {
public:
    CVertex<float, 3> position;
    CColorRGBA pointColor;  // r, g, b used
    bool flag;              // kept for the grid; not read here
    double pointSize;       // pixels

    COpenGLPoint();
    ~COpenGLPoint() override;
    int draw() override;
};

// ---------------------------------------------------------------------------------------------
// Float vertices drawn as markers of one shape, sized by the view.
class COpenGLVertexList : public COpenGLEntity {
public:
    int markerType;     // shape of glTools::drawMarker
    double markerSize;  // point size, and line width for shape 2
    bool useDepthTest;
    ZQ::List<CVertex<float, 3>> vertices;

    COpenGLVertexList();
    ~COpenGLVertexList() override;
    // Records nothing unless there are at least two vertices.
    int draw() override;
};

// Float vertices drawn as one thick red line strip, named "VertexList".
class COpenGLVertexList_0 : public COpenGLEntity {
public:
    ZQ::List<CVertex<float, 3>> vertices;

    COpenGLVertexList_0();
    ~COpenGLVertexList_0() override;
    // Records nothing unless there are at least two vertices.
    int draw() override;
};

// ---------------------------------------------------------------------------------------------
// One seam sample: the points of both sides and their unit normals.
struct CSeamPointError {
    CVertex<float, 3> point1;
    CVertex<float, 3> point2;
    CVector<float, 3> normal1;
    CVector<float, 3> normal2;

    // Four Vectors of three doubles, in the order of the fields.
    void set(const Vector &p1, const Vector &p2, const Vector &n1, const Vector &n2);
};

// The seam errors of a multi-patch run: a coloured point where the two sides are at least the
// position tolerance apart, and a line along the normal, growing with the logarithm of the ratio
// to the angle tolerance, where the normals differ by at least that tolerance.
class COpenGLSeamError : public COpenGLEntity {
public:
    ZQ::List<CSeamPointError> samples;
    double g0Tolerance;  // model units
    double g1Tolerance;  // degrees
    double pointSize;    // pixels
    double lengthScale;  // model length of one unit of the line length
    bool useDepthTest;   // for the G0 points; G1 lines are always depth-tested
    bool showG0;
    bool showG1;

    COpenGLSeamError(double g0Tolerance, double g1Tolerance, bool useDepthTest, double pointSize,
                     double lengthScale);
    ~COpenGLSeamError() override;
    int draw() override;

    // Neither marks the entity dirty.
    void clearSamples() { samples.clear(); }
    void appendSample(const CSeamPointError &sample) { samples.append(sample); }
    // Dirty when the value changes.
    void setShowG0(bool value);
    void setShowG1(bool value);
};

// ---------------------------------------------------------------------------------------------
// The patch of one face: shaded with two-sided lighting or as 6 by 6 iso-lines, optionally with
// its control net and its boundary curves, and the distances to the mesh as coloured points.
// A curve is drawn in the entity's colour.
class COpenGLSasSurf : public COpenGLEntity {
public:
    CColorCoding *colorCoding;  // not owned; no distance points while it is null
    ZQ::List<float> distances;  // six floats a sample: two not read, distance, x, y, z
    NurbsSurf *surface;         // not owned
    bool shaded;
    bool showControlNet;
    bool showDistances;

    COpenGLSasSurf(const CHollerithString &name, NurbsSurf *surface, float r, float g, float b, float a,
                   bool shaded, bool showControlNet, bool depthTest);
    ~COpenGLSasSurf() override;
    int draw() override;

    // Dirty.
    void setSurface(NurbsSurf *s);
    // Dirty when there are distances.
    void setShowDistances(bool value);
    // These answer the previous value and leave the entity clean.
    bool setDepthTest(bool value);
    bool setShaded(bool value);
    bool setShowControlNet(bool value);
    ZQ::List<float> &getDistances() { return distances; }
};
