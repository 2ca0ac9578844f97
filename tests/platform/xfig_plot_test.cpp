// XFig figure writer: mapping, point list and polyline objects.

#include <gtest/gtest.h>

#include <sstream>

#include "platform/xfig_plot.h"

TEST(XfigPlot, MapsWorldCoordinatesIntoThePlotBox) {
    CXfigPlot plot;
    plot.xMin = 0.0;
    plot.xRange = 10.0;
    plot.width = 1000;
    plot.xOffset = 100;
    plot.yMin = 0.0;
    plot.yRange = 10.0;
    plot.height = 1000;
    plot.yOffset = 100;
    // The figures fit xOffset + (x - xMin) / xRange * width: 100 + 2.5 / 10 * 1000 = 350, and 9.99
    // gives 1099.
    EXPECT_EQ(350, plot.toFigureX(2.5));
    EXPECT_EQ(1099, plot.toFigureX(9.99));
    // y is flipped: yMin lands at yOffset + height = 1100 and yMin + yRange at yOffset = 100.
    EXPECT_EQ(1100, plot.toFigureY(0.0));
    EXPECT_EQ(100, plot.toFigureY(10.0));
    // truncation toward zero on both sides of the window
    EXPECT_EQ(100 - 2, plot.toFigureX(-0.025));
    EXPECT_EQ(1100 - 2, plot.toFigureY(0.025));
}

TEST(XfigPlot, PointListGrowsByItsStep) {
    CXfigPointList list;
    for (int i = 0; i < 3; ++i) {
        list.append(i, -i);
        EXPECT_EQ(i + 1, list.capacity);  // step 0: room for one more point at a time
    }
    list.growthStep = 4;
    list.append(7, 8);
    EXPECT_EQ(4, list.count);
    // The append that runs out of room adds growthStep + 1 slots to the three already held, giving
    // 8. Coordinates are stored as interleaved x, y pairs, so point 2 sits at indices 4 and 5.
    EXPECT_EQ(3 + 4 + 1, list.capacity);
    EXPECT_EQ(2, list.coords[4]);
    EXPECT_EQ(-2, list.coords[5]);
    EXPECT_EQ(7, list.coords[6]);
    EXPECT_EQ(8, list.coords[7]);
}

TEST(XfigPlot, PolylineObjects) {
    CXfigPolyline line;
    std::ostringstream empty;
    writeXfigPolyline(empty, line);
    // With no points there is only the header line, whose last field is the point count 0; no
    // arrow line and no point lines follow.
    EXPECT_EQ("2 1 0 1 -1 7 0 0 -1 0 0 0 -1 0 0 0\n", empty.str());

    line.lineStyle = 2;
    line.styleValue = 4.5;
    line.arrow = 1;
    line.points.append(10, 20);
    line.points.append(-3, 40);
    std::ostringstream arrow;
    writeXfigPolyline(arrow, line);
    // lineStyle is the third field and styleValue the tenth; arrow 1 sets the fourteenth field and
    // adds an arrow line, then one "x y" line follows per point.
    EXPECT_EQ("2 1 2 1 -1 7 0 0 -1 4.5 0 0 -1 1 0 2\n1 0 1.00 60 120\n10 20\n-3 40\n", arrow.str());

    line.arrow = 2;  // only 1 asks for the arrow
    std::ostringstream noArrow;
    writeXfigPolyline(noArrow, line);
    EXPECT_EQ("2 1 2 1 -1 7 0 0 -1 4.5 0 0 -1 0 0 2\n10 20\n-3 40\n", noArrow.str());
}
