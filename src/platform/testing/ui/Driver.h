#pragma once
// The UI driver as tests include it: the driver itself lives in platform/testing/driver, a
// library without GoogleTest, so that a program can drive the app with it. Including it from
// here makes every driver failure of the test program a nonfatal GoogleTest failure at the
// test's line (installed before the first test runs, whatever fixture holds the driver).

#include "platform/testing/driver/Driver.h"

namespace platform::test::detail {
// Installs the GoogleTest failure reporter; returns true.
bool installGoogleTestFailureReporter();
inline const bool googleTestFailureReporterInstalled = installGoogleTestFailureReporter();
}  // namespace platform::test::detail
