#pragma once
// A device in Shanghai with a Chinese locale, on the manual clock: the date settings are set for
// each test and put back after it, so no test sees another's.

#include "platform/core/DateSettings.h"
#include "platform/testing/Fixture.h"

namespace muyou::test {

class ChineseDeviceFixture : public platform::test::Fixture {
protected:
    void SetUp() override {
        platform::test::Fixture::SetUp();
        platform::DateSettings::reset();
        platform::DateSettings::setLocale("zh-CN");
        platform::DateSettings::setTimeZone("Asia/Shanghai");
    }
    void TearDown() override {
        platform::DateSettings::reset();
        platform::test::Fixture::TearDown();
    }
};

}  // namespace muyou::test
