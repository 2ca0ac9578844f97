/*
 * Records the parent window and the creation arguments of a progress bar that draws nothing;
 * Create stores them, treating a null caption as an empty one, and marks the bar created.
 */
#include "platform/progress_control.h"

namespace Platform {

ProgressBarControl::ProgressBarControl(HWND parent)
    : parent_(parent), created_(false), width_(0), range_(0), step_(0), style_(0) {}

ProgressBarControl::~ProgressBarControl() { created_ = false; }

bool ProgressBarControl::Create(const char *caption, int width, int range, int step, int style) {
    caption_ = caption != nullptr ? caption : "";
    width_ = width;
    range_ = range;
    step_ = step;
    style_ = style;
    created_ = true;
    return true;
}

}  // namespace Platform
