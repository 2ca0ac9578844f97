#include "app/job_window.h"

#include <cstdio>
#include <iostream>

std::string iterationLine(const CIterationFigures &f)
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "Iter ((%02i/%02i),%02i) Position %2.2f%%, Tangency %2.2f%%, Max = %2.2f degree\n",
                  f.sweep, f.sweepLimit, f.iterations, f.positionalPercent, f.tangentialPercent, f.maxAngleDegrees);
    return buffer;
}

CJobWindow::CJobWindow(std::function<CIterationFigures()> figuresOf) : figures(std::move(figuresOf)), window(nullptr)
{
    window = Platform::registerWindow([this](Platform::HWND, Platform::UINT message, Platform::WPARAM,
                                             Platform::LPARAM) -> Platform::LRESULT {
        if (message == seamIterationMessage && figures) {
            // Through std::cout, as every other line of the job (sendMessage waits for it).
            std::cout << iterationLine(figures()) << std::flush;
            ++linesPrinted;
        }
        return 1;
    });
}

CJobWindow::~CJobWindow() { Platform::unregisterWindow(window); }
