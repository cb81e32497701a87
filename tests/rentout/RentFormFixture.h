#pragma once
// The rent-out tests run in the whole app against the loopback server `api`: a signed-in session
// (a nickname, a phone, a WeChat account and a personal image unless the test changes them), the
// app launched and the "我要出租" tab opened. The upload, the publication and the catalogue
// answer success unless the test scripts otherwise.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Json.h"
#include "platform/http/HttpClient.h"
#include "platform/media/MediaScript.h"
#include "platform/views/lists/TableView.h"
#include "rentout/RequirementMyRentViewController.h"
#include "rentout/RequirementRentCells.h"

namespace muyou::test {

class RentFormFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::resetMediaScript();
        api.route("letoneself/letsave", accepted("null"));
        api.route("letoneself/updateLetphoto", platform::test::Reply::json(
                                                   R"({"errorCode":0,"errormsg":"成功","data":"http://pictures.test/new.jpg"})"));
        api.route("cacheData/getSkillTagList", accepted(catalogue(7)));
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        platform::resetMediaScript();
        AppFixture::TearDown();
    }

    static platform::Json defaultSession() {
        return platform::Json{{"token", "tok-7"},           {"_id", 7},
                              {"nickname", "小柚"},         {"phone", 13800000007.0},
                              {"wechartAccount", "wx-7"},   {"personalimages", "http://pictures.test/me.jpg"}};
    }

    // Signs `session` in, launches and opens the form.
    RequirementMyRentViewController& openForm(const platform::Json& session = defaultSession()) {
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary(session);
        launch();
        finishRequests();
        EXPECT_TRUE(ui.tapTab("我要出租"));
        EXPECT_TRUE(ui.settle());
        return form();
    }

    RequirementMyRentViewController& form() const { return *tabBar().publicVC; }
    platform::TableView& table() const { return *form().mainTableView; }

    template <typename Cell>
    Cell& row(platform::IndexPath indexPath) {
        auto* cell = ui.scrollToRow(table(), indexPath);
        if (!cell) throw platform::test::DriverFailure("no row");
        return dynamic_cast<Cell&>(*cell);
    }
    platform::TextField& field(platform::IndexPath indexPath) {
        return *row<RequirementSkillPublishTextfieldCell>(indexPath).textField;
    }
    // Types into a field, then ends editing with a tap elsewhere on the form.
    void typeIn(platform::IndexPath indexPath, const std::string& text) {
        ASSERT_TRUE(ui.replaceText(field(indexPath), text));
        form().view()->endEditing(true);
        ASSERT_TRUE(ui.settle());
    }
    // Taps "发布" and lets the reply run; a success switches to the home tab, so this comes back
    // to the form (which keeps its values) for the test's next step.
    void publish() {
        ASSERT_TRUE(ui.scrollToText("发布"));
        ASSERT_TRUE(ui.tap("发布"));
        finishRequests();
        if (tabBar().selectedIndex() != 1) {
            advance(1.2);  // the success HUD over the window goes
            ASSERT_TRUE(ui.settle());
            ASSERT_TRUE(ui.tapTab("我要出租"));
            ASSERT_TRUE(ui.settle());
        }
    }
    std::size_t saves() const { return api.requestsTo("letoneself/letsave").size(); }
    platform::test::RecordedRequest lastSave() const { return api.last("letoneself/letsave"); }

    static platform::test::Reply accepted(const std::string& data) {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":1,"errormsg":")" + message + R"("})");
    }

    // A catalogue of `count` categories "类1" ... with three tags each ("类n甲", "类n乙", "类n丙",
    // ids n01 to n03), plus the service's own "特殊技能" entry, in that key order. `shared`
    // puts the text "唱歌" in the first two categories as well; `icon` is every category's icon.
    static std::string catalogue(int count, bool shared = false, const std::string& icon = "") {
        std::string out = "{";
        for (int n = 1; n <= count; ++n) {
            std::string tags;
            const char* names[] = {"甲", "乙", "丙"};
            for (int t = 0; t < 3; ++t) {
                if (t) tags += ",";
                tags += fmt::format(R"({{"tag":"类{}{}","_id":{},"pid":{}}})", n, names[t], n * 100 + t + 1, n);
            }
            if (shared && n <= 2) tags += fmt::format(R"(,{{"tag":"唱歌","_id":{},"pid":{}}})", n * 100 + 9, n);
            out += fmt::format(R"("类{0}":{{"_id":{0},"classes":"类{0}","imgurl":"{2}","type":1,"tagList":[{1}]}},)", n, tags, icon);
        }
        out += R"("特殊技能":{"_id":99,"classes":"特殊技能","imgurl":"","tagList":[{"tag":"隐藏","_id":9901,"pid":99}]}})";
        return out;
    }
};

}  // namespace muyou::test
