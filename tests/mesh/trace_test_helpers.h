#pragma once
// Point arrays and result lists shared by the tests of the point tracers.

#include <vector>

#include "numerics/messpunkt.h"
#include "numerics/vector.h"

namespace tracetest {

inline void append(CMessPunktArray &array, double x, double y, double z)
{
    array.append(MessPunkt(Vector(x, y, z), Vector(0.0, 0.0)));
}

inline std::vector<int> indicesOf(const CMessPunktSubset &subset)
{
    return std::vector<int>(subset.indices.items, subset.indices.items + subset.size());
}

}  // namespace tracetest
