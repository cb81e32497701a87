#pragma once
// The diary's screen tests: a window holding a navigation stack in the app's bar look,
// "APIBaseURL" pointed at the loopback server `api`, a signed-in user with a nickname, and
// pictures served by `api` under "pics/". openDiary() pushes a diary and lets its first page
// arrive.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "diary/DiaryPhotoBrowserRoute.h"
#include "diary/MoodDiaryCell1.h"
#include "diary/MoodDiaryViewController1.h"
#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/KitJournal.h"
#include "platform/media/Image.h"
#include "platform/media/MediaScript.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/RefreshView.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/BaseViewController.h"

namespace muyou::test {

class DiaryFixture : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        platform::kits::resetAllKits();
        platform::resetMediaScript();
        UserPersonalInfo::instance()->clearData();
        std::make_shared<AppDelegate>()->initAppearance();
        platform::Settings::set("APIBaseURL", api.baseUrl());
        auto user = UserPersonalInfo::instance();
        user->_id = 1;
        user->token = "token-1";
        user->nickname = std::string("小柚");
        setDiaryPhotoBrowserOpener([this](platform::NavigationController&, const DiaryPhotos& photos) {
            opened.push_back(photos);
        });
        root = std::make_shared<BaseViewController>();
        stack = show(std::make_shared<BaseNavigationViewController>(root));
        ui.settle();
    }
    void TearDown() override {
        setDiaryPhotoBrowserOpener({});
        platform::http::Client::shared().cancelAll();
        loop().runUntilIdle();
        UserPersonalInfo::instance()->clearData();
        platform::resetMediaScript();
        platform::kits::resetAllKits();
        UIFixture::TearDown();
    }

    static platform::test::Reply ok(const std::string& data) {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }
    static platform::test::Reply refused(const std::string& message) {
        return platform::test::Reply::json(R"({"errorCode":1,"errormsg":")" + message + R"("})");
    }
    // A post object of the reply: id, text, images and the rest as given (a JSON tail).
    static std::string post(int id, const std::string& dyname, const std::string& images = "",
                            const std::string& tail = R"("readCount":7,"praiseCount":3,"isPraise":0)") {
        return R"({"_id":)" + std::to_string(id) + R"(,"dyname":")" + dyname + R"(","images":")" + images +
               R"(","createTime":1700000000000)" + (tail.empty() ? "" : "," + tail) + "}";
    }
    static std::string page(int firstId, int count) {
        std::string data = "[";
        for (int i = 0; i < count; ++i) {
            if (i) data += ",";
            data += post(firstId + i, "日记" + std::to_string(firstId + i));
        }
        return data + "]";
    }

    // A picture of one colour served by `api` at "pics/<name>"; answers its URL.
    std::string servePicture(const std::string& name, platform::Color color, platform::Size size = {300, 300}) {
        const auto png = platform::Image::solid(color, size)->pngData();
        api.route("pics/" + name, platform::test::Reply::text(std::string(png.begin(), png.end()), "image/png"));
        return api.baseUrl() + "pics/" + name;
    }

    std::shared_ptr<MoodDiaryViewController1> openDiary(const std::string& userId = "") {
        auto diary = std::make_shared<MoodDiaryViewController1>();
        diary->setUserID(userId);
        stack->pushViewController(diary, true);
        finishRequests();
        return diary;
    }

    // Lets the screen settle and the requests it starts (one after another, as an upload and
    // its save) be answered and handled, then settles again.
    void finishRequests() {
        for (int round = 0; round < 3; ++round) {
            loop().runUntilIdle();
            ASSERT_TRUE(waitForRequests());
            ASSERT_TRUE(ui.settle());
        }
    }

    MoodDiaryCell1& row(MoodDiaryViewController1& diary, int index) {
        auto* cell = ui.scrollToRow(diary.mainTableView(), platform::IndexPath{0, index});
        if (!cell) throw platform::test::DriverFailure("no row " + std::to_string(index));
        return dynamic_cast<MoodDiaryCell1&>(*cell);
    }
    std::vector<std::string> shownTexts(MoodDiaryViewController1& diary) {
        std::vector<std::string> texts;
        for (const auto& post : diary.dataSource()) texts.push_back(post->dyname);
        return texts;
    }
    static std::string imageName(const platform::Button& button) {
        const auto image = button.currentImage();
        return image ? image->name() : std::string();
    }

    platform::test::LoopbackServer api;
    std::shared_ptr<BaseViewController> root;
    std::shared_ptr<BaseNavigationViewController> stack;
    std::vector<DiaryPhotos> opened;
};

}  // namespace muyou::test
