// The display entities of the tool window, recorded and called off-screen.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "mesh/flat_mesh.h"
#include "display/color_coding.h"
#include "nurbs/nurbs_surf.h"
#include "plugin/gl_entities.h"
#include "support/gl_offscreen.h"
#include "tests/plugin/plugin_fixtures.h"

using plugintest::FinishedContext;
using plugintest::gridSurface;

namespace {

// What one draw produced in feedback mode: the line segments both one by one and chained into
// strips, the points, and the number of polygons.
struct Capture {
    std::vector<std::vector<gltest::CFeedbackVertex>> strips;  // line strips by connectivity
    std::vector<std::pair<gltest::CFeedbackVertex, gltest::CFeedbackVertex>> segments;
    std::vector<gltest::CFeedbackVertex> points;
    int triangles = 0;
};

// Compares window coordinates to a thousandth of a pixel and depth more tightly; drawn() uses it
// to decide whether a segment continues the previous strip.
bool same(const gltest::CFeedbackVertex &a, const gltest::CFeedbackVertex &b)
{
    return std::fabs(a.x - b.x) < 1e-3 && std::fabs(a.y - b.y) < 1e-3 && std::fabs(a.z - b.z) < 1e-6;
}

Capture drawn(COpenGLEntity &e)
{
    // Between begin() and end() the draw is recorded as primitives in window coordinates instead
    // of being rasterised; a negative result from end() fails the check.
    gltest::CFeedbackCapture feedback(2000000);
    feedback.begin();
    e.draw();
    EXPECT_GE(feedback.end(), 0);
    Capture c;
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives()) {
        if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN) {
            c.segments.push_back({p.vertices[0], p.vertices[1]});
            // A new strip starts whenever a segment does not begin where the last strip ended. A
            // polyline of n points therefore becomes one strip of n vertices, while separate
            // strokes become separate strips.
            if (c.strips.empty() || !same(c.strips.back().back(), p.vertices[0]))
                c.strips.push_back({p.vertices[0]});
            c.strips.back().push_back(p.vertices[1]);
        } else if (p.token == GL_POINT_TOKEN) {
            c.points.push_back(p.vertices[0]);
        } else if (p.token == GL_POLYGON_TOKEN) {
            // Every polygon token counts once, whatever its vertex count.
            ++c.triangles;
        }
    }
    return c;
}

void expectColour(const gltest::CFeedbackVertex &v, float r, float g, float b, const char *what)
{
    // Each channel may be off by 2e-3, about half of an 8-bit colour step.
    EXPECT_NEAR(v.color[0], r, 2e-3) << what;
    EXPECT_NEAR(v.color[1], g, 2e-3) << what;
    EXPECT_NEAR(v.color[2], b, 2e-3) << what;
}

class EntityView : public ::testing::Test {
protected:
    // Every test of this fixture gets its own 512 x 512 off-screen context.
    FinishedContext gl{512, 512};
    // A 512 x 512 view of [-h, h]^2.
    void view(double h)
    {
        ASSERT_TRUE(gl.valid());
        glViewport(0, 0, 512, 512);
        // One unit spans 256 / h pixels and the origin sits at pixel 256; for view(10) that is
        // 25.6 pixels a unit.
        gltest::setOrthoView(-h, h, -h, h, -100, 100);
    }
};

CVertex<float, 3> vertex(float x, float y, float z)
{
    return CVertex<float, 3>(x, y, z);
}

