// COpenGLContainer: registration by owner key, the three draw classes and the
// deferred deletion of display lists, drawn off-screen.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "plugin/gl_entity_container.h"
#include "support/gl_offscreen.h"
#include "tests/plugin/plugin_fixtures.h"

using plugintest::FinishedContext;

namespace {

// Records a feedback pass-through marker with its tag.
class CTagEntity : public COpenGLEntity {
public:
    // The owner key is replaced only when one is given; otherwise the default stays, which is the
    // entity's own address.
    explicit CTagEntity(float tag, void *key = nullptr) : tag(tag)
    {
        if (key)
            ownerKey = key;
    }
    float tag;
    // The marker is recorded only while the entity is dirty, so later calls replay the stored
    // list; the tag shows in feedback wherever this entity falls in the draw sequence.
    int draw() override
    {
        beginCompile();
        if (dirty)
            glPassThrough(tag);
        return endCompileAndCall();
    }
};

// Runs one drawAll under feedback capture and returns the pass-through values in the order they
// were drawn, so the vector is the container's draw sequence.
std::vector<float> drawnTags(COpenGLContainer &c)
{
    gltest::CFeedbackCapture feedback(1000);
    feedback.begin();
    c.drawAll();
    EXPECT_GE(feedback.end(), 0);
    std::vector<float> tags;
    for (const gltest::CFeedbackPrimitive &p : feedback.primitives())
        if (p.token == GL_PASS_THROUGH_TOKEN)
            tags.push_back(p.passValue);
    return tags;
}

// Records the message boxes shown while it lives.
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        // The handler records text and type and answers IDOK so no dialog blocks the test; the
        // handler it replaces is restored by the destructor.
        previous = Platform::setMessageBoxHandler([this](const char *text, const char *, unsigned type) {
            texts.push_back(text);
            types.push_back(type);
            return Platform::IDOK;
        });
    }
    ~MessageBoxRecorder() { Platform::setMessageBoxHandler(previous); }
    std::vector<std::string> texts;
    std::vector<unsigned> types;

private:
    Platform::MessageBoxHandler previous;
};

}  // namespace

TEST(OpenGLContainer, DrawsTheThreeClassesInKeyOrder)
{
    FinishedContext gl;
    ASSERT_TRUE(gl.valid());
    // Array elements have ascending addresses, so &keys[0] is the smallest key and &keys[4] the
    // largest.
    int keys[5];  // owner keys in known address order
    COpenGLContainer c;
    // Registered out of key order; the draw orders are set after registration.
    CTagEntity *top = new CTagEntity(4, &keys[0]);
    CTagEntity *five = new CTagEntity(2, &keys[1]);
    CTagEntity *first = new CTagEntity(1, &keys[4]);
    CTagEntity *one = new CTagEntity(3, &keys[2]);
    for (CTagEntity *e : {top, five, first, one})
        ASSERT_EQ(c.addEntity(e, false), e);
    // addEntity with false gives draw order 1; with true it gives INT_MAX, as the next test shows.
    EXPECT_EQ(one->drawOrder, 1);
    top->setDrawOrder(INT_MAX);
    five->setDrawOrder(5);
    first->setDrawOrder(INT_MIN);

    // A raw list holding marker 99, drawn after the ordinary entities and before those with draw
    // order INT_MAX.
    const GLuint raw = glGenLists(1);
    glNewList(raw, GL_COMPILE);
    glPassThrough(99);
    glEndList();
    c.rawLists.append(int(raw));

    // getAt indexes in key order, whatever the draw order, and gives null outside 0 to count - 1.
    ASSERT_EQ(c.getCount(), 4);
    EXPECT_EQ(c.getAt(0), top);
    EXPECT_EQ(c.getAt(3), first);
    EXPECT_EQ(c.getAt(-1), nullptr);
    EXPECT_EQ(c.getAt(4), nullptr);

    // first (INT_MIN) gives 1; five (order 5, keys[1]) gives 2 before one (order 1, keys[2]) gives
    // 3, because ordinary entities follow key order and not their order values; then raw 99; then
    // top (INT_MAX) gives 4.
    const std::vector<float> expected = {1, 2, 3, 99, 4};
    EXPECT_EQ(drawnTags(c), expected);
    // The entities are clean now, so only their lists are called; the markers still appear because
    // they live in the lists.
    EXPECT_EQ(drawnTags(c), expected);  // the second pass only calls the lists

    // Hidden entities take part without being drawn.
    five->hide();
    const std::vector<float> withoutFive = {1, 3, 99, 4};
    EXPECT_EQ(drawnTags(c), withoutFive);
}

