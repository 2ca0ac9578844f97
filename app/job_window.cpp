/*
 * Registers a platform window for the job. On a seam-iteration message with figures given, its
 * callback prints the iteration line, counts it and may hold in the matching phase. Every message
 * answers 1, and the destructor unregisters the window.
 */
#include "app/job_window.h"

#include <cstdio>
#include <iostream>
#include <utility>

#include "app/job_signals.h"

CJobWindow::CJobWindow(std::function<CIterationFigures()> figuresOf) : figures(std::move(figuresOf)), window(nullptr)
{
    window = Platform::registerWindow([this](Platform::HWND, Platform::UINT message, Platform::WPARAM,
                                             Platform::LPARAM) -> Platform::LRESULT {
        if (message == seamIterationMessage && figures) {
            // Through std::cout, as every other line of the job (sendMessage waits for it).
            std::cout << iterationLine(figures()) << std::flush;
            ++linesPrinted;
            holdPhaseUntilSignalled("matching");
        }
        return 1;
    });
}

CJobWindow::~CJobWindow() { Platform::unregisterWindow(window); }