// A unit icosphere: the icosahedron split twice, every triangle counter-clockwise from outside.
std::unique_ptr<CFlatMesh> icosphere()
{
    // t is the golden ratio; the twelve points (0, ±1, ±t) in cyclic order are the icosahedron's
    // corners, pushed onto the unit sphere just below.
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<Vector> v = {Vector(-1, t, 0), Vector(1, t, 0),   Vector(-1, -t, 0), Vector(1, -t, 0),
                             Vector(0, -1, t), Vector(0, 1, t),   Vector(0, -1, -t), Vector(0, 1, -t),
                             Vector(t, 0, -1), Vector(t, 0, 1),   Vector(-t, 0, -1), Vector(-t, 0, 1)};
    std::vector<std::vector<int>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (Vector &p : v)
        p.normalize();
    for (int level = 0; level < 2; ++level) {
        std::map<std::pair<int, int>, int> middle;
        // The midpoint of each undirected edge is made once and remembered by its sorted index
        // pair. The two triangles that share an edge therefore use one vertex instead of two
        // duplicates.
        auto mid = [&](int a, int b) {
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            auto it = middle.find(key);
            if (it != middle.end())
                return it->second;
            Vector m = vectorSum(v[size_t(a)], v[size_t(b)]);
            m.normalize();
            v.push_back(m);
            return middle[key] = int(v.size()) - 1;
        };
        std::vector<std::vector<int>> next;
        for (const auto &tri : f) {
            const int a = mid(tri[0], tri[1]), b = mid(tri[1], tri[2]), c = mid(tri[2], tri[0]);
            // Each triangle splits into its three corner triangles and the middle one, all keeping
            // the parent's winding. Faces go 20 to 80 to 320 and vertices 12 to 42 to 162.
            next.push_back({tri[0], a, c});
            next.push_back({tri[1], b, a});
            next.push_back({tri[2], c, b});
            next.push_back({a, b, c});
        }
        f = next;
    }
    std::vector<float> coordinates;
    for (const Vector &p : v)
        for (int k = 0; k < 3; ++k)
            coordinates.push_back(float(p[k]));
    std::vector<int> records;
    for (const auto &tri : f) {
        // Each facet record is 1, then the vertex count 3, then the three vertex indices.
        records.push_back(1);
        records.push_back(3);
        records.insert(records.end(), tri.begin(), tri.end());
    }
    return std::unique_ptr<CFlatMesh>(
        new CFlatMesh(int(v.size()), int(f.size()), coordinates.data(), records.data()));
}

}  // namespace

TEST_F(EntityView, SinglePoint)
{
    view(10);
    // Depth test is switched on first to show that drawing the point leaves it off.
    glEnable(GL_DEPTH_TEST);
    COpenGLPoint p;
    p.position = vertex(1, 2, 0);
    p.pointColor.set(0.0f, 1.0f, 1.0f, 1.0f);
    p.pointSize = 4.0;
    const Capture c = drawn(p);
    ASSERT_EQ(c.points.size(), 1u);
    expectColour(c.points[0], 0, 1, 1, "point colour");
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));  // no bracket: the list switches it off
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    // The point size set on the entity stays in effect after the draw.
    EXPECT_EQ(size, 4.0f);
}

TEST_F(EntityView, VertexLists)
{
    view(10);
    glLineWidth(1.5f);
    COpenGLVertexList markers;
    markers.vertices.append(vertex(0, 0, 0));
    EXPECT_EQ(drawn(markers).segments.size(), 0u);  // one vertex: nothing recorded
    // draw() clears the dirty flag even when the list it recorded is empty.
    EXPECT_FALSE(markers.isDirty());

    markers.vertices.append(vertex(3, 0, 0));
    markers.vertices.append(vertex(-3, 2, 0));
    markers.markerType = 0;  // the plus: two strokes a vertex
    markers.markerSize = 3.0;
    markers.setColor(0.2, 0.4, 0.6);
    const Capture c = drawn(markers);
    // Three vertices with two strokes each give six strips.
    ASSERT_EQ(c.strips.size(), 6u);
    for (const auto &stroke : c.strips)
        expectColour(stroke[0], 0.2f, 0.4f, 0.6f, "marker colour");
    // Half-size 1/300 of the model width: 20 / 300 units, 512 / 300 pixels.
    EXPECT_NEAR(c.strips[4][1].x - c.strips[4][0].x, 2.0 * 512.0 / 300.0, 1e-2);
    // Strip 4 is the horizontal stroke of the third vertex, at x = -3: 256 - 3 * 25.6 pixels,
    // minus the half-size.
    EXPECT_NEAR(c.strips[4][0].x, 256.0 - 3.0 * 512.0 / 20.0 - 512.0 / 300.0, 1e-2);

    // Shape 2 sets the line width too, inside the bracket.  (Squares are line loops, which the
    // off-screen library does not replay from a list in feedback mode: drawn, not captured.)
    markers.markerType = 2;
    // markerType is a plain field, so invalidate() makes draw() record the list again with the new
    // shape.
    markers.invalidate();
    markers.draw();
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // The marker's own width is set inside its bracket, so the 1.5 set before the draw is back
    // afterwards.
    EXPECT_EQ(width, 1.5f);
    glFinish();

    COpenGLVertexList_0 line;
    EXPECT_STREQ(line.name.text, "VertexList");
    line.vertices.append(vertex(0, 0, 0));
    EXPECT_EQ(drawn(line).segments.size(), 0u);
    line.vertices.append(vertex(2, 2, 0));
    line.vertices.append(vertex(4, 0, 0));
    line.invalidate();
    const Capture l = drawn(line);
    ASSERT_EQ(l.strips.size(), 1u);
    EXPECT_EQ(l.strips[0].size(), 3u);
    // Without setColor this list draws in red.
    expectColour(l.strips[0][0], 1, 0, 0, "red");
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.5f);
}

