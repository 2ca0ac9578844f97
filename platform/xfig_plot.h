#pragma once
// XFig figure writer: polyline objects in the text format of XFig (FIG 3.2) for
// two-dimensional debug figures.  World coordinates map linearly into integer
// figure coordinates with the y axis pointing down.  The owner of a plot writes
// the file header and keeps the stream alive.

#include <ostream>

// Growable list of integer figure points, stored as pairs (x, y, x, y, ...).
struct CXfigPointList {
    int *coords = nullptr;  // 2 * capacity ints
    int count = 0;          // points in use
    int capacity = 0;       // points allocated
    int growthStep = 0;     // extra points allocated beyond the need when full

    CXfigPointList() = default;
    ~CXfigPointList();

    // Appends (x, y); a full list first moves to a buffer of count + growthStep + 1 points.
    void append(int x, int y);

private:
    CXfigPointList(const CXfigPointList &) = delete;
    CXfigPointList &operator=(const CXfigPointList &) = delete;
};

// The polyline record written by writeXfigPolyline.
struct CXfigPolyline {
    CXfigPointList points;
    double styleValue = 0.0;  // dash or dot spacing
    int lineStyle = 0;
    int arrow = 0;            // 1: the polyline gets a forward arrow
};

// A figure: its stream, the polyline being collected and the mapping from the world
// window (xMin, yMin, xRange, yRange) to the plot box (xOffset, yOffset, width, height).
// The owner sets the fields directly.
struct CXfigPlot : CXfigPolyline {
    std::ostream *stream = nullptr;
    int open = 0;  // 1 while a polyline is being collected
    int xOffset = 0;
    int yOffset = 0;
    double xMin = 0.0;
    double xRange = 1.0;
    double yMin = 0.0;
    double yRange = 1.0;
    int width = 0;
    int height = 0;

    // trunc((x - xMin) / xRange * width) + xOffset
    int toFigureX(double x) const;
    // yOffset + height - trunc((y - yMin) / yRange * height)
    int toFigureY(double y) const;

    // --- polyline collection (platform/xfig_plot_polyline.cpp) --------------------------
    // A polyline is begun by setting open = 1 and points.count = 0.
    // While open is 1, appends the figure point of the world point (x, y).
    void addPoint(double x, double y);
    // While open is 1, writes the polyline to the stream (when there is one); then
    // open = 0.  The points stay until the next polyline is begun.
    void flushPolyline();
    // --- end of polyline collection ---------------------------------------------------
};

// Writes one polyline object (header line, arrow line when arrow is 1, one line per
// point) and returns the stream.
std::ostream &writeXfigPolyline(std::ostream &s, const CXfigPolyline &polyline);
