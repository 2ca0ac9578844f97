#include "app/job_signals.h"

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

void holdPhaseUntilSignalled(const char *phase)
{
    const char *held = std::getenv("VELMORA_HOLD_PHASE");
    if (phase == nullptr || held == nullptr || std::strcmp(held, phase) != 0)
        return;
    // The handler may run on any of the job's threads: the request is looked at, not waited for.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (requestSignal == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
