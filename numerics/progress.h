#pragma once
// Progress reporters.  A long computation holds a CProgress*, reports its phases
// (start), its work (step) and polls isAborted; the creator owns the reporter.
//
// CSimpleProgress writes percentage lines with an estimate of the remaining time
// to the console.  CDlgProgress also drives the two progress bars of the tool
// window by synchronous window messages:
//   WM_USER + 18 (0, 0)            advance the overall bar by one step   (start)
//   WM_USER + 19 (lower, upper)    set the overall bar's range          (construction, destruction)
//   WM_USER + 20 (0, "")           advance the inner bar by one step    (every step)
//   WM_USER + 21 (lower, upper)    set the inner bar's range            (start, destruction)
// NurbsProgress is a silent CProgress that is also the host's progress bar.
//
// The abort flag may be set from any thread while the computation runs; the
// computation sees it at its next isAborted.

#include <atomic>
#include <mutex>

#include "platform/stopwatch.h"
#include "platform/progress_control.h"
#include "platform/window.h"

class CProgress {
public:
    virtual ~CProgress();
    virtual bool isAborted() = 0;
    virtual void start(int from, int to) = 0;
    virtual void step(int n) = 0;
    virtual void resetCount(int unused) = 0;
    virtual bool setText(const char *text) = 0;
    virtual const char *text() = 0;
    virtual void setAbort(bool abort) = 0;
};

class CSimpleProgress : public CProgress {
public:
    CSimpleProgress();
    ~CSimpleProgress() override;

    bool isAborted() override;
    // New range; the count starts at `from` and the time estimate measures from now.
    void start(int from, int to) override;
    // Adds n and writes "[text ]p% done, finish in eta seconds.   " when the
    // percentage p has passed the next one due: a line of its own, or with
    // setRewriteInPlace the one open line written over (carriage return, the
    // line, erase to its end), ended when the reporter is destroyed (a carriage
    // return and a newline).
    void step(int n) override;
    // For a terminal: every progress line of this reporter's life rewrites the
    // previous one in place.
    void setRewriteInPlace(bool inPlace);
    void resetCount(int unused) override;
    // Keeps a copy of the text (none for a null or empty text).  True.
    bool setText(const char *text) override;
    const char *text() override;
    void setAbort(bool abort) override;

    int m_from;
    int m_to;
    int m_count;
    int m_nextPercent;
    char *m_text;
    StopUhr m_timer;
    std::atomic<bool> m_bAbort;

protected:
    // The percentage done (100 count / max(to - from, 1), rounded down) and the
    // estimated seconds left; call with m_lock held.
    int percentDone(double &etaSeconds);

    // Guards the counters and the text: setAbort may come from another thread.
    std::mutex m_lock;

    bool m_inPlace = false;
    bool m_lineOpen = false;  // an in-place line was written and not yet ended

private:
    CSimpleProgress(const CSimpleProgress &) = delete;
    CSimpleProgress &operator=(const CSimpleProgress &) = delete;
};

class CDlgProgress : public CSimpleProgress {
public:
    // Sends WM_USER + 19 (0, overallSteps).
    CDlgProgress(Platform::HWND window, int overallSteps);
    // Sends WM_USER + 19 (0, 1) and WM_USER + 21 (0, 1).
    ~CDlgProgress() override;

    // As CSimpleProgress, then WM_USER + 18 (0, 0) and WM_USER + 21 (from, to).
    void start(int from, int to) override;
    // Sends WM_USER + 20 on every call; writes "[text ]pp % done, finish in eta
    // seconds." when the percentage (at most 100) has passed the next one due.
    void step(int n) override;
    // As CSimpleProgress, and writes the text as a line.
    bool setText(const char *text) override;
    // Setting the flag first reports "waiting for termination" and one step.
    void setAbort(bool abort) override;

    Platform::HWND m_hWnd;
};

class NurbsProgress : public CProgress, public Platform::ProgressBarControl {
public:
    explicit NurbsProgress(Platform::HWND parent);
    ~NurbsProgress() override;

    bool isAborted() override;
    void start(int from, int to) override;
    void step(int n) override;
    void resetCount(int unused) override;
    bool setText(const char *text) override;
    const char *text() override;
    void setAbort(bool abort) override;
};
