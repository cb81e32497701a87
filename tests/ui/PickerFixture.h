#pragma once
// The fixture of the picker cards' tests: a screen on the manual clock with the device's time
// zone pinned to Asia/Shanghai (UTC+8, no summer time), so "today" and "now + 30 minutes" read
// the same on every machine, and a cover to put a card over, as the owning screens do.

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/DateSettings.h"
#include "platform/media/Image.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/render/Render.h"

namespace muyou::test {

using platform::test::shanghai;

// Records what a delegate heard, in order.
struct Heard {
    std::vector<std::string> messages;
    std::string last() const { return messages.empty() ? std::string("(nothing)") : messages.back(); }
};

template <typename Base = platform::test::ScreenFixture>
class PickerFixtureOf : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        platform::DateSettings::setTimeZone("Asia/Shanghai");
    }
    void TearDown() override {
        platform::DateSettings::reset();
        Base::TearDown();
    }

    void setNow(int y, unsigned m, unsigned d, int hour, int minute) {
        this->loop().clock().setManualWallTime(shanghai(y, m, d, hour, minute));
    }

    // A black cover at 40 % over the screen, as owners put under a card.
    void addCover() {
        auto cover = platform::View::make(this->screen->view()->bounds());
        cover->setBackgroundColor(platform::Color::black());
        cover->setAlpha(0.4);
        this->add(cover);
    }

    // The window drawn to `name` in the working folder, read back for pixel checks.
    platform::ImageRef snapshot(const std::string& name) {
        const auto file = std::filesystem::current_path() / name;
        EXPECT_TRUE(this->ui.snapshot(file));
        std::cout << "snapshot: " << file.string() << "\n";
        return platform::Image::fromFile(file);
    }

    static std::uint32_t rgba(const platform::Image& image, platform::Point point) {
        return platform::pixelAt(image, point).rgba8();
    }
};

using PickerFixture = PickerFixtureOf<>;

}  // namespace muyou::test
