#include "app/job_signals.h"

#include <csignal>
#include <cstring>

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

CJobProgress::CJobProgress() { setRewriteInPlace(isatty(STDOUT_FILENO) == 1); }

bool CJobProgress::isAborted() { return CSimpleProgress::isAborted() || CJobSignals::received() != 0; }
