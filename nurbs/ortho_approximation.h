#pragma once
// The orthogonal-distance approximation of a surface to data points
// (NurbsSurf::approximateSurfaceOrtho) and its interrupt handling.
//
// Process-wide state: orthoInterruptFlag, the SIGINT handler installed for the
// iteration, the sparse least-squares solver's globals and the fit state of the
// surface.  One approximation runs at a time in a process.
//
// Output: "Normals=" k at the start; per accepted evaluation "dmaxo=" .. " dmaxl=" ..,
// per step "res2=" .. " alpha=" ..; in the first iteration the size of the sparse
// system ("SparseMatrix[rows,cols] uses .. MB." and a line on its first row); at the end
// "final stat:", "res2=" .. " NormalError=0" and "end Approx " with the reasons
// (" maxiter reached.", " interrupted by user.", "alpha*delta to small.").  The surface
// after every accepted evaluation and at the end is appended to the debug file
// "NewVersion.out" (see platform/debug_file.h).  The non-orthogonal mode is not
// provided: it writes "normal mod for ortho not implemented" to the error stream and
// changes nothing.

#include <csignal>

// Set by orthoInterruptHandler, cleared when an approximation starts.
extern volatile std::sig_atomic_t orthoInterruptFlag;

// The approximation's SIGINT handler: writes "CTRL-C received, terminating on Next
// Iteration." on the standard output and sets orthoInterruptFlag.  Installed for one
// interrupt; the disposition in place before the approximation comes back at its end.
void orthoInterruptHandler(int signal);

// Called after every accepted step of an approximation with the number of steps taken,
// when set (tests use it to act between iterations).
extern void (*orthoStepHook)(int iterations);
