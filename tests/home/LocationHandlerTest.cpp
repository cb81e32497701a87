// The shared location handler: one answer per request, the refusals it answers at once with the
// "定位未开启" alert, the 2-second hand-over of an earlier location, and reports that come
// after the answer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HomePiecesFixture.h"
#include "home/LocationHandler.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/MapKit.h"
#include "platform/views/core/Bundle.h"

using namespace muyou;
using namespace platform::kits;

namespace {

// Two points far enough apart that an answer shows which report it came from. Where both appear in
// a test, one is the fix the handler already has or gets first and the other is the later or
// competing one.
const LocationCoordinate2D kShanghai{31.230416, 121.473701};
const LocationCoordinate2D kHangzhou{30.274085, 120.155070};

// What one request's blocks were told.
struct Answer {
    // Only the coordinate of the reported location is kept, so an answer compares directly with
    // the two constants above. A refusal or failure leaves this empty and fills the other field.
    std::optional<LocationCoordinate2D> location;
    std::optional<LocationFailure> failure;
};

// The handler under test is one shared object, so an open request, its blocks or an earlier
// location would pass from one test into the next. That is why it is dropped both before and after
// every test. An earlier location matters most, because it decides whether the two-second
// hand-over has anything to give.
class LocationHandlerTest : public muyou::test::HomePiecesFixture {
protected:
    // The base class resets the map kit first, and the tests then set their own script before they
    // open a request.
    void SetUp() override {
        HomePiecesFixture::SetUp();
        LocationHandler::resetShared();
    }

    // The blocks given to the handler capture this fixture. The handler is therefore let go before
    // the base class runs the loop until idle, so that nothing still queued there reports into a
    // test that is ending.
    void TearDown() override {
        LocationHandler::resetShared();
        HomePiecesFixture::TearDown();
    }

    // Opens a request on the shared handler with blocks that write into `answers` and `buttons`.
    std::shared_ptr<LocationHandler> begin(bool showAlert) {
        // The flag is set on the shared handler before the request begins, because a refusal is
        // answered, and its alert shown, inside the call that opens the request.
        auto handler = LocationHandler::shareManagerNeedShowAlert(showAlert);
        handler->beginLocationWithResult(
            [this](const std::optional<Location>& location, const std::optional<LocationFailure>& failure) {
                answers.push_back({location ? std::optional(location->coordinate) : std::nullopt, failure});
            },
            [this](int index) { buttons.push_back(index); });
        return handler;
    }

    // Reads the alerts that are up at this moment. None gives an empty vector, so one comparison
    // covers both "this alert" and "no alert".
    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : ui.alerts()) titles.push_back(alert.title);
        return titles;
    }

    // Answers in order of arrival. Its size is the check that a request was answered once, so a
    // test with several requests either clears it or counts on: 1 after the first, 2 after the
    // second.
    std::vector<Answer> answers;
    // Button positions handed to the alert block; the alert's single button is 0.
    std::vector<int> buttons;
};

// The alert needs both a denial and the flag: a restricted status stays silent even with the flag
// set. The handler is not reset between the cases, so each pass also shows that a refused request
// leaves it ready for the next one.
TEST_F(LocationHandlerTest, aRefusalAnswersAtOnceAndOnlyDenialShowsTheAlert) {
    using S = AuthorizationStatus;
    struct Case {
        const char* name;
        S status;
        bool showAlert;
        // The code inside the kLocationError domain: 2 for denied, 4 for restricted, whatever the
        // alert flag says.
        int code;
        bool alert;
    };
    const Case cases[] = {
        {"denied, with alert", S::Denied, true, 2, true},
        {"denied, without alert", S::Denied, false, 2, false},
        {"restricted, with alert", S::Restricted, true, 4, false},
        {"restricted, without alert", S::Restricted, false, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        // A fix is scripted although the status refuses it. An answer without a location then
        // comes from the status and not from a device that found nothing.
        MapStandin::setScript({.fix = kShanghai, .authorization = c.status});
        auto handler = begin(c.showAlert);
        // Before the loop turns: the handler answered inside the call.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].location);
        EXPECT_EQ(answers[0].failure, (LocationFailure{kLocationError, c.code}));
        EXPECT_FALSE(handler->needCallBack());
        EXPECT_FALSE(handler->locationManager().isUpdating());

        // The manager's own refusal, had it come, finds no open request.
        ui.advance(3);
        EXPECT_EQ(answers.size(), 1u);
        EXPECT_EQ(alertTitles(), c.alert ? std::vector<std::string>{"定位未开启"} : std::vector<std::string>{});
        // The alert has to be closed here, or the next case would find it still up and count it as
        // its own.
        if (c.alert) ui.tapAlertButton("确定");
        EXPECT_TRUE(ui.alerts().empty());
    }
}

TEST_F(LocationHandlerTest, theAlertNamesTheAppAndItsButtonGoesToTheAlertBlock) {
    MapStandin::setScript({.authorization = AuthorizationStatus::Denied});
    begin(true);
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    // The name is read from the bundle, as the expected message contains it. It must not be empty,
    // since the comparison below would then prove nothing about the name being filled in.
    const std::string app = platform::Bundle::main().displayName();
    ASSERT_FALSE(app.empty());
    EXPECT_EQ(alerts[0].message, "请在\"设置->隐私->定位服务\"中确认\"定位\"和\"" + app + "\"是否为开启状态");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"确定"});
    ui.tapAlertButton("确定");
    EXPECT_EQ(buttons, std::vector<int>{0});
}

