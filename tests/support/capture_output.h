#pragma once
// What code under test writes to standard output.

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

// The standard output written while f runs.
inline std::string captureStdout(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// How often part occurs in text (overlapping occurrences included).
inline int countOf(const std::string &text, const std::string &part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace testsupport
