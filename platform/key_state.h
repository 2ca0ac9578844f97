#pragma once
// The state of the keyboard keys and mouse buttons, by virtual key code.
//
// One table of 256 state bytes, one per virtual key code; a key is held while
// the high bit (0x80) of its byte is set.  The window layer writes the table
// from its key and button events, a test writes it directly; nothing else
// does, so a program without a window sees every key released.  Reading and
// writing are safe from any thread.

namespace Platform {

// Virtual key codes of the keys and buttons the program asks about; a letter
// or digit key has the code of its upper-case character.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_TAB = 0x09;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_DELETE = 0x2E;

// Marks the key held or released; codes outside 0..255 are ignored.
void setKeyDown(int key, bool down);
// Releases every key and button.
void releaseAllKeys();
// The key's state byte (0x80 while held); 0 for codes outside 0..255.
unsigned char getKeyState(int key);
// Whether the key is held at this moment.
bool isKeyDown(int key);

}  // namespace Platform
