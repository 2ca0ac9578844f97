/*
 * Maps a key name to a platform key code and asks whether that key is down now: fixed names go
 * through the table, and any other one-character name is used as its own code.
 */
#include "plugin/key_poll.h"

#include <cstring>

#include "platform/key_state.h"

bool isKeyPressed(const char *name)
{
    if (!name)
        return false;
    struct Named {
        const char *name;
        int key;
    };
    static const Named keys[] = {{"Shift", Platform::VK_SHIFT}, {"Tab", Platform::VK_TAB},
                                 {"Ctrl", Platform::VK_CONTROL}, {"Alt", Platform::VK_MENU},
                                 {"Space", Platform::VK_SPACE},  {"Left", Platform::VK_LEFT},
                                 {"Right", Platform::VK_RIGHT},  {"Up", Platform::VK_UP},
                                 {"Down", Platform::VK_DOWN}};
    for (const Named &k : keys)
        if (std::strcmp(name, k.name) == 0)
            return Platform::isKeyDown(k.key);
    if (name[0] != '\0' && name[1] == '\0')
        return Platform::isKeyDown(static_cast<unsigned char>(name[0]));
    return false;
}
