/*
 * Implements the progress reporters. CSimpleProgress counts steps under a mutex, turns the count
 * into a percentage and a remaining-time estimate from its stopwatch, and prints a line each time
 * the percentage passes the next one due. CDlgProgress adds synchronous messages that move the
 * tool window's two bars, and NurbsProgress ignores every call. The abort flag is atomic, so
 * isAborted reads it without taking the lock.
 */
#include "numerics/progress.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

const Platform::UINT kAdvanceOverall = Platform::WM_USER + 18;
const Platform::UINT kOverallRange = Platform::WM_USER + 19;
const Platform::UINT kAdvanceInner = Platform::WM_USER + 20;
const Platform::UINT kInnerRange = Platform::WM_USER + 21;

const char kEmptyText[] = "";

Platform::WPARAM wparamOf(int value) { return static_cast<Platform::WPARAM>(static_cast<std::intptr_t>(value)); }

// A NaN fails value >= lowest and yields lowest, so the cast never sees a NaN or an out-of-range
// value.
int clampToInt(double value, double lowest, double highest) {
    if (!(value >= lowest))
        return static_cast<int>(lowest);
    if (value > highest)
        return static_cast<int>(highest);
    return static_cast<int>(value);
}

}  // namespace

CProgress::~CProgress() {}

// ---------------------------------------------------------------------------

CSimpleProgress::CSimpleProgress()
    : m_from(0), m_to(0), m_count(0), m_nextPercent(1), m_text(nullptr), m_timer(true, nullptr, true),
      m_bAbort(false) {}

CSimpleProgress::~CSimpleProgress() {
    if (m_lineOpen)
        std::cout << "\r" << std::endl;
    delete[] m_text;
    m_text = nullptr;
}

bool CSimpleProgress::isAborted() { return m_bAbort.load(); }

void CSimpleProgress::start(int from, int to) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_from = from;
    m_to = to;
    m_count = from;
    m_nextPercent = 1;
    // Resets the stopwatch fields directly, so the time estimate in percentDone counts from this
    // start.
    m_timer.m_start = m_timer.ticks();
    m_timer.m_accumulated = 0.0;
}

int CSimpleProgress::percentDone(double &etaSeconds) {
    const double ms = m_timer.elapsedMilliseconds();
    // The range is computed in 64 bits so that to - from cannot overflow. An empty or inverted
    // range counts as 1, so from 0, to 0 and count 3 give 300 %.
    double range = static_cast<double>(static_cast<std::int64_t>(m_to) - m_from);
    if (range < 1.0)
        range = 1.0;
    // The percentage is kept far inside the int range, so that p + 1 and the
    // estimate below stay well defined for any count.
    const int p = clampToInt(std::floor(static_cast<double>(100 * static_cast<std::int64_t>(m_count)) / range),
                             -1e9, 1e9);
    const int divisor = p > 1 ? p : 1;
    // The elapsed time is scaled by the remaining share: after 4000 ms at p = 20, eta = ceil(80 /
    // 20 * 4) = 16 seconds. Below 2 % the divisor stays 1.
    etaSeconds = std::ceil(static_cast<double>(100 - p) / divisor * ms * 0.001);
    return p;
}

void CSimpleProgress::step(int n) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_count += n;
    double eta = 0.0;
    const int p = percentDone(eta);
    // m_nextPercent starts at 1, so the first line appears at 2 %. Each printed line moves the
    // threshold past the printed percentage.
    if (p > m_nextPercent) {
        if (m_inPlace)
            std::cout << '\r';
        if (m_text != nullptr)
            std::cout << m_text << " ";
        std::cout << p << "% done, finish in " << clampToInt(eta, -2e9, 2e9) << " seconds.   ";
        if (m_inPlace) {
            std::cout << "\x1b[K" << std::flush;
            m_lineOpen = true;
        } else {
            std::cout << std::endl;
        }
        m_nextPercent = p + 1;
    }
}

void CSimpleProgress::setRewriteInPlace(bool inPlace) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_inPlace = inPlace;
}

void CSimpleProgress::resetCount(int) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_count = 0;
}

bool CSimpleProgress::setText(const char *text) {
    std::lock_guard<std::mutex> lock(m_lock);
    delete[] m_text;
    m_text = nullptr;
    if (text != nullptr && *text != '\0') {
        const std::size_t length = std::strlen(text);
        m_text = new char[length + 1];
        std::memcpy(m_text, text, length + 1);
    }
    return true;
}

const char *CSimpleProgress::text() { return m_text; }

void CSimpleProgress::setAbort(bool abort) { m_bAbort.store(abort); }

// ---------------------------------------------------------------------------

CDlgProgress::CDlgProgress(Platform::HWND window, int overallSteps) : CSimpleProgress(), m_hWnd(window) {
    Platform::sendMessage(m_hWnd, kOverallRange, 0, overallSteps);
}

CDlgProgress::~CDlgProgress() {
    Platform::sendMessage(m_hWnd, kOverallRange, 0, 1);
    Platform::sendMessage(m_hWnd, kInnerRange, 0, 1);
}

void CDlgProgress::start(int from, int to) {
    CSimpleProgress::start(from, to);
    Platform::sendMessage(m_hWnd, kAdvanceOverall, 0, 0);
    Platform::sendMessage(m_hWnd, kInnerRange, wparamOf(from), to);
}

void CDlgProgress::step(int n) {
    // The window is told without holding the lock: its handler may need the
    // thread that is calling setAbort.
    Platform::sendMessage(m_hWnd, kAdvanceInner, 0, reinterpret_cast<Platform::LPARAM>(kEmptyText));
    std::lock_guard<std::mutex> lock(m_lock);
    m_count += n;
    double eta = 0.0;
    int p = percentDone(eta);
    // Clamping keeps the dialog line inside 0 .. 100. m_nextPercent stops at 101, so after 100 %
    // no further line is printed.
    if (p < 0)
        p = 0;
    if (p > 100)
        p = 100;
    if (p > m_nextPercent) {
        const int seconds = clampToInt(eta, -2e9, 2e9);
        char line[64];
        std::snprintf(line, sizeof line, "%02i %% done, finish in %1i seconds.", p, seconds);
        if (m_text != nullptr)
            std::cout << m_text << " ";
        std::cout << line << std::endl;
        m_nextPercent = p + 1 > 101 ? 101 : p + 1;
    }
}

bool CDlgProgress::setText(const char *text) {
    // std::mutex is not recursive, so the lock must not be held across the base call, which locks
    // and unlocks it itself. The lock is taken again here only to print the stored copy.
    CSimpleProgress::setText(text);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_text != nullptr)
        std::cout << m_text << std::endl;
    return true;
}

void CDlgProgress::setAbort(bool abort) {
    if (abort) {
        // setText and step each take the lock, so the message and the step both happen before the
        // flag is stored.
        setText("waiting for termination");
        step(1);
    }
    m_bAbort.store(abort);
}

// ---------------------------------------------------------------------------

NurbsProgress::NurbsProgress(Platform::HWND parent) : CProgress(), Platform::ProgressBarControl(parent) {}

NurbsProgress::~NurbsProgress() {}

bool NurbsProgress::isAborted() { return false; }

void NurbsProgress::start(int, int) {}

void NurbsProgress::step(int) {}

void NurbsProgress::resetCount(int) {}

bool NurbsProgress::setText(const char *) { return true; }

const char *NurbsProgress::text() { return nullptr; }

void NurbsProgress::setAbort(bool) {}
