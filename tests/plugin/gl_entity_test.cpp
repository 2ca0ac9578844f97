// The display-list protocol of COpenGLEntity, drawn off-screen.
#include <gtest/gtest.h>

#include "plugin/gl_entity.h"
#include "support/gl_offscreen.h"
#include "tests/plugin/plugin_fixtures.h"

using plugintest::FinishedContext;

namespace {

// Records one point, or a quad over the whole view, and counts its recordings.
class CRecordingEntity : public COpenGLEntity {
public:
    // Counts the draws that actually recorded, that is, draws made while dirty.
    int recordings = 0;
    bool quad = false;
    // An optional counter the destructor increments, so a test can count how many links of a chain
    // were destroyed.
    int *destroyed = nullptr;

    ~CRecordingEntity() override
    {
        if (destroyed)
            ++*destroyed;
    }

    // The point or quad is recorded in the entity's colour only while dirty; endCompileAndCall
    // then calls the list, so a clean entity still draws.
    int draw() override
    {
        beginCompile();
        if (dirty) {
            ++recordings;
            glColor3f(color.red, color.green, color.blue);
            if (quad) {
                glBegin(GL_QUADS);
                glVertex3d(-1, -1, 0);
                glVertex3d(1, -1, 0);
                glVertex3d(1, 1, 0);
                glVertex3d(-1, 1, 0);
                glEnd();
            } else {
                glBegin(GL_POINTS);
                glVertex3d(0.25, 0.5, 0);
                glEnd();
            }
        }
        return endCompileAndCall();
    }
};

// Changes line width, point size and colour inside the attribute bracket.
class CBracketEntity : public COpenGLEntity {
public:
    // The state changes sit between beginDraw and endDraw; the bracket test checks that none of
    // them outlives the draw, both on the recording pass and on the call-only pass.
    int draw() override
    {
        beginCompile();
        if (dirty) {
            beginDraw();
            glLineWidth(7.0f);
            glPointSize(9.0f);
            glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
            glDisable(GL_DEPTH_TEST);
            glBegin(GL_POINTS);
            glVertex3d(0, 0, 0);
            glEnd();
            endDraw();
        }
        return endCompileAndCall();
    }
};

// Counts point tokens in the feedback from one draw; a quad yields polygons, so it counts as 0.
int pointsDrawn(COpenGLEntity &e)
{
    gltest::CFeedbackCapture feedback(1000);
    feedback.begin();
    e.draw();
    EXPECT_GE(feedback.end(), 0);
    int points = 0;
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives())
        if (p.token == GL_POINT_TOKEN)
            ++points;
    return points;
}

}  // namespace

// A new entity is dirty with no list name, has draw order 0, opaque black colour, an empty name,
// and its own address as owner key.
TEST(OpenGLEntity, ConstructionState)
{
    COpenGLEntity e;
    EXPECT_FALSE(e.transformed);
    EXPECT_TRUE(e.depthTestOff);
    EXPECT_FALSE(e.hidden);
    EXPECT_EQ(e.getKind(), 2);
    EXPECT_EQ(e.name.length, 0);
    EXPECT_EQ(e.color.red, 0.0f);
    EXPECT_EQ(e.color.alpha, 1.0f);
    EXPECT_EQ(e.next, nullptr);
    EXPECT_EQ(e.listId, 0u);
    EXPECT_TRUE(e.isDirty());
    EXPECT_FALSE(e.compiling);
    EXPECT_EQ(e.drawOrder, 0);
    EXPECT_EQ(e.ownerKey, static_cast<void *>(&e));
}

// The first draw allocates a list name, records and calls it; the second only calls it; after
// invalidate the entity records again under the same name.
TEST(OpenGLEntity, RecordsOnceAndCallsEveryTime)
{
    FinishedContext gl;
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 1, -1, 1, -1, 1);

    CRecordingEntity e;
    EXPECT_EQ(pointsDrawn(e), 1);
    const unsigned int list = e.listId;
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    EXPECT_FALSE(e.isDirty());
    EXPECT_FALSE(e.compiling);
    EXPECT_EQ(pointsDrawn(e), 1);
    EXPECT_EQ(e.recordings, 1);
    EXPECT_EQ(e.listId, list);

    // Marked dirty, the entity records again under the same name.
    e.invalidate();
    EXPECT_EQ(pointsDrawn(e), 1);
    EXPECT_EQ(e.recordings, 2);
    EXPECT_EQ(e.listId, list);

    // A bare entity records an empty list and draws nothing.
    COpenGLEntity bare;
    EXPECT_EQ(pointsDrawn(bare), 0);
    EXPECT_NE(bare.listId, 0u);
    EXPECT_TRUE(glIsList(bare.listId));
    EXPECT_FALSE(bare.isDirty());
    // The base draw returns 0 both when recording and when only calling.
    EXPECT_EQ(bare.draw(), 0);
}

