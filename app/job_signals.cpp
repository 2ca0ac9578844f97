#include "app/job_signals.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "nurbs/newton_fit.h"

namespace {

volatile std::sig_atomic_t requestSignal = 0;

struct sigaction previousInterrupt, previousTerminate;

extern "C" void onJobSignal(int signalNumber)
{
    if (requestSignal != 0) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    requestSignal = signalNumber;
    requestNewtonStop();
}

}  // namespace

CJobSignals::CJobSignals()
{
    requestSignal = 0;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = onJobSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // reads and writes under way go on; the job looks at the request
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

CJobSignals::~CJobSignals()
{
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
}

int CJobSignals::received() { return requestSignal; }

int signalExitCode(int signalNumber) { return 128 + signalNumber; }

bool holdPhaseUntilSignalled(const char *phase, std::chrono::milliseconds limit)
{
    // The first line of the phase holds the job, the later ones do not: a job whose signal
    // never comes waits once, not once per line.
    static std::atomic<bool> heldBefore{false};
    const char *held = std::getenv("VELMORA_HOLD_PHASE");
    if (phase == nullptr || held == nullptr || std::strcmp(held, phase) != 0 || heldBefore.exchange(true))
        return false;
    // The handler may run on any of the job's threads: the request is looked at, not waited for.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (requestSignal == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

CJobProgress::CJobProgress(const char *phaseName) : phase(phaseName) { setRewriteInPlace(isatty(STDOUT_FILENO) == 1); }

bool CJobProgress::isAborted() { return CSimpleProgress::isAborted() || CJobSignals::received() != 0; }

void CJobProgress::step(int n)
{
    int due = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        due = m_nextPercent;
    }
    CSimpleProgress::step(n);
    bool written = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        written = m_nextPercent != due;
    }
    if (written)
        holdPhaseUntilSignalled(phase);
}
