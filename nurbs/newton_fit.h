#pragma once
// The constrained Newton fit of a NurbsSurf (surface or curve) to data points
// (NurbsSurf::fitSurfaceNewton, defined in nurbs/newton_fit.cpp), its stop request and
// interrupt handler, its optional window notification, and two
// post-processors of a step in the fit's reduced variables.
//
// Fits of different surfaces may run side by side on several threads: each keeps its
// stop state and its solver state to itself; the interrupt handler is installed while
// any of them runs.

#include <atomic>
#include <csignal>

#include <vector>

#include "containers/array.h"
#include "numerics/matrix.h"
#include "numerics/sparse_matrix.h"
#include "containers/vector.h"
#include "platform/event.h"
#include "platform/window.h"

class CMessPunktSubset;
class NurbsSurf;

// What a caller hands the fit to be told about its iterations and to stop it.
// After every shown iteration the fit resets stepEvent, sends stepMessage to window
// without waiting for the handler, and then waits (without timeout) until the
// window's side sets stepEvent; doneMessage follows when the fit ends.
struct NewtonFitNotify {
    Platform::HWND window;
    unsigned int reserved;  // not used by the fit
    Platform::UINT doneMessage;
    Platform::UINT stepMessage;
    std::atomic<bool> abortRequested;  // set by the caller; the fit only reads it
    Platform::CEvent *stepEvent;
};

// The linear least-squares system of one iteration of the fit, at the surface's
// current net and the points' current parameters.  The surface's fit system must be
// set up (initFitSystem) and have reduced variables.
//
// Dense: A (nVars x nVars, lower triangle) and b (nVars) are the normal equations
// sum w J^T J, sum w J^T r' plus the normal rows' terms.  Sparse: J has 3 rows per
// point (scaled by its weight w) and dims rows per point with a normal, b the
// matching right-hand sides.  The solution dx is a step to be taken as x - dx.
class NewtonFitSystem {
public:
    NewtonFitSystem(NurbsSurf &surface, CMessPunktSubset &points, bool sparse, int correctionMode,
                    double normalWeight);
    ~NewtonFitSystem();

    // Builds the system anew.  Before every point stopRequested (may be null) is
    // asked; when it answers true the build ends at once and the answer is false.
    bool build(bool (*stopRequested)(void *), void *context);

    NurbsSurf &surface;
    CMessPunktSubset &points;
    bool sparse;
    int correctionMode;     // 0 parameters fixed, 1 first-, 2 second-order correction
    double normalWeight;
    int dims;               // 1 curve, 2 surface
    int nVars;              // reduced variables
    int count;              // points
    int normalCount;        // points with normal conditions
    std::vector<int> normalSlot;  // per point its position among those, -1: none
    int order;              // derivative order of the Jacobian
    int rowCapacity;        // sparse: entries a row is sized for
    double f;               // factor of the parameter correction (step control)

    CMatrix A;              // dense normal equations (lower triangle)
    CMatrix B;              // dense: room for the regularised retry
    Vector b;
    CSparseMatrix *J;       // sparse rows, or null

    double Epos;            // sum of weight x dist2 over the points
    double Enrm;            // normal error
    double m2;              // largest dist2

private:
    NewtonFitSystem(const NewtonFitSystem &) = delete;
    NewtonFitSystem &operator=(const NewtonFitSystem &) = delete;

    Vector **table;
    Vector ***blocks;
    ZQ::Array<int> touched;
    double r[3], rc[3], n[2];
    std::vector<double> Jc[3], JN[2];

    void addPointDense(int slot, double w);
    void addPointSparse(int k, int slot, double w);
};

// Asks every fit running now, on any thread, to end at its next check point; a fit
// that begins later does not see the request.  Async-signal-safe.  A fit that has a
// notification object forgets the requests made before each iteration begins (the
// caller's abort request then decides anew).
void requestNewtonStop();

// The fits' SIGINT handler: writes "CTRL-C received, terminating on next iteration."
// and calls requestNewtonStop.  Only async-signal-safe calls.  While fits run, the
// handler they install calls this one and then the handler that was installed before
// the first of them began (when that is a function), so that a program's own interrupt
// handling is not lost.
void onNewtonInterrupt(int signal);

// The position step of a free control point reduced to its component along the
// unit surface normal at the control point's Greville-like parameter.  Nothing for
// a null surface or a curve.
void restrictStepDirection(Vector &dx, NurbsSurf *S);

// The position step of every free interior control point replaced, in one in-place
// sweep, by the mean over its 3 x 3 neighbourhood of free interior control points.
void smoothStepGrid(Vector &dx, NurbsSurf *S);

// A cell of the grid of smoothStepGrid.
struct StepGridCell {
    Vector step;   // the position step (x, y, z) of the cell's control point
    int variable;  // reduced variable of its x coordinate, -1: none

    StepGridCell() : variable(-1) {}
};