TEST_F(LocationHandlerTest, theSharedHandlerIsOneAndEveryCallSetsTheAlertFlag) {
    auto first = LocationHandler::shareManagerNeedShowAlert(true);
    EXPECT_TRUE(first->showAlert);
    auto second = LocationHandler::shareManagerNeedShowAlert(false);
    EXPECT_EQ(first, second);
    // The flag was true before the second call and is read through the first pointer, so the later
    // call has changed the one object both share. The last caller's wish holds for everyone.
    EXPECT_FALSE(first->showAlert);
    EXPECT_EQ(first->locationManager().desiredAccuracy, LocationManager::kAccuracyBest);
}

TEST_F(LocationHandlerTest, anAuthorisedRequestGetsTheFixOnceAndTheManagerStops) {
    for (auto status : {AuthorizationStatus::AuthorizedWhenInUse, AuthorizationStatus::AuthorizedAlways}) {
        SCOPED_TRACE(int(status));
        // Without this the second pass would start with the location kept from the first.
        LocationHandler::resetShared();
        answers.clear();
        MapStandin::setScript({.fix = kShanghai, .authorization = status});
        auto handler = begin(true);
        EXPECT_TRUE(answers.empty());  // the fix comes on the loop
        loop().runUntilIdle();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].location, kShanghai);
        EXPECT_FALSE(answers[0].failure);
        EXPECT_EQ(handler->tempLocation()->coordinate, kShanghai);
        EXPECT_FALSE(handler->locationManager().isUpdating());
        ui.advance(2);  // the timer went with the fix
        EXPECT_EQ(answers.size(), 1u);
    }
}

// The two-second hand-over needs an earlier location. Here there is none, so at two seconds the
// request is neither answered nor failed: the manager keeps running and a later update can still
// close it.
TEST_F(LocationHandlerTest, aFirstRequestWithoutAnUpdateStaysOpenPastTwoSeconds) {
    MapStandin::setScript({.fix = std::nullopt});
    auto handler = begin(true);
    ui.advance(2);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(handler->needCallBack());
    EXPECT_FALSE(handler->tempLocation());
    EXPECT_TRUE(handler->locationManager().isUpdating());

    // The update that comes late still answers it.
    handler->didUpdateLocation(handler->locationManager(), Location{kHangzhou});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].location, kHangzhou);
}

TEST_F(LocationHandlerTest, aLaterRequestWithoutAnUpdateGetsTheEarlierLocationAfterTwoSeconds) {
    MapStandin::setScript({.fix = kShanghai});
    begin(false);
    loop().runUntilIdle();
    ASSERT_EQ(answers.size(), 1u);

    // Changes the fix alone in the current script; the rest of it, the authorization included,
    // stays as it was for the first request.
    MapStandin::script().fix.reset();  // the device finds nothing now
    auto handler = begin(false);
    // The two steps close in on the limit from both sides: nothing new at 1.9 seconds, the second
    // answer at 1.9 + 0.1 = 2.
    ui.advance(1.9);
    EXPECT_EQ(answers.size(), 1u);
    ui.advance(0.1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].location, kShanghai);
    EXPECT_FALSE(handler->needCallBack());
    EXPECT_FALSE(handler->locationManager().isUpdating());
}

TEST_F(LocationHandlerTest, reportsAfterTheAnswerCallNothing) {
    MapStandin::setScript({.fix = kShanghai});
    auto handler = begin(true);
    loop().runUntilIdle();
    ASSERT_EQ(answers.size(), 1u);

    auto& manager = handler->locationManager();
    handler->didUpdateLocation(manager, Location{kHangzhou});
    handler->didUpdateLocations(manager, {Location{kHangzhou}});
    handler->didUpdateToLocation(manager, Location{kHangzhou}, Location{kShanghai});
    // Denied is an error that raises the alert while a request is open, and the flag is on here.
    // The empty alert list below shows that a closed request stops the alert as well as the block.
    handler->didFailWithError(manager, LocationError::Denied);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(handler->tempLocation()->coordinate, kShanghai);  // a late update is not kept either
    EXPECT_TRUE(ui.alerts().empty());
}

TEST_F(LocationHandlerTest, aBatchOfUpdatesDeliversItsLastAndAnEmptyBatchNothing) {
    MapStandin::setScript({.fix = std::nullopt});
    auto handler = begin(false);
    // An empty batch has no last element to take, so it must leave the request open instead of
    // answering it.
    handler->didUpdateLocations(handler->locationManager(), {});
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(handler->needCallBack());
    handler->didUpdateLocations(handler->locationManager(), {Location{kShanghai}, Location{kHangzhou}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].location, kHangzhou);
}

