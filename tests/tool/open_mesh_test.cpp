// Open Mesh: the file types, the replaced mesh, entity, host object and draw callback.
#include <gtest/gtest.h>

#include <climits>

#include "mesh/flat_mesh.h"
#include "plugin/gl_entities.h"
#include "tool_fixture.h"

using tooltest::ToolWindow;

// Opening the same file twice replaces what the first open made: one mesh entity, one host object
// and one draw callback each time. objectsDeleted of 1 counts the first open's object.
TEST_F(ToolWindow, OpenMeshShowsTheMeshOnceAfterEveryOpen)
{
    tooltest::TempFolder folder;
    tooltest::writeCubeStl(folder.file("cube.stl"));
    for (int run = 0; run < 2; ++run) {
        host.fileAnswers.push_back(folder.file("cube.stl"));
        window->onOpenMesh();
        ASSERT_NE(window->mesh, nullptr);
        EXPECT_EQ(window->mesh->getFacetCount(), 12);
        EXPECT_EQ(window->net.mesh, window->mesh);
        int meshEntities = 0;
        for (int i = 0; i < window->net.container.getCount(); ++i)
            meshEntities += dynamic_cast<COpenGLMesh *>(window->net.container.getAt(i)) != nullptr;
        EXPECT_EQ(meshEntities, 1);
        COpenGLEntity *entity = window->net.container.findByOwnerKey(window->mesh);
        ASSERT_NE(dynamic_cast<COpenGLMesh *>(entity), nullptr);
        // The mesh entity gets the lowest possible draw order.
        EXPECT_EQ(entity->drawOrder, INT_MIN);
        ASSERT_EQ(host.doc.objects.size(), 1u);
        // The cube spans 0 to 1, so its box runs from x = 0 to z = 1.
        const ON_BoundingBox box = host.doc.objects[0]->BoundingBox();
        EXPECT_EQ(box.m_min.x, 0.0);
        EXPECT_EQ(box.m_max.z, 1.0);
        EXPECT_EQ(host.drawCallbacks.size(), 1u);
        EXPECT_TRUE(window->model.isEnabled(idOpenGrid));
    }
    EXPECT_EQ(host.doc.objectsDeleted, 1);
    // Each open sends the shaded-viewport script and then the zoom, in that order.
    EXPECT_EQ(host.scripts, (std::vector<std::string>{"_ShadedViewport", "Zoom A E", "_ShadedViewport", "Zoom A E"}));
    // The engines switch only after both opens, so the single draw goes through OpenGL in both
    // views.
    host.view(0).viewport.engine = host.view(1).viewport.engine = Host::openGLEngine;
    host.drawAll();  // the mesh entity records and draws in both views
    EXPECT_FALSE(window->net.container.findByOwnerKey(window->mesh)->isDirty());
}

TEST_F(ToolWindow, FilesWithoutFacetsChangeNothing)
{
    tooltest::TempFolder folder;
    tooltest::writeCubeStl(folder.file("x.igs"));
    tooltest::writeCubeStl(folder.file("empty.stl"), true);
    // An STL body under an .igs name is refused the same way as an empty STL: a single box says
    // not a mesh file, and no mesh, object or callback is created.
    for (const char *name : {"x.igs", "empty.stl"}) {
        host.boxes.clear();
        host.fileAnswers.push_back(folder.file(name));
        window->onOpenMesh();
        ASSERT_EQ(host.boxes.size(), 1u) << name;
        EXPECT_EQ(host.boxes[0].text, "No facets have been imported\n" + folder.file(name) + ": not a mesh file");
        EXPECT_EQ(host.boxes[0].caption, "Velmora");
        EXPECT_EQ(window->mesh, nullptr);
        EXPECT_TRUE(host.doc.objects.empty());
        EXPECT_TRUE(host.drawCallbacks.empty());
    }
    // Cancel only refreshes the controls.
    window->model.enable(idOpenGrid, true);
    window->onOpenMesh();
    EXPECT_FALSE(window->model.isEnabled(idOpenGrid));
    EXPECT_EQ(window->mesh, nullptr);
}

TEST_F(ToolWindow, UpperCaseAndBinaryStlExtensionsRead)
{
    tooltest::TempFolder folder;
    // Upper-case and .stlb extensions are both read as STL: each gives the cube's 12 facets.
    for (const char *name : {"X.STL", "y.stlb"}) {
        tooltest::writeCubeStl(folder.file(name));
        host.fileAnswers.push_back(folder.file(name));
        window->onOpenMesh();
        ASSERT_NE(window->mesh, nullptr) << name;
        EXPECT_EQ(window->mesh->getFacetCount(), 12) << name;
    }
}
