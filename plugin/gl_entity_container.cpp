/*
 * Keeps display entities in a set sorted by owner-key address, with at most one entity per key.
 * Adding, looking up by key, removing and deleting all go through the set's binary-search find
 * with lessOwnerKey, while a lookup by name scans every entity. Deleting and clearing never call
 * GL themselves: they put list names in pendingDeletion, and drawAll deletes those lists before it
 * draws.
 */
#include "plugin/gl_entity_container.h"

#include <GL/gl.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "platform/message_box.h"

// Compares the key pointers as unsigned integers, which gives a total order even for unrelated
// objects, where a plain < on pointers does not promise one.
bool lessOwnerKey(const COpenGLEntity &a, const COpenGLEntity &b)
{
    return reinterpret_cast<std::uintptr_t>(a.ownerKey) < reinterpret_cast<std::uintptr_t>(b.ownerKey);
}

COpenGLContainer::COpenGLContainer() : entities(), rawLists(), pendingDeletion() {}

COpenGLContainer::~COpenGLContainer()
{
    std::cout << "deleted OPenGLList at" << reinterpret_cast<std::uintptr_t>(this) << std::endl;
    clear();
    pendingDeletion.clear(true, false);
}

void COpenGLContainer::queueDeletion(int name)
{
    pendingDeletion.insert(name);
}

COpenGLEntity *COpenGLContainer::addEntity(COpenGLEntity *entity, bool onTop)
{
    if (!entity)
        return nullptr;
    // Set before the lookup, so the given entity's draw order changes even when an existing entity
    // is returned in its place.
    entity->drawOrder = onTop ? INT_MAX : 1;
    int pos = -1;
    // On a miss, pos is used as the position for insertAt, so the set stays sorted.
    if (entities.find(*entity, pos, lessOwnerKey))
        return entities.items[pos];
    entities.insertAt(entity, pos);
    return entity;
}

COpenGLEntity *COpenGLContainer::findByOwnerKey(void *key) const
{
    // A probe that carries only the key is enough, because lessOwnerKey reads nothing else.
    COpenGLEntity probe;
    probe.ownerKey = key;
    int pos = -1;
    if (entities.find(probe, pos, lessOwnerKey))
        return entities.items[pos];
    return nullptr;
}

COpenGLEntity *COpenGLContainer::findByName(const CHollerithString &text) const
{
    if (!text.text || text.length == 0)
        return nullptr;
    for (int i = 0; i < entities.count; ++i) {
        COpenGLEntity *e = entities.items[i];
        // Names are compared by length and bytes, not as C strings, so an entity with an empty
        // name never matches.
        if (e->name.length > 0 && e->name.length == text.length &&
            std::memcmp(e->name.text, text.text, size_t(text.length)) == 0)
            return e;
    }
    return nullptr;
}

COpenGLEntity *COpenGLContainer::getAt(int index) const
{
    if (index < 0 || index >= entities.count)
        return nullptr;
    return entities.items[index];
}

bool COpenGLContainer::removeEntity(COpenGLEntity *entity)
{
    if (!entity)
        return false;
    int pos = -1;
    // The lookup is by key, not by pointer, so a different object registered under the same key is
    // the one taken out.
    if (!entities.find(*entity, pos, lessOwnerKey))
        return false;
    return entities.removeAt(pos, false);
}

bool COpenGLContainer::deleteEntity(COpenGLEntity *entity)
{
    if (!entity)
        return false;
    // Refuses an entity the container does not hold, such as the one addEntity gave back to its
    // caller when the key was already taken.
    if (findByOwnerKey(entity->ownerKey) != entity) {
        Platform::messageBox("OpenGL delete request ignored", nullptr, Platform::MB_OK);
        return false;
    }
    removeEntity(entity);
    // The name is queued before delete, while the entity can still be read; the GL list itself is
    // freed at the next drawAll.
    queueDeletion(int(entity->listId));
    delete entity;
    return true;
}

bool COpenGLContainer::deleteByName(const CHollerithString &text)
{
    return deleteEntity(findByName(text));
}

bool COpenGLContainer::clear()
{
    for (int i = 0; i < entities.count; ++i)
        queueDeletion(int(entities.items[i]->listId));
    for (int i = 0; i < rawLists.count; ++i)
        queueDeletion(rawLists.items[i]);
    entities.clear(true, false);
    rawLists.clear();
    return true;
}

bool COpenGLContainer::drawAll()
{
    // Queued lists are freed here, where drawing takes place; each name frees one list.
    for (int i = 0; i < pendingDeletion.count; ++i)
        glDeleteLists(GLuint(*pendingDeletion.items[i]), 1);
    pendingDeletion.clear(true, false);

    // There are four passes in fixed order: INT_MIN entities, the ordinary ones, the raw lists,
    // and INT_MAX entities last so they draw over the rest. Within each pass, entities follow key
    // order.
    for (int i = 0; i < entities.count; ++i)
        if (entities.items[i]->drawOrder == INT_MIN)
            entities.items[i]->draw();
    for (int i = 0; i < entities.count; ++i) {
        const int order = entities.items[i]->drawOrder;
        if (order != INT_MIN && order != INT_MAX)
            entities.items[i]->draw();
    }
    for (int i = 0; i < rawLists.count; ++i)
        glCallList(GLuint(rawLists.items[i]));
    for (int i = 0; i < entities.count; ++i)
        if (entities.items[i]->drawOrder == INT_MAX)
            entities.items[i]->draw();
    return true;
}
