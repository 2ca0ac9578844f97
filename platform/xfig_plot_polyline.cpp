// Collecting and writing the polylines of an XFig plot.
#include "platform/xfig_plot.h"

void CXfigPlot::addPoint(double x, double y)
{
    if (open != 1)
        return;
    points.append(toFigureX(x), toFigureY(y));
}

void CXfigPlot::flushPolyline()
{
    if (open == 1 && stream)
        writeXfigPolyline(*stream, *this);
    open = 0;
}
