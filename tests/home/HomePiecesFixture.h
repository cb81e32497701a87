#pragma once
// The fixture of the home list's pieces (filter panel, skill-class strip, city picker, location
// switch): the screen fixture with a loopback server standing in for the API, the map kit's
// script reset, and the cities of one run forgotten between tests.

#include <string>

#include <gtest/gtest.h>

#include "home/SelectCityViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/KitJournal.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"

namespace muyou::test {

class HomePiecesFixture : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        platform::kits::resetAllKits();
        SelectCityViewController::resetSharedLists();
        UserPersonalInfo::instance()->clearData();
        platform::Settings::set("APIBaseURL", api.baseUrl());
    }

    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        loop().runUntilIdle();
        SelectCityViewController::resetSharedLists();
        platform::kits::resetAllKits();
        UIFixture::TearDown();
    }

    // An envelope with `data`.
    static platform::test::Reply ok(const std::string& data) {
        return platform::test::Reply::json(R"({"errorCode":0,"data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":1,"errormsg":")" + message + R"("})");
    }

    platform::test::LoopbackServer api;
};

}  // namespace muyou::test
