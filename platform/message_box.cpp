/*
 * Sends message boxes to a handler installed under a mutex or, without one, prints the text and
 * returns the answer that changes nothing. The handler is copied under the lock and called after
 * the lock is released, so it may show a dialog for as long as it likes or install another
 * handler.
 */
#include "platform/message_box.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace Platform {

namespace {

std::mutex &handlerMutex()
{
    static std::mutex m;
    return m;
}

MessageBoxHandler &installedHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

}  // namespace

int messageBox(const char *text, const char *caption, unsigned type)
{
    if (!text)
        text = "";
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        handler = installedHandler();
    }
    if (handler)
        return handler(text, caption, type);
    std::cout << text << std::endl;
    return dismissedAnswer(type);
}

int dismissedAnswer(unsigned type)
{
    // Only the low four bits choose the button set, so icon and default-button flags do not
    // matter: MB_YESNO | MB_ICONQUESTION (0x24) still answers IDNO.
    switch (type & 0xF) {
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex());
    MessageBoxHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

}  // namespace Platform
