// The key poll by name over the key-state table.
#include <gtest/gtest.h>

#include "platform/key_state.h"
#include "plugin/key_poll.h"

TEST(KeyPoll, NamesAndCharacters)
{
    Platform::releaseAllKeys();
    struct Case {
        const char *name;
        int key;
    };
    const Case cases[] = {{"Shift", Platform::VK_SHIFT}, {"Tab", Platform::VK_TAB},     {"Ctrl", Platform::VK_CONTROL},
                          {"Alt", Platform::VK_MENU},    {"Space", Platform::VK_SPACE}, {"Left", Platform::VK_LEFT},
                          {"Right", Platform::VK_RIGHT}, {"Up", Platform::VK_UP},       {"Down", Platform::VK_DOWN},
                          {"A", 'A'},                    {"Y", 'Y'},                    {"t", 't'}};
    for (const Case &c : cases) {
        EXPECT_FALSE(isKeyPressed(c.name)) << c.name;
        Platform::setKeyDown(c.key, true);
        EXPECT_TRUE(isKeyPressed(c.name)) << c.name;
        EXPECT_EQ(Platform::getKeyState(c.key), 0x80) << c.name;
        Platform::setKeyDown(c.key, false);
        EXPECT_FALSE(isKeyPressed(c.name)) << c.name;
    }

    // Names are compared exactly; anything else is not a key.
    Platform::setKeyDown(Platform::VK_SHIFT, true);
    Platform::setKeyDown('A', true);
    const char *others[] = {"shift", "SHIFT", "Shift ", "", "AA", nullptr};
    for (const char *name : others)
        EXPECT_FALSE(isKeyPressed(name)) << (name ? name : "null");
    // A letter key is its upper-case character.
    EXPECT_FALSE(isKeyPressed("a"));

    // Codes outside the table are never held.
    Platform::setKeyDown(300, true);
    Platform::setKeyDown(-1, true);
    EXPECT_FALSE(Platform::isKeyDown(300));
    EXPECT_EQ(Platform::getKeyState(-1), 0);
    Platform::releaseAllKeys();
    EXPECT_FALSE(isKeyPressed("Shift"));
    EXPECT_FALSE(Platform::isKeyDown(Platform::VK_LBUTTON));
}