TEST_F(EntityView, SeamErrorsFollowTheirTolerances)
{
    view(60);
    // The figures below read these arguments as a position tolerance of 0.5, an angle tolerance of
    // 0.1 degrees, a clamp of 5 and a scale of 10: the longest line is 5 * 10 = 50.
    COpenGLSeamError errors(0.5, 0.1, false, 5.0, 10.0);
    EXPECT_TRUE(errors.showG0);
    EXPECT_TRUE(errors.showG1);

    const double degree = 3.14159265358979323846 / 180.0;
    struct Sample {
        double gap;    // distance of the two points
        double angle;  // degrees (chord of the normals)
    };
    // Seam samples along x, 10 units apart.
    const Sample table[] = {{0.5, 0.1 * (1 + 1e-9)}, {0.25, 0.5}, {1.0, 2.0}, {0.0, 20.0}, {0.0, 0.05}};
    for (int k = 0; k < 5; ++k) {
        CSeamPointError s;
        const double x = -40.0 + 20.0 * k;
        s.set(Vector(x, 0.0, 0.0), Vector(x + table[k].gap, 0.0, 0.0), Vector(0.0, 1.0, 0.0),
              Vector(table[k].angle * degree, 1.0, 0.0));
        errors.appendSample(s);
    }
    const Capture c = drawn(errors);

    // Position errors: 0.5 and 1.0 (at the tolerance and above) on the six-band scale [0, 1.5].
    ASSERT_EQ(c.points.size(), 2u);
    // The scale runs from 0 to 1.5, three times the 0.5 tolerance; the gaps 0.25 and 0 are below
    // tolerance and draw no point.
    const CColorRGBA atTolerance = glTools::colorBands6(0.5, 0.0, 1.5);
    const CColorRGBA above = glTools::colorBands6(1.0, 0.0, 1.5);
    expectColour(c.points[0], atTolerance.red, atTolerance.green, atTolerance.blue, "G0 at the tolerance");
    expectColour(c.points[1], above.red, above.green, above.blue, "G0 above");

    // Tangent errors: length ln(a / tol) clamped to [0, 5] times the scale.
    ASSERT_EQ(c.segments.size(), 4u);
    // 120 units across 512 pixels.
    const double pixels = 512.0 / 120.0;
    struct Expected {
        double length;
        bool red;
    };
    // ln(0.1 / 0.1) = 0 for sample 0, ln(0.5 / 0.1) = ln 5 for sample 1, ln(2 / 0.1) = ln 20 for
    // sample 2, and ln 200 clamped to 5 for sample 3, each times the scale of 10; sample 4 at 0.05
    // draws no line.
    const Expected expected[] = {{0.0, false}, {std::log(5.0) * 10.0, false}, {std::log(20.0) * 10.0, true},
                                 {50.0, true}};
    for (int k = 0; k < 4; ++k) {
        const auto &s = c.segments[size_t(k)];
        // Each line points along +y, so its y extent is its drawn length in pixels.
        EXPECT_NEAR(s.second.y - s.first.y, expected[k].length * pixels, 1e-2) << k;
        if (expected[k].red)
            expectColour(s.first, 1, 0, 0, "red");
        else
            expectColour(s.first, 1.0f, 0.0784f, 0.57657f, "pink");
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));  // the G1 lines switch it on

    // The switches mark the entity dirty only when they change.
    errors.setShowG1(true);
    EXPECT_FALSE(errors.isDirty());
    errors.setShowG1(false);
    EXPECT_TRUE(errors.isDirty());
    const Capture g0Only = drawn(errors);
    // With G1 off only the two G0 points remain.
    EXPECT_EQ(g0Only.segments.size(), 0u);
    EXPECT_EQ(g0Only.points.size(), 2u);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));  // G0 points without depth test
    errors.setShowG1(true);
    EXPECT_TRUE(errors.isDirty());
    errors.setShowG0(false);
    // Turning G0 off as well removes the points.
    EXPECT_EQ(drawn(errors).points.size(), 0u);

    // Samples change without dirtying; an empty list records two empty primitives.
    errors.clearSamples();
    EXPECT_FALSE(errors.isDirty());
    errors.invalidate();
    EXPECT_EQ(drawn(errors).segments.size(), 0u);
}

