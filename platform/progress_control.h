#pragma once
// The host's progress-bar control.  On this platform the bar is headless: it
// remembers its parent window and what it was created with and draws nothing.

#include <string>

#include "platform/window.h"

namespace Platform {

class ProgressBarControl {
public:
    explicit ProgressBarControl(HWND parent);
    virtual ~ProgressBarControl();

    // Shows the bar with a caption; the four numbers are the host's size, range and
    // style arguments, kept as given.  Answers true.
    bool Create(const char *caption, int width, int range, int step, int style);

    HWND parent() const { return parent_; }
    bool isCreated() const { return created_; }
    const std::string &caption() const { return caption_; }

private:
    ProgressBarControl(const ProgressBarControl &) = delete;
    ProgressBarControl &operator=(const ProgressBarControl &) = delete;

    HWND parent_;
    bool created_;
    std::string caption_;
    int width_;
    int range_;
    int step_;
    int style_;
};

}  // namespace Platform
