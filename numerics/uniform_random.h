#pragma once
// CUniformDraw: uniform draws from [0, 1] with a generator of its own.  The random
// restarts of the iterative searches make one per call with a fixed seed, so that
// a search repeats itself exactly and does not disturb anybody else's sequence.

#include <random>

class CUniformDraw {
public:
    explicit CUniformDraw(unsigned seed) : engine(seed) {}

    // The next value, 0 and 1 included.
    double next() { return double(engine() - engine.min()) / double(engine.max() - engine.min()); }

private:
    std::mt19937 engine;
};
