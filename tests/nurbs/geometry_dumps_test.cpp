/*
 * Tests the debugging outputs for NURBS geometry: the text record written to a file by append or
 * replace, the bs3 face export, the control-net dump to standard output, and the helpers that turn
 * system error codes into message boxes. File outputs go to a scratch directory made for each
 * test. Message boxes are caught by RecordedBox, which installs a recording handler for its
 * lifetime and puts the earlier one back when destroyed. The weighted bicubic has small integer
 * coordinates, so the expected text can be spelled out exactly.
 */
#include "nurbs/geometry_dumps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/capture_output.h"
#include "../support/debug_dir.h"
#include "nurbs/nurbs_surf.h"
#include "nurbs_test_support.h"
#include "platform/message_box.h"

namespace {

// A bicubic with 4 x 4 control points (i, j, i j) on [0, 2] x [1, 3]; point (1, 2) has weight 2.
NurbsSurf *weightedBicubic() {
    // Four repeated end knots with degree 3 give 8 - 3 - 1 = 4 control points per direction.
    const knots u = nurbs_test::makeKnots({0, 0, 0, 0, 2, 2, 2, 2}, 3);
    const knots v = nurbs_test::makeKnots({1, 1, 1, 1, 3, 3, 3, 3}, 3);
    NurbsSurf *s = new NurbsSurf(&u, &v);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) s->setControlPointWeighted(i, j, Vector(i, j, i * j), i == 1 && j == 2 ? 2.0 : 1.0);
    // The rational flag is derived only after all weights are set; the single weight of 2 makes it
    // rational, which the bs3 header's "rat" then shows.
    s->rational = NurbsSurf::isRational(s);
    return s;
}

struct RecordedBox {
    std::vector<std::string> texts, captions;
    std::vector<unsigned> types;
    Platform::MessageBoxHandler previous;
    RecordedBox() {
        // The handler records every call, turning a null text or caption into an empty string, and
        // answers IDOK. The lambda captures this, so the object has to stay in place while the
        // handler is installed.
        previous = Platform::setMessageBoxHandler([this](const char *text, const char *caption, unsigned type) {
            texts.push_back(text ? text : "");
            captions.push_back(caption ? caption : "");
            types.push_back(type);
            return Platform::IDOK;
        });
    }
    // Putting the earlier handler back keeps the recording from reaching later tests.
    ~RecordedBox() { Platform::setMessageBoxHandler(previous); }
};

}  // namespace

TEST(GeometryDumps, ObjectFileAppendsOrReplacesRecords) {
    const debugdir::ScratchDir scratch("object-file");
    const std::string &dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    NurbsSurf *s = weightedBicubic();
    std::ostringstream record;
    s->write(record);
    // One file record is the write() output followed by one newline.
    const std::string one = record.str() + "\n";

    const std::string appended = dir + "/appended.txt", replaced = dir + "/replaced.txt";
    // With true each call appends, so two calls leave two records; with false each call replaces,
    // so the file holds one.
    EXPECT_TRUE(writeObjectToFile(appended.c_str(), s, true));
    EXPECT_TRUE(writeObjectToFile(appended.c_str(), s, true));
    EXPECT_EQ(debugdir::fileText(appended), one + one);
    EXPECT_TRUE(writeObjectToFile(replaced.c_str(), s, false));
    EXPECT_TRUE(writeObjectToFile(replaced.c_str(), s, false));
    EXPECT_EQ(debugdir::fileText(replaced), one);

    // A null path, a null object and an unopenable path each make the call return false.
    EXPECT_FALSE(writeObjectToFile(nullptr, s, false));
    EXPECT_FALSE(writeObjectToFile(replaced.c_str(), nullptr, false));
    EXPECT_FALSE(writeObjectToFile("/nonexistent-folder-velmora/x.txt", s, false));
    delete s;
}

TEST(GeometryDumps, Bs3FaceExport) {
    const debugdir::ScratchDir scratch("bs3");
    const std::string &dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    NurbsSurf *s = weightedBicubic();
    const std::string path = dir + "/face.bs3";
    s->exportBs3Face(path);
    // Each knot line drops one repeated end knot at each end (0 0 0 0 2 2 2 2 becomes 0 0 0 2 2
    // 2), and every line ends in a backslash continuation.
    std::string expected =
        "bs3_face f rat \\\n"
        "degree_u 3 nctl_u 4 \\\n"
        "degree_v 3 nctl_v 4 \\\n"
        "knot_u 0 0 0 2 2 2 \\\n"
        "knot_v 1 1 1 3 3 3 \\\n";
    // Control points follow with i outer and j inner, each as its Cartesian point and weight; only
    // the first carries the ctl_pt prefix.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            expected += i == 0 && j == 0 ? "ctl_pt" : "";
            expected += " " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(i * j) + " " +
                        (i == 1 && j == 2 ? "2" : "1") + " \\\n";
        }
    EXPECT_EQ(debugdir::fileText(path), expected);
    // An unopenable path writes nothing and says nothing.
    EXPECT_EQ(testsupport::captureStdout([&] { s->exportBs3Face("/nonexistent-folder-velmora/f.bs3"); }), "");
    delete s;
}

TEST(GeometryDumps, ControlNetDump) {
    // Five knots of degree 1 give 3 control points; the dump shows this curve as a surface with
    // q=0 and m=0 in v.
    NurbsSurf *curve = nurbs_test::makeCurve({0, 0, 1, 2, 2}, 1, {Vector(0, 0, 0), Vector(1, 2, 3), Vector(4, 5, 6)},
                                             {1, 0.5, 1});
    const std::string out = testsupport::captureStdout([&] { curve->dumpControlNet(); });
    EXPECT_EQ(out,
              "degree p=1 n=2\n"
              "degree q=0 m=0\n"
              "[0,0] [0,0,0] w=1\n"
              "[1,0] [1,2,3] w=0.5\n"
              "[2,0] [4,5,6] w=1\n");
    delete curve;

    NurbsSurf *s = weightedBicubic();
    const std::string net = testsupport::captureStdout([&] { s->dumpControlNet(); });
    // n and m are last indices, so 3 means 4 points; within the dump i varies fastest.
    EXPECT_EQ(net.rfind("degree p=3 n=3\ndegree q=3 m=3\n[0,0] [0,0,0] w=1\n[1,0] [1,0,0] w=1\n", 0), 0u);
    EXPECT_NE(net.find("[1,2] [1,2,2] w=2\n"), std::string::npos);
    // Two degree lines plus one line for each of the 16 control points.
    EXPECT_EQ(testsupport::countOf(net, "\n"), 2 + 16);
    delete s;
}

TEST(GeometryDumps, SystemErrorTexts) {
    errno = 0;
    // With errno 0 there is no text; otherwise the caller owns a copy of the strerror message.
    EXPECT_EQ(lastErrorText(), nullptr);
    errno = ENOENT;
    const std::unique_ptr<char[]> text = lastErrorText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), std::strerror(ENOENT));

    RecordedBox boxes;
    // Code 0 opens no box.
    showSystemError(0);
    EXPECT_TRUE(boxes.texts.empty());
    showSystemError(EACCES);
    errno = ENOENT;
    // showLastError takes its code from errno.
    showLastError();
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], std::strerror(EACCES));
    EXPECT_EQ(boxes.texts[1], std::strerror(ENOENT));
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(boxes.captions[k], "Error");
        // Every box has the caption "Error", an OK button and the information icon.
        EXPECT_EQ(boxes.types[k], Platform::MB_OK | Platform::MB_ICONINFORMATION);
    }
}
