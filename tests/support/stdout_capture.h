#pragma once
// What a piece of code writes on standard output.

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

inline std::string captureStdout(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

}  // namespace testsupport
