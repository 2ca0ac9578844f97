/*
 * Implements the display-list life cycle of the base entity. The list name is created on the first
 * dirty draw and freed by the destructor. beginCompile and endCompileAndCall bracket each
 * subclass's recording, and the dirty flag decides whether a draw records anew or only replays.
 * setColor and the destructor's chain walk are the only other state changes here.
 */
#include "plugin/gl_entity.h"

#include <GL/gl.h>

namespace {

// GL_CURRENT_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT
const GLbitfield entityAttributeMask = 0x14F;

}  // namespace

COpenGLEntity::COpenGLEntity()
    : transformed(false),
      translation{0.0, 0.0, 0.0},
      rotationAngle(0.0),
      rotationAxis{0.0, 0.0, 1.0},
      depthTestOff(true),
      hidden(false),
      kind(2),
      name(),
      color(0.0f, 0.0f, 0.0f, 1.0f),
      depthTest(false),
      next(nullptr),
      listId(0),
      dirty(true),
      compiling(false),
      drawOrder(0),
      ownerKey(this)
{
}

COpenGLEntity::~COpenGLEntity()
{
    if (listId != 0)
        glDeleteLists(listId, 1);
    // Each link is detached before it is deleted, so its destructor does not walk the rest of the
    // chain, and a long chain is freed without deep recursion.
    while (next) {
        COpenGLEntity *first = next;
        next = first->next;
        first->next = nullptr;
        delete first;
    }
}

void COpenGLEntity::endDraw()
{
    glPopAttrib();
}

void COpenGLEntity::beginDraw()
{
    glPushAttrib(entityAttributeMask);
}

int COpenGLEntity::draw()
{
    beginCompile();
    return endCompileAndCall();
}

bool COpenGLEntity::beginCompile()
{
    // A clean entity leaves compiling unset, so endCompileAndCall only calls the list.
    if (!dirty)
        return true;
    if (listId == 0)
        listId = glGenLists(1);
    glNewList(listId, GL_COMPILE);
    compiling = true;
    // A false answer still leaves the list open and compiling set, so endCompileAndCall must
    // follow either way.
    return glGetError() == GL_NO_ERROR;
}

int COpenGLEntity::endCompileAndCall()
{
    if (compiling) {
        glEndList();
        const GLenum error = glGetError();
        compiling = false;
        dirty = false;
        // On a closing error the list is not called, and dirty is already cleared, so it is not
        // recorded again until invalidated.
        if (error != GL_NO_ERROR)
            return int(error);
    }
    if (!hidden)
        callList();
    return int(glGetError());
}

void COpenGLEntity::callList()
{
    if (listId != 0) {
        glCallList(listId);
        // The call's error is consumed here, so the final glGetError in endCompileAndCall does not
        // report it.
        glGetError();
    }
}

void COpenGLEntity::setColor(const CColorRGBA &c)
{
    color = c;
    // Changing the colour always forces a new recording, even when the value is unchanged.
    dirty = true;
}

void COpenGLEntity::setColor(double r, double g, double b)
{
    color = CColorRGBA(float(r), float(g), float(b), 1.0f);
    dirty = true;
}

void depthSwitch(bool on)
{
    if (on)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}
