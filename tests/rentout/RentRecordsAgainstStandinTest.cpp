// The records against the stand-in service: an offer the user just published shows as "刚刚",
// and deleting it from its detail removes it at the service.

#include <httplib.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RentRecordsFixture.h"
#include "rentout/RequirementRentDetailController.h"
#include "standin/StandinService.h"
#include "ui/forms/MVSaveButtonView.h"

using namespace muyou;
using namespace muyou::test;

namespace {

// Runs the records screens against a service that keeps accounts and offers, in place of the
// routed replies of `api`. The app reaches it through "APIBaseURL", while post() talks to its port
// directly to prepare the account.
class RentRecordsAgainstStandin : public RentRecordsFixture {
protected:
    void SetUp() override {
        // Has to come first: it points "APIBaseURL" at `api` and sets a fixed token, and both are
        // replaced below.
        RentRecordsFixture::SetUp();
        standin::StandinOptions options;
        // Must equal the phoneCode that signUp() sends.
        options.smsCode = "424242";
        service = std::make_unique<standin::StandinService>(options);
        service->start();
        platform::Settings::set("APIBaseURL", service->baseURL());
        // A failed ASSERT in signUp() returns only from signUp(), but gtest then skips the test
        // body.
        signUp("15900000077");
    }
    void TearDown() override {
        // The app's requests are ended and their handlers run while the service still exists; only
        // then is it destroyed.
        platform::http::Client::shared().cancelAll();
        loop().runUntilIdle();
        service.reset();
        RentRecordsFixture::TearDown();
    }

    nlohmann::json post(const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", service->port());
        const auto result = client.Post(("/muyou/" + path).c_str(), fields);
        // Covers only a failed connection. A refusal by the service comes back as JSON, and the
        // caller checks its errorCode.
        if (!result) throw std::runtime_error("no answer from " + path);
        return nlohmann::json::parse(result->body);
    }

    // A new account at the stand-in, signed in: its session in place and its id kept.
    void signUp(const std::string& phone) {
        ASSERT_EQ(post("user/getphonecode", {{"phone", phone}, {"isSingn", "1"}})["errorCode"], 0);
        ASSERT_EQ(post("user/signup", {{"phone", phone}, {"pwd", "secret1"}, {"phoneCode", "424242"}})["errorCode"], 0);
        const auto user = post("user/login", {{"phone", phone}, {"pwd", "secret1"}})["data"];
        // value() throws on anything but an object, so a failed login is caught here first.
        ASSERT_TRUE(user.is_object());
        userId = user.value("_id", std::int64_t(0));
        UserPersonalInfo::instance()->token = user.value("token", std::string());
        // An answer without "_id" leaves the default 0, which would otherwise pass as an owner of
        // offers.
        ASSERT_GT(userId, 0);
    }

    std::unique_ptr<standin::StandinService> service;
    std::int64_t userId = 0;
};

}  // namespace

TEST_F(RentRecordsAgainstStandin, aJustPublishedOfferShowsAsJustNowAndItsDetailDeletesItAtTheService) {
    // The fixture's manual clock, which the screen's age text must share: an offer dated by real
    // time would not read 刚刚.
    const auto now = loop().clock().now();
    // The fields are texts. 12000 fen show as 120, and the minutes 540 and 1260 as 09:00 and
    // 21:00. With no ids the custom tags alone make the tag text.
    const auto offerId = service->saveOffer(userId,
                                            {{"price", "12000"}, {"starttime", "540"}, {"endtime", "1260"},
                                             {"rentalrange", ""}, {"skill", "唱歌,爬山"}, {"phone", "15900000077"},
                                             {"wechat", "wx_77"}, {"ask", "周末有空"}},
                                            millis(now) - 30'000);
    ASSERT_GT(offerId, 0);

    auto records = openRecords();
    ASSERT_EQ(shownIds(*records), (std::vector<std::int64_t>{offerId}));
    auto& cell = row(*records, 0);
    EXPECT_EQ(cell.timeLabel().text(), "刚刚");
    EXPECT_EQ(cell.typeLabel().text(), "唱歌,爬山");
    EXPECT_EQ(cell.priceLabel().text(), "均价:120元/小时");
    EXPECT_EQ(cell.diaryLabel().text(), "档期时间:09:00-21:00");

    ui.tapRow(table(*records), {0, 0});
    ui.settle();
    ASSERT_NE(ui.top<RequirementRentDetailController>(), nullptr);
    EXPECT_TRUE(ui.shows("wx_77"));
    EXPECT_TRUE(ui.shows("周末有空"));
    ui.tap(*ui.find<MVSaveButtonView>().button);
    ui.settle();
    ui.tapAlertButton("确定");
    // Two rounds are needed: the deletion may start only while the first settles the pop, and the
    // second waits for its reply.
    finishRequests();

    EXPECT_EQ(ui.top<RequirementRentRecodeViewController>(), records.get());
    EXPECT_TRUE(records->dataSource().empty());
    // Asks the service's own store, since the list on screen could be empty without the offer
    // being gone there.
    EXPECT_TRUE(service->offersOf(userId).empty());
}