TEST_F(EntityView, SurfaceShadedIsoLinesAndControlNet)
{
    view(8);
    std::unique_ptr<NurbsSurf> s = gridSurface(7, 7, 3, 3);
    // The colour is 0.2, 0.3, 0.4 with alpha 1; the checks below show the flags give showDistances
    // and depthTest on, with no colour coding yet.
    COpenGLSasSurf entity(CHollerithString("Face 1"), s.get(), 0.2f, 0.3f, 0.4f, 1.0f, true, false, true);
    EXPECT_STREQ(entity.name.text, "Face 1");
    EXPECT_EQ(entity.colorCoding, nullptr);
    EXPECT_TRUE(entity.showDistances);
    EXPECT_TRUE(entity.depthTest);
    EXPECT_EQ(entity.color.blue, 0.4f);

    Capture c = drawn(entity);
    // The shaded patch is 16 by 16 quads, each giving two triangles.
    EXPECT_EQ(c.triangles, 2 * 16 * 16);  // quad strips of the shaded patch
    EXPECT_EQ(c.segments.size(), 0u);     // depth-tested: no boundary curves

    // Iso-lines: 6 by 6 lines of 31 points.
    EXPECT_TRUE(entity.setShaded(false));
    // The switch leaves the dirty flag alone, so invalidate() comes before the next draw.
    EXPECT_FALSE(entity.isDirty());
    entity.invalidate();
    c = drawn(entity);
    EXPECT_EQ(c.triangles, 0);
    // Six iso-lines in each parameter direction give 12 strips of 31 points each.
    ASSERT_EQ(c.strips.size(), 12u);
    for (const auto &strip : c.strips)
        EXPECT_EQ(strip.size(), 31u);

    // With the control net only the net.
    EXPECT_FALSE(entity.setShowControlNet(true));
    EXPECT_TRUE(entity.setDepthTest(false));
    EXPECT_FALSE(entity.isDirty());
    entity.invalidate();
    c = drawn(entity);
    EXPECT_EQ(c.triangles, 0);
    // The 7 by 7 control net gives 7 row and 7 column polylines, and 2 * 49 points in feedback.
    EXPECT_EQ(c.strips.size(), 7u + 7u);
    EXPECT_EQ(c.points.size(), 2u * 49u);

    // Shaded without depth test: the patch (boundary curves come with the iso-parametric curves).
    entity.setShaded(true);
    entity.setShowControlNet(false);
    entity.invalidate();
    c = drawn(entity);
    // Without depth test the shaded patch is drawn as well, with the same 2 * 16 * 16 triangles.
    EXPECT_EQ(c.triangles, 2 * 16 * 16);
}

