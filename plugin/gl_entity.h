#pragma once
// COpenGLEntity: a named display entity that owns one OpenGL display list.
//
// An entity records its drawing into its list once, when it is dirty, and from
// then on every redraw only calls the list.  Whoever changes what an entity
// shows marks it dirty (invalidate, setColor or the subclass's own setters).
// The protocol every draw follows:
//   1. beginCompile: when dirty, create the list name if there is none, open
//      the list in GL_COMPILE mode and set `compiling`;
//   2. record the drawing, only while `dirty` is set;
//   3. endCompileAndCall: close the list (clearing `compiling` and `dirty`),
//      return a GL error of the closing at once, else call the list unless
//      the entity is hidden; answer glGetError.
// A hidden entity still records when dirty; it is only never called.
//
// Entities live in a COpenGLContainer, ordered by `ownerKey` (the object they
// show, the entity itself by default); once registered the container deletes
// them.  An entity owns its name, its list and the chain of entities behind
// `next`.

#include "containers/hollerith_string.h"
#include "display/gl_colormap.h"

class COpenGLEntity {
public:
    bool transformed;          // draw under translation, then rotation (mesh entity only)
    double translation[3];
    double rotationAngle;      // degrees
    double rotationAxis[3];
    bool depthTestOff;         // mesh entity: depth test off while true
    bool hidden;               // recorded when dirty, never called
    int kind;                  // 2 for every entity of the system
    CHollerithString name;     // found by COpenGLContainer::findByName
    CColorRGBA color;          // (0, 0, 0, 1); its use depends on the subclass
    bool depthTest;            // depth-test switch of the surface entity
    COpenGLEntity *next;       // chain of further entities owned by this one
    unsigned int listId;       // display-list name; 0 before the first recording
    bool dirty;                // the next draw records the list anew
    bool compiling;            // between opening and closing the list
    int drawOrder;             // INT_MIN first, INT_MAX last, anything else between
    void *ownerKey;            // the container's key; the entity itself by default

    COpenGLEntity();
    // Deletes the list (effective only while a GL context is current), then the
    // whole chain behind `next`, then frees the name.
    virtual ~COpenGLEntity();

    // --- virtual operations, in slot order ----------------------------------------
    // Restores the attribute groups saved by beginDraw (glPopAttrib).
    virtual void endDraw();
    // The display-list protocol; answers a GL error code (0 = none).  The base
    // records an empty list.
    virtual int draw();
    // Saves the current, point, line, polygon, lighting and depth-buffer
    // attribute groups (glPushAttrib with the mask 0x14F).
    virtual void beginDraw();
    virtual int getKind() { return kind; }

    // --- protocol steps -----------------------------------------------------------
    // Clean: true, nothing done.  Dirty: creates the name when needed, opens the
    // list, sets `compiling`; true when glGetError reports nothing.
    bool beginCompile();
    // Closes an open list (clearing `compiling` and `dirty`) and returns its GL
    // error at once when there is one; otherwise calls the list unless hidden
    // and answers glGetError.
    int endCompileAndCall();
    // glCallList(listId) when there is a list; the GL error is read and dropped.
    void callList();

    bool isDirty() const { return dirty; }
    void invalidate() { dirty = true; }
    bool isHidden() const { return hidden; }
    void hide() { hidden = true; }
    void show() { hidden = false; }

    void setName(const CHollerithString &text) { name.assign(text.text); }
    // Neither marks the entity dirty.  The owner key is changed only while the
    // entity is not registered in a container.
    void setOwnerKey(void *key) { ownerKey = key; }
    void setDrawOrder(int order) { drawOrder = order; }
    // Both mark the entity dirty; the second takes alpha 1.
    void setColor(const CColorRGBA &c);
    void setColor(double r, double g, double b);

private:
    COpenGLEntity(const COpenGLEntity &) = delete;
    COpenGLEntity &operator=(const COpenGLEntity &) = delete;
};


// Enables or disables the depth test.
void depthSwitch(bool on);