// Only one entity may be registered per owner key; a second one with a registered key is turned
// away and the registered entity is returned.
TEST(OpenGLContainer, OneEntityPerOwnerKey)
{
    int keys[3];
    COpenGLContainer c;
    CTagEntity *a = new CTagEntity(1, &keys[1]);
    // b lives on the stack because the container turns it away and never holds it.
    CTagEntity b(2, &keys[1]);
    EXPECT_EQ(c.addEntity(nullptr, false), nullptr);
    EXPECT_EQ(c.addEntity(a, false), a);
    EXPECT_EQ(c.addEntity(&b, true), a);  // the registered one comes back
    EXPECT_EQ(b.drawOrder, INT_MAX);      // set anyway
    EXPECT_EQ(c.getCount(), 1);
    EXPECT_EQ(c.findByOwnerKey(&keys[1]), a);
    EXPECT_EQ(c.findByOwnerKey(&keys[0]), nullptr);
    EXPECT_EQ(c.findByOwnerKey(&keys[2]), nullptr);

    // Taken out and registered again under the draw order given then.
    EXPECT_TRUE(c.removeEntity(a));
    // A second removal fails because the entity is no longer held.
    EXPECT_FALSE(c.removeEntity(a));
    EXPECT_EQ(c.getCount(), 0);
    EXPECT_EQ(c.addEntity(a, true), a);
    EXPECT_EQ(a->drawOrder, INT_MAX);
    EXPECT_EQ(c.getCount(), 1);
}

// Two entities share a name; the lookup matches whole names only and picks the one with the
// smaller key.
TEST(OpenGLContainer, FindsByName)
{
    int keys[3];
    COpenGLContainer c;
    CTagEntity *high = new CTagEntity(1, &keys[2]);
    CTagEntity *low = new CTagEntity(2, &keys[0]);
    CTagEntity *unnamed = new CTagEntity(3, &keys[1]);
    high->setName(CHollerithString("GLSeamError"));
    low->setName(CHollerithString("GLSeamError"));
    c.addEntity(high, true);
    c.addEntity(low, true);
    c.addEntity(unnamed, true);
    EXPECT_EQ(c.findByName(CHollerithString("GLSeamError")), low);  // the smaller key
    EXPECT_EQ(c.findByName(CHollerithString("GLSeam")), nullptr);
    EXPECT_EQ(c.findByName(CHollerithString("GLSeamErrors")), nullptr);
    EXPECT_EQ(c.findByName(CHollerithString("")), nullptr);  // an empty name never matches

    EXPECT_TRUE(c.deleteByName(CHollerithString("GLSeamError")));
    // deleteByName took the smaller-key match, so the other entity with the name is found now.
    EXPECT_EQ(c.findByName(CHollerithString("GLSeamError")), high);
    EXPECT_EQ(c.getCount(), 2);
}