TEST_F(EntityView, SurfaceDistances)
{
    view(8);
    std::unique_ptr<NurbsSurf> s = gridSurface(4, 4, 3, 3);
    COpenGLSasSurf entity(CHollerithString("Face 2"), s.get(), 1, 1, 1, 1, false, false, true);
    entity.draw();
    entity.setShowDistances(false);
    EXPECT_FALSE(entity.isDirty());  // no distances yet
    entity.setShowDistances(true);

    ZQ::List<float> &d = entity.getDistances();
    // 15 floats in records of six. The two whole records carry the distances 0 and -0.075 in their
    // third slot; the half record is not drawn.
    const float records[] = {0, 0, 0.0f, 1, 1, 0, 0, 0, -0.075f, 2, 1, 0, 0, 0, 0.3f};  // two and a half
    for (float f : records)
        d.append(f);
    entity.setShowDistances(true);
    // Now that distances exist, switching them on marks the entity dirty, unlike the call above.
    EXPECT_TRUE(entity.isDirty());

    // Without a colour coding no distance is drawn.
    Capture c = drawn(entity);
    EXPECT_EQ(c.points.size(), 0u);

    CColorCoding coding;
    coding.mode = 3;
    coding.setRange(-0.15, 0.15);
    entity.colorCoding = &coding;
    entity.invalidate();
    c = drawn(entity);
    ASSERT_EQ(c.points.size(), 2u);  // whole records only
    // Distance 0, the middle of the symmetric range, comes out dark green in mode 3.
    expectColour(c.points[0], 0, 0.5f, 0, "distance 0");
    const CColorRGBA mid = glTools::colorBands6(double(-0.075f), -0.15, 0.15);
    expectColour(c.points[1], mid.red, mid.green, mid.blue, "distance -0.075");
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    // Distance points are drawn 3 pixels wide, and that size is still set after the draw.
    EXPECT_EQ(size, 3.0f);

    // A curve draws only itself (through its own draw operation) and the distances.
    const knots k(3, 3, 0.0, 1.0, knots::ClampedEnd, knots::Uniform);
    // With no second knot vector the NurbsSurf is a curve; its four control points lie along x.
    NurbsSurf curve(&k, nullptr);
    for (int i = 0; i < 4; ++i)
        curve.setControlPoint(i, 0, Vector(double(i), 0.0, 0.0));
    entity.setSurface(&curve);
    // Swapping the surface marks the entity dirty.
    EXPECT_TRUE(entity.isDirty());
    c = drawn(entity);
    EXPECT_EQ(c.triangles, 0);
    EXPECT_EQ(c.points.size(), 2u);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // The curve leaves the line width at 1.
    EXPECT_EQ(width, 1.0f);
    entity.setSurface(nullptr);
    c = drawn(entity);
    // With no surface the two distance points are still drawn.
    EXPECT_EQ(c.points.size(), 2u);
}

TEST(MeshEntity, FrontFromOutsideBackFromInside)
{
    FinishedContext gl(128, 128);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 128, 128);
    std::unique_ptr<CFlatMesh> mesh = icosphere();
    ASSERT_EQ(mesh->getFacetCount(), 320);
    // Front colour, then back colour, each as RGBA.
    COpenGLMesh entity("", mesh.get(), 0.870588f, 0.721569f, 0.529412f, 1.0f, 0.45f, 0.721569f, 0.729412f, 1.0f);
    // ownerKey is the mesh's address.
    EXPECT_EQ(entity.ownerKey, static_cast<void *>(mesh.get()));
    EXPECT_FALSE(entity.depthTestOff);
    EXPECT_EQ(entity.renderMode, 8);
    EXPECT_TRUE(entity.shaded);

    // From outside every visible face is a front face: tan, red above green.
    gltest::setOrthoView(-1.2, 1.2, -1.2, 1.2, -2, 2);
    glDisable(GL_DEPTH_TEST);
    gl.clear(0, 0, 0, 1);
    entity.draw();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));  // the recording switches it on
    EXPECT_FALSE(mesh->modified);
    // The pixel 22 right and 14 up from the centre lies inside the sphere's outline: radius 1 is
    // about 53 pixels at 128 / 2.4.
    const gltest::COffscreenContext::Pixel front = gl.pixel(64 + 22, 64 + 14);
    EXPECT_GT(front.r, front.g + 20);
    EXPECT_GT(front.g, front.b);

    // The near half clipped away: the inside of the far half shows the back faces, teal.
    gltest::setOrthoView(-1.2, 1.2, -1.2, 1.2, -2, 0);
    gl.clear(0, 0, 0, 1);
    entity.draw();  // only the list is called: the mesh is not rendered again
    EXPECT_FALSE(mesh->modified);
    const gltest::COffscreenContext::Pixel back = gl.pixel(64 + 22, 64 + 14);
    EXPECT_LT(back.r + 20, back.g);
    // From inside, green leads red by more than 20 and blue is close to green.
    EXPECT_GT(back.b + 10, back.g);

    gltest::CFeedbackCapture feedback(200000);
    feedback.begin();
    entity.draw();
    ASSERT_GT(feedback.end(), 0);
    int triangles = 0;
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives())
        triangles += p.token == GL_POLYGON_TOKEN;
    // More than 100 triangles come back from the list, which holds only the far half.
    EXPECT_GT(triangles, 100);  // the far half, from the recorded list
}

