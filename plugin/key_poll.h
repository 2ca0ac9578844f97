#pragma once
// The key poll of the mouse editing: whether a key is held at the moment of a
// click, asked by name.

// "Shift", "Tab", "Ctrl", "Alt", "Space", "Left", "Right", "Up" and "Down"
// (exactly so written) name those keys; a name of one character names the key
// with that character's code, so letter keys are asked for in upper case.
// Any other name, and a null name, answers false.
bool isKeyPressed(const char *name);
