// The mesh entity.
#include <GL/gl.h>

#include "mesh/base_mesh.h"
#include "plugin/gl_entities.h"

COpenGLMesh::COpenGLMesh(const char *name, Mesh::CBaseMesh *mesh, float fr, float fg, float fb, float fa,
                         float br, float bg, float bb, float ba)
    : mesh(mesh),
      frontColor(fr, fg, fb, fa),
      backColor(br, bg, bb, ba),
      selectedFacets(),
      shaded(true),
      renderMode(8),
      selectionOnly(false),
      pointSize(1)
{
    this->name.assign(name);
    // Keying the entity by its mesh lets the container order and find it by the mesh rather than
    // by the entity.
    ownerKey = mesh;
    // The base constructor leaves depthTestOff true; the mesh starts with the depth test on.
    depthTestOff = false;
}

// The back material defaults to opaque green (0, 1, 0, 1).
COpenGLMesh::COpenGLMesh(const char *name, Mesh::CBaseMesh *mesh, float fr, float fg, float fb, float fa)
    : COpenGLMesh(name, mesh, fr, fg, fb, fa, 0.0f, 1.0f, 0.0f, 1.0f)
{
}

COpenGLMesh::~COpenGLMesh()
{
    if (mesh)
        mesh->modified = true;
}

bool COpenGLMesh::setShaded(bool value)
{
    if (value == shaded)
        return false;
    shaded = value;
    // Only a real change marks the entity dirty, so setting the same value does not cause a new
    // recording.
    invalidate();
    return true;
}

void COpenGLMesh::setRenderMode(int mode)
{
    if (mode == renderMode)
        return;
    renderMode = mode;
    // Setting modified is needed because the mesh's render draws only while modified; without it,
    // the new mode would record an empty mesh.
    if (mesh)
        mesh->modified = true;
    invalidate();
}

bool COpenGLMesh::deleteSelectedFacets()
{
    if (selectedFacets.count == 0 || !mesh)
        return false;
    // The list is rerecorded on the next draw; the selection is cleared because its indices refer
    // to facets that no longer exist, and the centroid hash is dropped because it was built over
    // the old facets.
    invalidate();
    mesh->deleteFacets(selectedFacets.items, selectedFacets.count, true);
    selectedFacets.clear();
    mesh->modified = true;
    mesh->clearCentroidHash();
    return true;
}

int COpenGLMesh::draw()
{
    // The push here is paired with the pop at the end, so the transform applies to both the list
    // and the selection.
    if (transformed) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslated(translation[0], translation[1], translation[2]);
        glRotated(rotationAngle, rotationAxis[0], rotationAxis[1], rotationAxis[2]);
    }

    int result = 0;
    // With selectionOnly, beginCompile is never called, so dirty stays set and result stays 0.
    if (!selectionOnly) {
        beginCompile();
        if (dirty) {
            if (depthTestOff)
                glDisable(GL_DEPTH_TEST);
            else
                glEnable(GL_DEPTH_TEST);
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glShadeModel(GL_FLAT);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
            const GLfloat specular[4] = {0.7f, 0.7f, 0.7f, 1.0f};
            // The alpha of both colours is ignored; the materials always use 1.
            const GLfloat front[4] = {frontColor.red, frontColor.green, frontColor.blue, 1.0f};
            const GLfloat back[4] = {backColor.red, backColor.green, backColor.blue, 1.0f};
            glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, front);
            glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
            glMaterialf(GL_FRONT, GL_SHININESS, 50.0f);
            glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, back);
            glMaterialfv(GL_BACK, GL_SPECULAR, specular);
            glMaterialf(GL_BACK, GL_SHININESS, 50.0f);
            glDisable(GL_CULL_FACE);

            // A checkerboard of 2 by 2 pixel cells; stippling itself stays off.
            GLubyte stipple[128];
            for (int row = 0; row < 32; ++row)
                for (int b = 0; b < 4; ++b)
                    stipple[4 * row + b] = (row % 4) < 2 ? 0xCC : 0x33;
            glPolygonStipple(stipple);

            glPointSize(GLfloat(pointSize));
            if (shaded && mesh) {
                // The mesh renders only while modified.
                mesh->modified = true;
                mesh->render(renderMode);
            }
            glDisable(GL_POLYGON_STIPPLE);
        }
        result = endCompileAndCall();
    }

    // Selected facets are drawn outside the list, in immediate mode on every redraw, with the
    // depth test off so they show through the surface; the mode passed differs when only the
    // selection is drawn.
    if (selectedFacets.count > 0 && mesh) {
        glDisable(GL_DEPTH_TEST);
        mesh->drawFacetList(selectionOnly ? 8 + 0x100 : 8, selectedFacets);
    }

    if (transformed) {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    return result;
}
