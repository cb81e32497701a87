#pragma once
// The UI driver, for the screen tests that include it from here: it lives in
// platform/testing/driver, a library without GoogleTest, so a program can drive the app with it.

#include "platform/testing/driver/Driver.h"
