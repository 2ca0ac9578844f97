#pragma once
// Window handles, synchronous messages and messages that do not wait.
//
// A window here is nothing but a handle under which a message handler is
// registered.  sendMessage calls that handler at once, on the sender's thread,
// and returns its answer, so the sender waits until the message is handled,
// as with a synchronous window message.  A handler that belongs to another
// thread (the tool window) marshals the call to that thread itself and waits
// for it there.  Tests register a handler that records what it receives.

#include <cstdint>
#include <functional>

namespace Platform {

struct WindowObject;
typedef WindowObject *HWND;

typedef unsigned int UINT;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;

// First message number free for a program's own messages.
constexpr UINT WM_USER = 0x0400;

typedef std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)> MessageHandler;

// Makes a new window handle whose messages go to `handler`.
HWND registerWindow(MessageHandler handler);

// Removes the handle; later messages to it are dropped.  A message being handled
// on another thread at the same time still completes.
void unregisterWindow(HWND window);

// True while `window` is registered.
bool isWindow(HWND window);

// Calls the window's handler with the message and returns its answer; 0 when the
// handle is null or not registered.  Safe to call from any thread.
LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Hands the message to the window's handler without waiting for it: the handler
// runs later on the process's one delivery thread, messages in the order they were
// sent.  A handle that is null or no longer registered when the message is
// delivered drops it.  Safe to call from any thread.
void sendNotifyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Waits until every message handed to sendNotifyMessage before this call has been
// handled (or dropped).  Must not be called from a handler.
void flushNotifyMessages();

}  // namespace Platform
