#pragma once
// COpenGLContainer: the display entities of the tool window, drawn in one pass.
//
// Entities are held sorted by their owner keys compared as addresses, at most
// one per key, so the entity of a shown object (a mesh, a poly-line) is found
// by binary search.  drawAll draws three classes in key order: draw order
// INT_MIN first, then every order other than INT_MIN and INT_MAX, then the raw
// list names, then INT_MAX.  Entities are created and deleted outside drawing,
// where no GL context need be current, so the container queues the list names
// of deleted entities and deletes those lists at the start of the next drawAll.

#include "containers/list.h"
#include "containers/set.h"
#include "plugin/gl_entity.h"

class COpenGLContainer {
public:
    ZQ::Set<COpenGLEntity> entities;  // owning, ordered by ownerKey
    ZQ::List<int> rawLists;           // called between the middle and the last class
    ZQ::Set<int> pendingDeletion;     // list names deleted by the next drawAll

    COpenGLContainer();
    // Writes "deleted OPenGLList at" and the container's address in decimal, clears
    // the container and drops the queued names without deleting their lists.
    virtual ~COpenGLContainer();
    // Deletes the queued lists, then draws the classes; true.
    virtual bool drawAll();

    // Sets the entity's draw order (INT_MAX on top, else 1) and registers it under
    // its owner key.  When another entity holds that key, that one is returned and
    // the given one stays its caller's.  Null gives null.
    COpenGLEntity *addEntity(COpenGLEntity *entity, bool onTop);
    COpenGLEntity *findByOwnerKey(void *key) const;
    // The first entity in key order whose non-empty name equals the text.
    COpenGLEntity *findByName(const CHollerithString &text) const;
    int getCount() const { return entities.count; }
    COpenGLEntity *getAt(int index) const;
    // Takes the entity registered under the entity's owner key out without deleting
    // it; false when there is none.
    bool removeEntity(COpenGLEntity *entity);
    // Deletes the entity when it is the one registered under its key (its list name
    // queued); otherwise shows "OpenGL delete request ignored" and answers false.
    bool deleteEntity(COpenGLEntity *entity);
    bool deleteByName(const CHollerithString &text);
    // Queues every entity's list name and every raw list, deletes the entities and
    // empties the set and the raw lists; true.
    bool clear();

private:
    COpenGLContainer(const COpenGLContainer &) = delete;
    COpenGLContainer &operator=(const COpenGLContainer &) = delete;

    void queueDeletion(int name);
};

// The order of the container: owner keys compared as addresses.
bool lessOwnerKey(const COpenGLEntity &a, const COpenGLEntity &b);
