#pragma once
// Point arrays and result lists shared by the tests of the point tracers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/array.h"
#include "containers/messpunkt.h"
#include "support/capture_output.h"
#include "containers/vector.h"

namespace tracetest {

inline void append(CMessPunktArray &array, double x, double y, double z)
{
    array.append(MessPunkt(Vector(x, y, z), Vector(0.0, 0.0)));
}

inline std::vector<int> indicesOf(const CMessPunktSubset &subset)
{
    return std::vector<int>(subset.indices.items, subset.indices.items + subset.size());
}

// What one trace gave: its result value, the traced indices, the disc centres and its lines.
struct Trace {
    int value;
    std::vector<int> order;
    std::vector<Vector> centres;
    std::string output;
};

// Runs run(points, result, centres) over every point of the array, in index order, with the
// standard output captured.
template <class Run>
Trace runTrace(CMessPunktArray &array, Run run)
{
    CMessPunktSubset points(array);
    points.selectAll();
    CMessPunktSubset result(array);
    ZQ::Array<Vector> centres;
    Trace t;
    t.output = testsupport::captureStdout([&] { t.value = run(points, result, centres); });
    t.order = indicesOf(result);
    for (int i = 0; i < centres.count; ++i)
        t.centres.push_back(centres.items[i]);
    return t;
}

}  // namespace tracetest
