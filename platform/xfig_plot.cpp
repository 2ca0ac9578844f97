/*
 * Grows point buffers, maps world coordinates into the integer plot box and writes one XFig
 * polyline record per call.
 */
#include "platform/xfig_plot.h"

CXfigPointList::~CXfigPointList() {
    delete[] coords;
    coords = nullptr;
}

void CXfigPointList::append(int x, int y) {
    if (count >= capacity) {
        // The + 1 gives room even when growthStep is 0; for example, count 4 and growthStep 2 give
        // 7 points, 14 ints.
        const int grown = count + growthStep + 1;
        // The long cast keeps 2 * grown from overflowing int.
        int *fresh = new int[2 * static_cast<long>(grown)];
        for (int i = 0; i < 2 * count; ++i)
            fresh[i] = coords[i];
        delete[] coords;
        coords = fresh;
        capacity = grown;
    }
    coords[2 * count] = x;
    coords[2 * count + 1] = y;
    ++count;
}

int CXfigPlot::toFigureX(double x) const {
    // Example: xMin 0, xRange 10, width 1000, xOffset 50; x = 2.5 gives 250 + 50 = 300.
    return static_cast<int>((x - xMin) / xRange * width) + xOffset;
}

int CXfigPlot::toFigureY(double y) const {
    // The y axis is flipped: y = yMin lands at yOffset + height, y = yMin + yRange at yOffset.
    return yOffset + height - static_cast<int>((y - yMin) / yRange * height);
}

std::ostream &writeXfigPolyline(std::ostream &s, const CXfigPolyline &polyline) {
    // Any arrow value other than 1 writes no arrow line.
    const int forwardArrow = polyline.arrow == 1 ? 1 : 0;
    s << 2 << ' ' << 1 << ' ' << polyline.lineStyle << ' ' << 1 << ' ' << -1 << ' ' << 7 << ' ' << 0
      << ' ' << 0 << ' ' << -1 << ' ' << polyline.styleValue << ' ' << 0 << ' ' << 0 << ' ' << -1
      << ' ' << forwardArrow << ' ' << 0 << ' ' << polyline.points.count << '\n';
    if (polyline.arrow == 1)
        s << "1 0 1.00 60 120\n";
    for (int i = 0; i < polyline.points.count; ++i)
        s << polyline.points.coords[2 * i] << ' ' << polyline.points.coords[2 * i + 1] << '\n';
    return s;
}
