#pragma once
// CPointNormal: a point with an index and a normal, both coordinate triples stored inside the
// record (the CVertex base and the normal view them), so that arrays of these records cost one
// allocation. Both triples are left uninitialised by the constructor.

#include "containers/vertex.h"

class CPointNormal : public CVertex<float, 3> {
public:
    int index;                 // -1 after construction
    CVector<float, 3> normal;  // views normalData
    float position[3];
    float normalData[3];

    CPointNormal() : CVertex<float, 3>(nullptr, false), index(-1), normal(nullptr, false)
    {
        coords = position;
        normal.coords = normalData;
    }
    ~CPointNormal() override
    {
        coords = nullptr;
        normal.coords = nullptr;
    }

private:
    CPointNormal(const CPointNormal &) = delete;
    CPointNormal &operator=(const CPointNormal &) = delete;
};
