#pragma once
// The program's own window handle.  The run gives it to the net: the net's seam matcher sends it
// WM_USER+15 after each of its iterations, the grid sends it WM_USER+16 when its display
// changed.  With no display, +15 prints the matcher's iteration line on standard output (then
// holdPhaseUntilSignalled("matching"), app/job_signals.h) and +16 only answers; every message
// answers 1.

#include <functional>
#include <string>

#include "platform/window.h"
#include "tool/net_steps.h"

class CJobWindow {
public:
    static const Platform::UINT seamIterationMessage = Platform::WM_USER + 15;
    static const Platform::UINT redrawMessage = Platform::WM_USER + 16;

    // figures is asked on every seam-iteration message.
    explicit CJobWindow(std::function<CIterationFigures()> figures);
    ~CJobWindow();
    Platform::HWND handle() const { return window; }
    int iterationLines() const { return linesPrinted; }

private:
    CJobWindow(const CJobWindow &) = delete;
    CJobWindow &operator=(const CJobWindow &) = delete;
    std::function<CIterationFigures()> figures;
    Platform::HWND window;
    int linesPrinted = 0;
};