TEST(MeshEntity, ShadingSelectionAndDeletion)
{
    FinishedContext gl(128, 128);
    ASSERT_TRUE(gl.valid());
    glViewport(0, 0, 128, 128);
    gltest::setOrthoView(-1.2, 1.2, -1.2, 1.2, -2, 2);
    std::unique_ptr<CFlatMesh> mesh = icosphere();
    // Made with new so that deleting it can be tested at the end.
    COpenGLMesh *entity = new COpenGLMesh("mesh", mesh.get(), 1.0f, 0.5f, 0.25f, 1.0f);
    EXPECT_STREQ(entity->name.text, "mesh");
    // With only the front colour given, the back colour defaults to green 1 and red 0.
    EXPECT_EQ(entity->backColor.green, 1.0f);
    EXPECT_EQ(entity->backColor.red, 0.0f);

    auto triangles = [&](COpenGLEntity &e) {
        gltest::CFeedbackCapture feedback(400000);
        feedback.begin();
        e.draw();
        EXPECT_GT(feedback.end(), -1);
        int n = 0;
        for (const gltest::CFeedbackPrimitive &p : feedback.primitives())
            n += p.token == GL_POLYGON_TOKEN;
        return n;
    };
    EXPECT_GT(triangles(*entity), 100);
    // Setting the value it already has returns false and leaves the list clean.
    EXPECT_FALSE(entity->setShaded(true));
    EXPECT_FALSE(entity->isDirty());
    EXPECT_TRUE(entity->setShaded(false));
    EXPECT_TRUE(entity->isDirty());
    EXPECT_EQ(triangles(*entity), 0);  // a list without the mesh
    entity->setShaded(true);
    EXPECT_GT(triangles(*entity), 100);

    // 8 is already the render mode, so nothing changes and the entity stays clean.
    entity->setRenderMode(8);
    EXPECT_FALSE(entity->isDirty());
    entity->setRenderMode(9);
    EXPECT_TRUE(entity->isDirty());
    // A new render mode also marks the mesh modified, so the next recording renders it again.
    EXPECT_TRUE(mesh->modified);

    // Selected facets in immediate mode after the list; alone with selectionOnly, in red.
    EXPECT_FALSE(entity->deleteSelectedFacets());
    const int front[3] = {0, 1, 2};
    for (int f : front)
        entity->selectedFacets.append(f);
    COpenGLMesh selection("", mesh.get(), 1.0f, 0.5f, 0.25f, 1.0f);
    selection.selectionOnly = true;
    selection.selectedFacets.append(0);
    selection.selectedFacets.append(5);
    gltest::CFeedbackCapture feedback(10000);
    feedback.begin();
    selection.draw();
    ASSERT_GT(feedback.end(), 0);
    const std::vector<gltest::CFeedbackPrimitive> picked = feedback.primitives();
    // Only the two selected facets are drawn, one polygon each, with red above green.
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_GT(picked[0].vertices[0].color[0], picked[0].vertices[0].color[1]);
    EXPECT_EQ(selection.listId, 0u);  // no list recorded
    EXPECT_TRUE(selection.isDirty());

    // The placement transform applies to the list and is taken off afterwards.
    selection.transformed = true;
    selection.translation[0] = 0.5;
    selection.rotationAngle = 0.0;
    feedback.begin();
    selection.draw();
    ASSERT_GT(feedback.end(), 0);
    const std::vector<gltest::CFeedbackPrimitive> moved = feedback.primitives();
    // 0.5 units at 128 / 2.4 pixels a unit moves the first vertex about 26.7 pixels.
    EXPECT_NEAR(moved[0].vertices[0].x - picked[0].vertices[0].x, 0.5 * 128 / 2.4, 1e-2);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // The matrix pushed for the placement is popped again, leaving the modelview stack at depth 1.
    EXPECT_EQ(depth, 1);

    const int before = mesh->getFacetCount();
    EXPECT_TRUE(entity->deleteSelectedFacets());
    // Deleting facets 0 to 2 empties the selection and leaves both the entity and the mesh marked
    // changed.
    EXPECT_EQ(entity->selectedFacets.count, 0);
    EXPECT_TRUE(entity->isDirty());
    EXPECT_TRUE(mesh->modified);
    EXPECT_LT(mesh->getFacetCount(), before);

    triangles(*entity);
    // Recording the list clears the mesh's modified flag again.
    EXPECT_FALSE(mesh->modified);
    delete entity;  // tells the mesh to draw again
    EXPECT_TRUE(mesh->modified);
}
