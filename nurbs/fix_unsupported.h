#pragma once
// Records of the knot insertion and control-point fixing between fitting passes
// (NurbsSurf::fixUnsupportedControlPoints): the data points of one knot-span
// cell, and those nearest to one control point.

#include "containers/array.h"

class CSegmentInfo {
public:
    IntArray indices;  // positions in the data subset
    virtual ~CSegmentInfo() {}
};

class CCtrlPtInfo {
public:
    IntArray indices;  // positions in the data subset
    virtual ~CCtrlPtInfo() {}
};
