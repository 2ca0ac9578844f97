/*
 * A shared table of atomic state bytes indexed by key code: setters store 0x80 or 0 into one byte,
 * readers load it, and each access checks first that the code lies in 0..255.
 */
#include "platform/key_state.h"

#include <atomic>

namespace Platform {

namespace {

std::atomic<unsigned char> &stateOf(int key)
{
    // As a static, the table starts at zero, so every key reads as released until something sets
    // it.
    static std::atomic<unsigned char> table[256];
    return table[key];
}

bool validKey(int key) { return key >= 0 && key < 256; }

}  // namespace

void setKeyDown(int key, bool down)
{
    if (validKey(key))
        stateOf(key).store(down ? 0x80 : 0x00);
}

void releaseAllKeys()
{
    for (int key = 0; key < 256; ++key)
        stateOf(key).store(0x00);
}

unsigned char getKeyState(int key) { return validKey(key) ? stateOf(key).load() : 0; }

bool isKeyDown(int key) { return (getKeyState(key) & 0x80) != 0; }

}  // namespace Platform
