#include <cstdlib>
#include <functional>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/testing/Fixture.h"

using namespace platform;

namespace {

class SettingsTest : public test::Fixture {
protected:
    void TearDown() override {
        ::unsetenv("StoreTestSetting");
        test::Fixture::TearDown();
    }
    void writeConfig(std::string_view text) { std::ofstream(home() / "config.json") << text; }
};

TEST_F(SettingsTest, overrideOverEnvironmentOverConfigOverFallback) {
    writeConfig(R"({"StoreTestSetting": "config", "Port": 8080, "Rate": 1.5, "List": [1], "Nothing": null})");
    const std::string key = "StoreTestSetting";

    EXPECT_EQ(Settings::string(key, "fallback"), "config");
    ::setenv(key.c_str(), "environment", 1);
    EXPECT_EQ(Settings::string(key, "fallback"), "environment");
    Settings::set(key, "override");
    EXPECT_EQ(Settings::string(key, "fallback"), "override");
    Settings::set(key, std::nullopt);
    EXPECT_EQ(Settings::string(key, "fallback"), "environment");
    ::unsetenv(key.c_str());
    EXPECT_EQ(Settings::string(key, "fallback"), "config");

    EXPECT_EQ(Settings::string("Port"), "8080");
    EXPECT_EQ(Settings::string("Rate"), "1.5");
    EXPECT_EQ(Settings::string("List", "fallback"), "fallback");
    EXPECT_EQ(Settings::string("Nothing", "fallback"), "fallback");
    EXPECT_EQ(Settings::string("Absent", "fallback"), "fallback");
    EXPECT_EQ(Settings::string("Absent"), "");
}

TEST_F(SettingsTest, aMalformedConfigIsReportedOnceAndIgnored) {
    writeConfig(R"({"StoreTestSetting": "config", "secret": "do not log me")");
    LogCapture log;
    EXPECT_EQ(Settings::string("StoreTestSetting", "fallback"), "fallback");
    EXPECT_EQ(Settings::string("StoreTestSetting", "fallback"), "fallback");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("config.json"));
    EXPECT_FALSE(log.contains("do not log me"));

    writeConfig(R"({"StoreTestSetting": "mended"})");
    Settings::reload();
    EXPECT_EQ(Settings::string("StoreTestSetting"), "mended");
}

TEST_F(SettingsTest, aNewHomeReadsItsOwnConfigWithoutOverrides) {
    writeConfig(R"({"StoreTestSetting": "first"})");
    Settings::set("Other", "override");
    EXPECT_EQ(Settings::string("StoreTestSetting"), "first");

    Sandbox::setHome(home() / "second");
    std::ofstream(home() / "second" / "config.json") << R"({"StoreTestSetting": "second"})";
    EXPECT_EQ(Settings::string("StoreTestSetting"), "second");
    EXPECT_EQ(Settings::string("Other", "fallback"), "fallback");
}

// Readers on busy roads keep what they read with the version: it moves with every change that
// may alter a setting, and stays put while settings are only read.
TEST_F(SettingsTest, theVersionMovesWithEveryChangeAndOnlyThen) {
    struct Step {
        const char* name;
        std::function<void()> act;
        bool changes;
    };
    const Step steps[] = {
        {"a read", [] { Settings::string("StoreTestSetting"); }, false},
        {"an override", [] { Settings::set("StoreTestSetting", "a"); }, true},
        {"another read", [] { Settings::string("StoreTestSetting"); }, false},
        {"an override removed", [] { Settings::set("StoreTestSetting", std::nullopt); }, true},
        {"a reload", [] { Settings::reload(); }, true},
        {"a new home", [this] { Sandbox::setHome(home() / "other"); }, true},
    };
    auto version = Settings::version();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const auto now = Settings::version();
        EXPECT_EQ(now != version, step.changes);
        version = now;
    }
}

}  // namespace
