#pragma once
// The personal centre's tests run in the whole app against the loopback server `api`: a signed-in
// session (unless the test changes it), the app launched and the "我的" tab opened. Pictures
// are served by `api` under "pics/".

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/http/HttpClient.h"
#include "platform/media/Image.h"
#include "platform/media/MediaScript.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/screens/NavigationController.h"
#include "profile/PersonalCenterViewController1.h"
#include "ui/base/BaseNavigationViewController.h"

namespace muyou::test {

class PersonalCenterFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::resetMediaScript();
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        platform::resetMediaScript();
        AppFixture::TearDown();
    }

    static platform::Json defaultSession() {
        return platform::Json{{"token", "tok-9"}, {"_id", 9}, {"nickname", "小柚"}, {"phone", 13800000009.0}, {"type", 2}};
    }

    // Signs `session` in, launches and opens "我的".
    PersonalCenterViewController1& openCentre(const platform::Json& session = defaultSession()) {
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(session);
        launch();
        finishRequests();
        EXPECT_TRUE(ui.tapTab("我的"));
        EXPECT_TRUE(ui.settle());
        return centre();
    }

    PersonalCenterViewController1& centre() const { return *tabBar().personCenterVC; }
    platform::NavigationController& stack() const { return *tabBar().personCenterNaVC; }
    platform::TableView& table() const { return *centre().mainTableView; }
    PersonalCenterHeaderView& header() const { return *centre().headerView; }
    PersonalCenterCell1& row(platform::IndexPath indexPath) {
        auto* cell = ui.scrollToRow(table(), indexPath);
        if (!cell) throw platform::test::DriverFailure("no row");
        return dynamic_cast<PersonalCenterCell1&>(*cell);
    }
};

}  // namespace muyou::test
