// The dialog model and the host's geometry types.
#include <gtest/gtest.h>

#include "platform/dialog_model.h"
#include "platform/host/on_types.h"

TEST(DialogModel, ListsBarsAndChangeNotices)
{
    Platform::CDialogModel model;
    // add returns a reference to the new control, so its entries can be filled in place.
    model.add(1, Platform::CDialogModel::DropDownList, "", 0, 0, 10, 10).entries = {"a", "b"};
    model.add(2, Platform::CDialogModel::ProgressBar, "", 0, 0, 10, 10);
    std::vector<int> changed;
    model.onChange = [&](int id) { changed.push_back(id); };
    model.select(1, 1);
    EXPECT_EQ(model.selection(1), 1);
    EXPECT_EQ(model.at(1).text, "b");
    // Typed text replaces the shown text and clears the selection to -1.
    model.typeText(1, "c");
    EXPECT_EQ(model.selection(1), -1);
    EXPECT_EQ(model.at(1).text, "c");
    model.select(1, 5);  // no such entry: nothing selected
    EXPECT_EQ(model.selection(1), -1);
    // setRange(2, 3, 5) also moves the bar's position to the lower bound, 3.
    model.setRange(2, 3, 5);
    EXPECT_EQ(model.at(2).position, 3);
    model.stepBar(2);
    model.stepBar(2);
    EXPECT_EQ(model.at(2).position, 5);
    // Stepping goes 3 to 4 to 5; the step after 5 gives 4.
    model.stepBar(2);  // past the end: starts again
    EXPECT_EQ(model.at(2).position, 4);
    // The three edits to control 1 (two selects and one typeText) each notify once. setRange and
    // the three steps notify control 2 four times.
    EXPECT_EQ(changed, (std::vector<int>{1, 1, 1, 2, 2, 2, 2}));
    // An unknown id reads as a fresh control and changes nothing known.
    EXPECT_EQ(model.value(99), 0);
    EXPECT_FALSE(model.has(99));
    EXPECT_EQ(model.ids(), (std::vector<int>{1, 2}));
}

TEST(HostGeometry, BrepCreateTakesTheSurfaceOverOnlyWhenValid)
{
    ON_NurbsSurface *invalid = new ON_NurbsSurface(3, false, 2, 2, 2, 2);  // knots all zero
    ON_Brep brep;
    // Create refuses a surface whose knots are all zero and leaves the pointer untouched, so the
    // caller still owns the surface and deletes it.
    EXPECT_FALSE(brep.Create(invalid));
    ASSERT_NE(invalid, nullptr);
    delete invalid;
    ON_NurbsSurface *valid = new ON_NurbsSurface(3, false, 2, 2, 2, 2);
    // Knots 0 and 1 in each direction make the knot vectors increase.
    for (int dir = 0; dir < 2; ++dir)
        for (int k = 0; k < 2; ++k)
            valid->SetKnot(dir, k, k);
    EXPECT_TRUE(brep.Create(valid));
    // On success, Create takes ownership and sets the caller's pointer to null.
    EXPECT_EQ(valid, nullptr);
    ON_Brep all;
    // Each Append adds the brep's face, so two appends give two faces, and each face keeps its two
    // knots.
    all.Append(brep);
    all.Append(brep);
    EXPECT_EQ(all.FaceCount(), 2);
    EXPECT_EQ(all.Face(1).KnotCount(0), 2);
}
