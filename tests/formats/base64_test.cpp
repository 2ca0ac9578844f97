/*
 * Tests the base64 encoder (base64Encode) and decoder (encdec) through string-stream helpers, then
 * the memory wrappers and the mesh image functions built on them. The encoder ends every line,
 * including the last or only one, with a line end and puts at most 76 characters on a line. On bad
 * input the decoder returns false, prints a message and keeps the bytes it decoded before the
 * stop, which is why decode hands back the output even when it fails.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "formats/base64.h"
#include "mesh/flat_mesh.h"
#include "support/capture_output.h"
#include "support/indexed_mesh_fixtures.h"
#include "support/mesh_fixtures.h"

using testsupport::captureStdout;

namespace {

// A failed encode is recorded as a test failure, but the text written so far is still returned.
std::string encode(const std::string &bytes)
{
    std::istringstream in(bytes);
    std::ostringstream out;
    EXPECT_TRUE(base64Encode(in, out));
    return out.str();
}

// The bytes are set whether or not encdec succeeds, so callers can check the partial output of a
// failed decode.
bool decode(const std::string &text, std::string &bytes)
{
    std::istringstream in(text);
    std::ostringstream out;
    const bool ok = encdec(in, out);
    bytes = out.str();
    return ok;
}

}  // namespace

TEST(Base64, TestVectorsEncodeAndDecode)
{
    struct Case {
        std::string bytes, text;
    };
    // Even empty input encodes to a lone line end, so every case ends in "\n".
    const Case cases[] = {
        {"", "\n"},           {"f", "Zg==\n"},         {"fo", "Zm8=\n"},         {"foo", "Zm9v\n"},
        {"foob", "Zm9vYg==\n"}, {"fooba", "Zm9vYmE=\n"}, {"foobar", "Zm9vYmFy\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(encode(c.bytes), c.text);
        std::string back;
        EXPECT_TRUE(decode(c.text, back));
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(Base64, EveryByteValueAndTheLineBreaks)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    const std::string text = encode(all);
    std::string back;
    EXPECT_TRUE(decode(text, back));
    EXPECT_EQ(back, all);
    // Bytes 0,1,2 give "AAEC" and bytes 3,4,5 give "AwQF".
    EXPECT_EQ(text.substr(0, 8), "AAECAwQF");
    // 256 = 85 * 3 + 1, so the last byte is encoded alone as two characters plus "==".
    EXPECT_EQ(text.substr(text.size() - 5), "/w==\n");  // 0xfc 0xfd 0xfe, then 0xff alone

    // 57 bytes fill one line of 76 characters; a 58th starts a second line.
    const std::string one = encode(std::string(57, 'x'));
    // 57 bytes are 19 groups of three, which gives 76 characters plus the line end, 77 in all.
    EXPECT_EQ(one.size(), 77u);
    EXPECT_EQ(one.find('\n'), 76u);
    const std::string two = encode(std::string(58, 'x'));
    // The 58th 'x' is padded alone into "eA==" on a second line, so the size is 76 + 1 + 4 + 1.
    EXPECT_EQ(two.size(), 76u + 1 + 4 + 1);
    EXPECT_EQ(two.substr(77), "eA==\n");

    // Line ends with carriage returns decode alike.
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    EXPECT_TRUE(decode(crlf, back));
    EXPECT_EQ(back, all);

    // So does a line of 400 characters (300 bytes), with or without its line end.
    const std::string bytes = all + all.substr(0, 44);
    std::string longLine;
    for (char c : encode(bytes))
        if (c != '\n')
            longLine += c;
    ASSERT_EQ(longLine.size(), 400u);
    for (const std::string &variant : {longLine, longLine + "\n"}) {
        EXPECT_TRUE(decode(variant, back));
        EXPECT_EQ(back, bytes);
    }
}

TEST(Base64, BrokenTextStopsWithAMessage)
{
    struct Case {
        const char *name;
        std::string text;
        std::string decoded;  // what came out before the stop
        const char *message;
    };
    // In the first case, "foobar" and the first group "Zm9v" of the second line decode before the
    // lone "Y" stops the decoder; in the second case, only the first line's "foo" is kept.
    const Case cases[] = {
        {"group cut by the line end", "Zm9vYmFy\nZm9vY\nZm9v\n", "foobarfoo", "encdec: group cut by the line end at pos=9"},
        {"character outside the alphabet", "Zm9v\nZm*v\n", "foo", "encdec: not in base 64  at pos=3 c[j]=*"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string back;
        bool ok = true;
        const std::string out = captureStdout([&] { ok = decode(c.text, back); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(back, c.decoded);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    unsigned char *buffer = nullptr;
    // Starting at 7 shows that the failed decode resets the length to 0; the buffer is still
    // allocated, so the caller frees it.
    int length = 7;
    captureStdout([&] { EXPECT_FALSE(base64DecodeString("Zm9vY", &buffer, &length)); });
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(length, 0);
    delete[] buffer;
}

TEST(Base64, MemoryWrappers)
{
    const unsigned char data[] = {'f', 'o', 'o', 'b', 'a', 0xff};
    char *text = nullptr;
    ASSERT_TRUE(base64EncodeBuffer(data, 6, &text));
    // "ba" followed by 0xff encodes to "YmH/", which covers the '/' character.
    EXPECT_STREQ(text, "Zm9vYmH/\n");
    unsigned char *buffer = nullptr;
    int length = 0;
    EXPECT_TRUE(base64DecodeString(text, &buffer, &length));
    ASSERT_EQ(length, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 6), std::string(reinterpret_cast<const char *>(data), 6));
    delete[] text;
    delete[] buffer;
}

// A triangle and a quad of a flat mesh as the text that `base64 -w 76` makes of their .pol file
// (data/tri_quad_pol.b64); read back, the same corners, welded.
TEST(Base64, MeshImageRoundTrip)
{
    CFlatMesh flat;
    const float points[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0.5f}};
    for (const auto &p : points)
        meshfixture::addPoint(flat, p[0], p[1], p[2]);
    meshfixture::addFace(flat, {0, 1, 2});
    meshfixture::addFace(flat, {3, 4, 5, 6});
    char *text = nullptr;
    ASSERT_TRUE(writeMeshToBase64(&flat, &text));
    EXPECT_EQ(std::string(text), meshfixture::readFile(meshfixture::dataPath("tri_quad_pol.b64")));

    weldedfixture::CSTLMesh welded;
    EXPECT_TRUE(readMeshFromBase64(&welded, text));
    delete[] text;
    EXPECT_EQ(welded.vertexHash.elementCount(), 7);
    EXPECT_EQ(welded.triangles.count, 1);
    EXPECT_EQ(welded.quads.count, 1);
    EXPECT_EQ(weldedfixture::facetCorners(welded), meshfixture::facetCorners(flat));

    // A text that is not a whole image leaves the mesh as it was.
    weldedfixture::CSTLMesh untouched;
    EXPECT_FALSE(readMeshFromBase64(&untouched, "Zm9vYmFy\n"));
    EXPECT_EQ(untouched.vertexHash.elementCount(), 0);
}