// A hidden entity still records its list and becomes clean, but the list is not called. The quad
// covers the whole view, so centre pixel (8, 8) shows whether it was drawn.
TEST(OpenGLEntity, HiddenEntityRecordsButIsNotCalled)
{
    FinishedContext gl(16, 16);
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 1, -1, 1, -1, 1);
    gl.clear(0, 0, 0, 1);

    CRecordingEntity e;
    e.quad = true;
    e.setColor(1.0, 1.0, 1.0);
    e.hide();
    EXPECT_TRUE(e.isHidden());
    e.draw();
    EXPECT_EQ(e.recordings, 1);
    EXPECT_FALSE(e.isDirty());
    EXPECT_TRUE(glIsList(e.listId));
    EXPECT_EQ(gl.pixel(8, 8).r, 0);  // background left alone

    e.show();
    e.draw();
    EXPECT_EQ(e.recordings, 1);  // the recorded list is called, nothing recorded again
    EXPECT_EQ(gl.pixel(8, 8).r, 255);
    EXPECT_EQ(gl.pixel(8, 8).g, 255);
}

// Draw order, owner key and name leave the entity clean; either colour setter makes it dirty. The
// three-value setter resets alpha to 1.
TEST(OpenGLEntity, SettersAndDirtiness)
{
    FinishedContext gl;
    ASSERT_TRUE(gl.valid());
    CRecordingEntity e;
    e.draw();
    ASSERT_FALSE(e.isDirty());

    int key = 0;
    e.setDrawOrder(17);
    e.setOwnerKey(&key);
    EXPECT_FALSE(e.isDirty());
    EXPECT_EQ(e.drawOrder, 17);
    EXPECT_EQ(e.ownerKey, static_cast<void *>(&key));

    e.setName(CHollerithString("mesh"));
    EXPECT_STREQ(e.name.text, "mesh");

    e.setColor(CColorRGBA(0.25f, 0.5f, 0.75f, 0.5f));
    EXPECT_TRUE(e.isDirty());
    EXPECT_EQ(e.color.alpha, 0.5f);
    e.draw();
    e.setColor(0.1, 0.2, 0.3);
    EXPECT_TRUE(e.isDirty());
    EXPECT_FLOAT_EQ(e.color.green, 0.2f);
    EXPECT_EQ(e.color.alpha, 1.0f);
}

// List names belong to the context that created them, so the entity must get a new name once the
// second context is current.
TEST(OpenGLEntity, NewContextRecordsAgain)
{
    FinishedContext first;
    ASSERT_TRUE(first.valid());
    gltest::setOrthoView(-1, 1, -1, 1, -1, 1);
    CRecordingEntity e;
    e.draw();
    EXPECT_EQ(e.recordings, 1);

    // The draw callback's answer to a new context: names abandoned, everything dirty.
    FinishedContext second;
    ASSERT_TRUE(second.valid());
    gltest::setOrthoView(-1, 1, -1, 1, -1, 1);
    e.listId = 0;
    e.invalidate();
    EXPECT_EQ(pointsDrawn(e), 1);
    EXPECT_EQ(e.recordings, 2);
    EXPECT_TRUE(glIsList(e.listId));
    e.listId = 0;  // the name belongs to the second context, destroyed first
}

// Entities linked through next form a chain. Deleting the head destroys all four and, because a
// context is current, the head's list too.
TEST(OpenGLEntity, DeletesItsChain)
{
    FinishedContext gl;
    ASSERT_TRUE(gl.valid());
    int destroyed = 0;
    CRecordingEntity *head = new CRecordingEntity;
    head->destroyed = &destroyed;
    head->setName(CHollerithString("head"));
    COpenGLEntity *tail = head;
    for (int i = 0; i < 3; ++i) {
        CRecordingEntity *e = new CRecordingEntity;
        e->destroyed = &destroyed;
        e->setName(CHollerithString("link"));
        e->draw();
        tail->next = e;
        tail = e;
    }
    head->draw();
    const unsigned int list = head->listId;
    ASSERT_TRUE(glIsList(list));
    delete head;
    EXPECT_EQ(destroyed, 4);
    EXPECT_FALSE(glIsList(list));  // a current context: the list goes with the entity
}

// Line width, point size, colour and depth test are set before drawing; each pass must leave them
// as they were.
TEST(OpenGLEntity, AttributeBracketRestoresState)
{
    FinishedContext gl;
    ASSERT_TRUE(gl.valid());
    gltest::setOrthoView(-1, 1, -1, 1, -1, 1);
    glLineWidth(2.0f);
    glPointSize(3.0f);
    glColor4f(0.5f, 0.25f, 0.75f, 1.0f);
    glEnable(GL_DEPTH_TEST);

    CBracketEntity e;
    for (int pass = 0; pass < 2; ++pass) {  // recording and calling, then calling only
        EXPECT_EQ(e.draw(), 0);
        GLfloat width = 0, size = 0, colour[4] = {0, 0, 0, 0};
        glGetFloatv(GL_LINE_WIDTH, &width);
        glGetFloatv(GL_POINT_SIZE, &size);
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(width, 2.0f) << pass;
        EXPECT_EQ(size, 3.0f) << pass;
        EXPECT_FLOAT_EQ(colour[0], 0.5f) << pass;
        EXPECT_FLOAT_EQ(colour[1], 0.25f) << pass;
        EXPECT_FLOAT_EQ(colour[2], 0.75f) << pass;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << pass;
        GLint depth = 0;
        // A depth of 0 shows that the bracket leaves no attribute group pushed.
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 0) << pass;
    }
}
