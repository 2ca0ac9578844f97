#include "app/job_window.h"

#include <cstdio>
#include <utility>

CJobWindow::CJobWindow(std::function<CIterationFigures()> figuresOf) : figures(std::move(figuresOf)), window(nullptr)
{
    window = Platform::registerWindow([this](Platform::HWND, Platform::UINT message, Platform::WPARAM,
                                             Platform::LPARAM) -> Platform::LRESULT {
        if (message == seamIterationMessage && figures) {
            std::fputs(iterationLine(figures()).c_str(), stdout);
            std::fflush(stdout);
            ++linesPrinted;
        }
        return 1;
    });
}

CJobWindow::~CJobWindow() { Platform::unregisterWindow(window); }