// deleteEntity refuses any entity it does not hold, including one that shares a held key, and
// shows one MB_OK message box per refusal.
TEST(OpenGLContainer, RefusesToDeleteWhatItDoesNotHold)
{
    MessageBoxRecorder boxes;
    int keys[2];
    COpenGLContainer c;
    CTagEntity *registered = new CTagEntity(1, &keys[0]);
    c.addEntity(registered, false);

    // Stack objects here: a refused delete must not free them.
    CTagEntity never(2, &keys[1]);
    EXPECT_FALSE(c.deleteEntity(&never));
    CTagEntity sameKey(3, &keys[0]);  // its key is held by another entity
    EXPECT_FALSE(c.deleteEntity(&sameKey));
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "OpenGL delete request ignored");
    EXPECT_EQ(boxes.types[0], Platform::MB_OK);
    EXPECT_EQ(c.getCount(), 1);

    // Taken out with removeEntity, it is no longer the container's to delete.
    ASSERT_TRUE(c.removeEntity(registered));
    EXPECT_FALSE(c.deleteEntity(registered));
    EXPECT_EQ(boxes.texts.size(), 3u);
    // A null entity is refused without a message box, so the count stays at 3.
    EXPECT_FALSE(c.deleteEntity(nullptr));
    EXPECT_EQ(boxes.texts.size(), 3u);
    // removeEntity handed the entity back, so the test frees it.
    delete registered;
}

// deleteEntity only queues list names in pendingDeletion; the next drawAll, run in the view's
// context, deletes them and empties the queue.
TEST(OpenGLContainer, DeletedListsGoAtTheNextDraw)
{
    FinishedContext view;
    ASSERT_TRUE(view.valid());
    int keys[4];
    COpenGLContainer c;
    CTagEntity *e[4];
    for (int i = 0; i < 4; ++i)
        c.addEntity(e[i] = new CTagEntity(float(i), &keys[i]), false);
    // The first draw compiles the lists, giving each entity a list name.
    drawnTags(c);
    GLuint lists[4];
    for (int i = 0; i < 4; ++i) {
        lists[i] = e[i]->listId;
        ASSERT_TRUE(glIsList(lists[i]));
    }

    {
        // Deletions happen outside the view's drawing: another context is current.
        FinishedContext elsewhere;
        ASSERT_TRUE(elsewhere.valid());
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(c.deleteEntity(e[i]));
        EXPECT_EQ(c.pendingDeletion.count, 3);
    }
    ASSERT_TRUE(view.makeCurrent());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(glIsList(lists[i])) << i;

    EXPECT_EQ(drawnTags(c), std::vector<float>{3});
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(glIsList(lists[i])) << i;
    EXPECT_TRUE(glIsList(lists[3]));
    EXPECT_EQ(c.pendingDeletion.count, 0);
    // With the queue empty, this draw deletes nothing, and the surviving entity's list remains.
    drawnTags(c);  // nothing queued any more
    EXPECT_TRUE(glIsList(lists[3]));
}

TEST(OpenGLContainer, ClearQueuesEveryName)
{
    int keys[3];
    COpenGLContainer c;
    for (int i = 0; i < 3; ++i)
        c.addEntity(new CTagEntity(float(i), &keys[i]), false);
    // The same name appended twice; clear queues it only once.
    c.rawLists.append(7);
    c.rawLists.append(7);
    EXPECT_TRUE(c.clear());
    EXPECT_EQ(c.getCount(), 0);
    EXPECT_EQ(c.rawLists.count, 0);
    // Never drawn, the entities queue the name 0, once; the raw list once.
    ASSERT_EQ(c.pendingDeletion.count, 2);
    EXPECT_EQ(*c.pendingDeletion.items[0], 0);
    EXPECT_EQ(*c.pendingDeletion.items[1], 7);
}

// The destructor prints one line naming the container's address as a decimal integer; the expected
// text copies that output exactly, spelling included.
TEST(OpenGLContainer, DestructorReportsItself)
{
    COpenGLContainer *c = new COpenGLContainer;
    int key = 0;
    c->addEntity(new CTagEntity(1, &key), false);
    const std::string expected =
        "deleted OPenGLList at" + std::to_string(reinterpret_cast<std::uintptr_t>(c)) + "\n";
    testing::internal::CaptureStdout();
    delete c;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}