// Failures reported by the manager carry their own domain, kLocationManagerError, with the error's
// number as the code. This keeps them apart from the refusals the handler answers itself under
// kLocationError.
TEST_F(LocationHandlerTest, theManagersFailureAnswersWithItsCodeAndAlertsOnlyForOneAndTwo) {
    struct Case {
        const char* name;
        LocationError error;
        bool alert;
    };
    const Case cases[] = {
        {"location unknown", LocationError::LocationUnknown, false},
        {"denied", LocationError::Denied, true},
        {"network", LocationError::Network, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        MapStandin::setScript({.locationError = c.error});
        auto handler = begin(true);
        loop().runUntilIdle();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].location);
        EXPECT_EQ(answers[0].failure, (LocationFailure{kLocationManagerError, int(c.error)}));
        EXPECT_FALSE(handler->needCallBack());
        EXPECT_EQ(alertTitles(), c.alert ? std::vector<std::string>{"定位未开启"} : std::vector<std::string>{});
        if (c.alert) ui.tapAlertButton("确定");
        ui.advance(2);
        EXPECT_EQ(answers.size(), 1u);
    }
}

TEST_F(LocationHandlerTest, anUndecidedRequestWaitsForTheAnswerItAsksFor) {
    // The last field is what the scripted person replies once the permission question is put.
    MapStandin::setScript(
        {.fix = kShanghai, .authorization = AuthorizationStatus::NotDetermined, .answer = AuthorizationStatus::AuthorizedWhenInUse});
    auto handler = begin(true);
    ui.advance(5);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(handler->needCallBack());

    // The manager says the question is open; the handler asks it, and the answer brings the fix.
    handler->didChangeAuthorizationStatus(handler->locationManager(), AuthorizationStatus::NotDetermined);
    // The count covers the whole test, so a single call means that opening the request did not
    // ask; the status report did.
    EXPECT_EQ(KitJournal::shared().callsNamed("map.requestWhenInUseAuthorization").size(), 1u);
    loop().runUntilIdle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].location, kShanghai);

    // Any other status asks nothing.
    handler->didChangeAuthorizationStatus(handler->locationManager(), AuthorizationStatus::Denied);
    EXPECT_EQ(KitJournal::shared().callsNamed("map.requestWhenInUseAuthorization").size(), 1u);
}

TEST_F(LocationHandlerTest, aNewRequestReplacesTheBlocksOfTheOpenOne) {
    MapStandin::setScript({.fix = std::nullopt});
    auto handler = LocationHandler::shareManagerNeedShowAlert(false);
    int firstCalls = 0;
    // With the alert flag off, a request may come without an alert block.
    handler->beginLocationWithResult([&](const auto&, const auto&) { ++firstCalls; }, nullptr);
    begin(false);
    handler->didUpdateLocation(handler->locationManager(), Location{kShanghai});
    // The replaced blocks are dropped silently; they are not told of a failure either.
    EXPECT_EQ(firstCalls, 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].location, kShanghai);
}

// The block runs while the handler is still delivering, and replaces the handler's blocks from
// inside. The first request must already be closed by then, or the new one would be lost or
// answered by the old fix.
TEST_F(LocationHandlerTest, aBlockMayOpenTheNextRequest) {
    MapStandin::setScript({.fix = kShanghai});
    auto handler = LocationHandler::shareManagerNeedShowAlert(false);
    handler->beginLocationWithResult(
        [&](const auto&, const auto&) {
            // An empty entry marks a call of this outer block. The second answer has to come
            // through the block set by begin, so entry 1 holds Hangzhou; had the outer block been
            // called again, entry 1 would be empty.
            answers.push_back({});
            if (answers.size() > 1) return;
            MapStandin::script().fix = kHangzhou;
            begin(false);
        },
        nullptr);
    loop().runUntilIdle();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].location, kHangzhou);
}

}  // namespace

TEST_F(LocationHandlerTest, anEmptyBatchLeavesTheTwoSecondHandOverRunning) {
    MapStandin::setScript({.fix = kShanghai});
    begin(false);
    loop().runUntilIdle();
    ASSERT_EQ(answers.size(), 1u);

    MapStandin::script().fix.reset();
    auto handler = begin(false);
    ui.advance(1);
    handler->didUpdateLocations(handler->locationManager(), {});
    EXPECT_EQ(answers.size(), 1u);
    // 1 + 1 = 2 seconds counted from the start of the request. An answer now means the empty batch
    // neither stopped the timer nor started it afresh.
    ui.advance(1);
    ASSERT_EQ(answers.size(), 2u) << "the request ends with the earlier location";
    EXPECT_EQ(answers[1].location, kShanghai);
    EXPECT_FALSE(handler->needCallBack());
    EXPECT_FALSE(handler->locationManager().isUpdating());
}
