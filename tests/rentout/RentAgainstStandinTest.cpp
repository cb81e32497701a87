// The rent-out form end to end against the stand-in service: a seeded user signs in, picks an
// image, two catalogue tags and one of their own, a price and a window, and publishes; the home
// list shows them in their city, the service answers the offer to another client, and another
// user's app shows it on the publisher's page.

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RentFormFixture.h"
#include "home/HomeViewCell.h"
#include "home/HomeViewController1.h"
#include "home/UserViewController.h"
#include "platform/views/lists/CollectionViewLayout.h"
#include "platform/views/pickers/PickerView.h"
#include "platform/views/render/Render.h"
#include "profile/PersonalCenterHeaderView.h"
#include "profile/PersonalCenterViewController1.h"
#include "profile/PersonalInfoViewController.h"
#include "rentout/CustomTagsView.h"
#include "rentout/RequirementSkillController.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

using nlohmann::json;
using platform::IndexPath;

constexpr const char* kSeededPhone = "13800000001";  // seeded as user 1, of 北京市 (110100)
constexpr const char* kRentPassword = "rent123";

class RentAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::resetMediaScript();
        useStandin();
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        platform::resetMediaScript();
        AppFixture::TearDown();
    }

    json post(const std::string& path, const httplib::Params& params) {
        httplib::Client client("127.0.0.1", standinService()->port());
        const auto reply = client.Post("/muyou/" + path, params);
        if (!reply) return json();
        return json::parse(reply->body, nullptr, false);
    }
    // Gives a seeded account a password through the service's own reset.
    void setPassword(const std::string& phone = kSeededPhone) {
        post("user/getphonecode", {{"phone", phone}});
        const auto code = standinService()->issuedCodes().at(phone).code;
        ASSERT_EQ(post("user/findPwd", {{"phone", phone}, {"phoneCode", code}, {"pwd", kRentPassword}})["errorCode"], 0);
    }
    void signIn(const std::string& phone = kSeededPhone) {
        ASSERT_TRUE(ui.tapTab("我的"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), phone));
        ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), kRentPassword));
        ASSERT_TRUE(ui.tap("登录"));
        finishRequests();
        ASSERT_TRUE(UserPersonalInfo::instance()->token.has_value());
    }

    RequirementMyRentViewController& form() const { return *tabBar().publicVC; }
    RequirementSkillController& chooser() const { return *ui.top<RequirementSkillController>(); }
    void tapHeader(const std::string& name) {
        auto& c = chooser();
        std::size_t section = 0;
        while (section < c.dataSource.size() && c.dataSource[section]->classes != name) ++section;
        ASSERT_LT(section, c.dataSource.size()) << name;
        ASSERT_TRUE(ui.scrollToText(name));
        auto* header = c.mainCollectionView().supplementaryView(platform::collectionElementKindSectionHeader,
                                                                IndexPath{int(section), 0});
        ASSERT_TRUE(header);
        ASSERT_TRUE(ui.tap(*header));
        ASSERT_TRUE(ui.settle());
    }

    // Signs the seeded user in and publishes an offer as a person would: a camera picture, the
    // catalogue tags "跑步" and "游泳" and the own tag "遛狗", 120 an hour from 09:00 to 21:00.
    // Leaves the uploaded picture's URL in `picture`.
    void publishOffer(std::string& picture) {
        setPassword();
        platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(90, 160, 220), {1000, 800});
        launch();
        finishRequests();
        signIn();
        ASSERT_TRUE(ui.tapTab("我要出租"));
        ASSERT_TRUE(ui.settle());
        auto& table = *form().mainTableView;

        // The image, through the camera and the upload.
        ASSERT_TRUE(ui.tapRow(table, IndexPath{0, 0}));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton("拍照"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.takePhoto());
        finishRequests();
        picture = form().saveDic.value("personalimages", "");
        ASSERT_TRUE(picture.find("/standin/photos/offer-1-") != std::string::npos) << picture;

        // Two catalogue tags and one of the user's own.
        ASSERT_TRUE(ui.tapRow(table, IndexPath{1, 0}));
        finishRequests();
        ASSERT_TRUE(ui.top<RequirementSkillController>());
        tapHeader("运动健身");
        ASSERT_TRUE(ui.tap("跑步"));
        ASSERT_TRUE(ui.tap("游泳"));
        tapHeader("特殊技能");
        auto* special = dynamic_cast<RequirementSpecialCell*>(
            ui.scrollToItem(chooser().mainCollectionView(), IndexPath{int(chooser().dataSource.size()) - 1, 0}));
        ASSERT_TRUE(special);
        auto& view = special->mySkillFooterView();
        ASSERT_TRUE(ui.replaceText(*view.textField(), "遛狗"));
        ASSERT_TRUE(ui.tap(*dynamic_cast<RequirementSpecialHeaderView*>(view.textField()->superview())->addButton));
        ASSERT_TRUE(ui.settle());
        ASSERT_EQ(chooser().confirmBtn().currentTitle(), "确定(3/3)");
        ASSERT_TRUE(ui.tap(chooser().confirmBtn()));
        ASSERT_TRUE(ui.settle());

        // The price and the window 09:00-21:00.
        auto* price = dynamic_cast<RequirementSkillPublishTextfieldCell*>(ui.scrollToRow(table, IndexPath{1, 1}));
        ASSERT_TRUE(price);
        ASSERT_TRUE(ui.replaceText(*price->textField, "120"));
        form().view()->endEditing(true);
        ASSERT_TRUE(ui.tapRow(table, IndexPath{1, 2}));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.spinPicker(form().timePickerView->mainPickerView(), 0, 18));
        ASSERT_TRUE(ui.spinPicker(form().timePickerView->mainPickerView(), 1, 42));
        ASSERT_TRUE(ui.within(*form().timePickerView).tap("确定"));
        ASSERT_TRUE(ui.settle());

        ASSERT_TRUE(ui.scrollToText("发布"));
        ASSERT_TRUE(ui.tap("发布"));
        finishRequests(1.5);
    }

    // A person new to the service: signed up, with a nickname and no picture anywhere. Answers the
    // account's id.
    std::int64_t newPerson(const std::string& phone, const std::string& nickname) {
        post("user/getphonecode", {{"phone", phone}, {"isSingn", "1"}});
        const auto code = standinService()->issuedCodes().at(phone).code;
        EXPECT_EQ(post("user/signup", {{"phone", phone}, {"pwd", kRentPassword}, {"phoneCode", code}})["errorCode"], 0);
        const auto login = post("user/login", {{"phone", phone}, {"pwd", kRentPassword}});
        const auto token = login["data"].value("token", "");
        EXPECT_EQ(post("user/updateUserInfoNoPhoto", {{"token", token}, {"nickname", nickname}})["errorCode"], 0);
        return login["data"].value("_id", std::int64_t{0});
    }
    // On a device of the person's own, signed in: the picture `camera` shoots becomes the first
    // image of a rent-out offer, 80 an hour, published.
    void publishWithPicture(const std::string& phone, platform::Color camera) {
        relaunch(true);
        finishRequests();
        signInOnMyTab(phone, kRentPassword);
        ASSERT_TRUE(ui.tapTab("我要出租"));
        ASSERT_TRUE(ui.settle());
        auto& table = *form().mainTableView;
        platform::mediaScript().cameraPhoto = platform::Image::solid(camera, {900, 900});
        ASSERT_TRUE(ui.tapRow(table, IndexPath{0, 0}));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton("拍照"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.takePhoto());
        finishRequests();
        auto* price = dynamic_cast<RequirementSkillPublishTextfieldCell*>(ui.scrollToRow(table, IndexPath{1, 1}));
        ASSERT_TRUE(price);
        ASSERT_TRUE(ui.replaceText(*price->textField, "80"));
        form().view()->endEditing(true);
        ASSERT_TRUE(ui.scrollToText("发布"));
        ASSERT_TRUE(ui.tap("发布"));
        finishRequests(1.5);
        ASSERT_EQ(tabBar().selectedIndex(), 0u) << "published";
    }
    // On a device of the person's own, signed in: 我的信息's personal image, shot by the camera.
    void setPersonalImage(const std::string& phone, platform::Color camera) {
        relaunch(true);
        finishRequests();
        signInOnMyTab(phone, kRentPassword);
        ASSERT_TRUE(ui.tap(*tabBar().personCenterVC->headerView->personalBtn));
        ASSERT_TRUE(ui.settle());
        auto* editor = ui.top<PersonalInfoViewController>();
        ASSERT_TRUE(editor);
        platform::mediaScript().cameraPhoto = platform::Image::solid(camera, {900, 900});
        ASSERT_TRUE(ui.tapRow(editor->mainTableView(), IndexPath{1, 1}));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton("拍照"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.takePhoto());
        finishRequests();
    }
    // On another device, nobody signed in: the person's card in the home list (its pages loaded
    // until the person comes) shows no picture, or one of the colour `shown`.
    void expectCard(std::int64_t id, std::optional<platform::Color> shown) {
        relaunch(true);
        finishRequests();
        auto& home = *tabBar().homeVC;
        auto& table = *home.mainTableView();
        std::optional<int> row;
        for (int page = 0; page < 10 && !row; ++page) {
            const auto& rows = home.dataSource();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (HomeViewModel::integer(rows[i]->ID) == id) row = int(i);
            }
            if (row) break;
            ASSERT_TRUE(ui.pullToLoadMore(table));
            finishRequests();
        }
        ASSERT_TRUE(row) << "the person is not in the home list";
        const auto card = [&] { return dynamic_cast<HomeViewCell*>(ui.scrollToRow(table, IndexPath{0, *row})); };
        ASSERT_TRUE(card());
        if (!shown) {
            finishRequests();
            ASSERT_TRUE(card());
            EXPECT_EQ(card()->headImageView().image(), nullptr) << "a picture where the person set none";
            return;
        }
        ASSERT_TRUE(waitFor([&] { return card() && card()->headImageView().image() != nullptr; }))
            << "no picture on the card: " << HomeViewModel::text(home.dataSource()[std::size_t(*row)]->personalImage);
        const auto& image = *card()->headImageView().image();
        const auto middle = platform::pixelAt(image, {image.size().width / 2, image.size().height / 2});
        EXPECT_NEAR(middle.r, shown->r, 0.05) << "the card's picture is of another colour";
        EXPECT_NEAR(middle.g, shown->g, 0.05);
        EXPECT_NEAR(middle.b, shown->b, 0.05);
    }
};

TEST_F(RentAgainstStandin, aPublishedOfferReachesTheHomeListAndTheService) {
    std::string picture;
    publishOffer(picture);
    if (HasFatalFailure()) return;

    // The home tab, reloaded in the user's own city, lists the user.
    ASSERT_EQ(tabBar().selectedIndex(), 0u);
    auto& home = *tabBar().homeVC;
    bool listed = false;
    for (const auto& row : home.dataSource()) listed = listed || HomeViewModel::integer(row->ID) == 1;
    EXPECT_TRUE(listed);

    // Another client, signed in as user 2, asks the service for user 1's page.
    constexpr const char* kOther = "13800000002";
    post("user/getphonecode", {{"phone", kOther}});
    const auto code = standinService()->issuedCodes().at(kOther).code;
    ASSERT_EQ(post("user/findPwd", {{"phone", kOther}, {"phoneCode", code}, {"pwd", kRentPassword}})["errorCode"], 0);
    const auto other = post("user/login", {{"phone", kOther}, {"pwd", kRentPassword}});
    ASSERT_EQ(other["errorCode"], 0);
    const auto page = post("letoneself/getRentoutUserInfo",
                           {{"token", other["data"]["token"].get<std::string>()}, {"rentoutid", "1"}});
    ASSERT_EQ(page["errorCode"], 0) << page.dump();
    const json& offer = page["data"]["rentinfo"];
    EXPECT_EQ(offer["price"], 12000);
    EXPECT_EQ(offer["starttime"], 540);
    EXPECT_EQ(offer["endtime"], 1260);
    EXPECT_EQ(offer["rentalrange"], "101,103");
    EXPECT_EQ(offer["skill"], "遛狗");
    EXPECT_EQ(offer["personalimages"], picture);
    EXPECT_FALSE(offer.contains("token"));
}

// A second device signed in as user 2 finds the publisher in its home list and opens their page.
TEST_F(RentAgainstStandin, anotherUserSeesThePublishedOfferOnThePublishersPage) {
    std::string picture;
    publishOffer(picture);
    if (HasFatalFailure()) return;
    ASSERT_EQ(tabBar().selectedIndex(), 0u);

    setPassword("13800000002");
    relaunch(true);
    finishRequests();
    signIn("13800000002");
    ASSERT_EQ(UserPersonalInfo::instance()->_id, 2);
    ASSERT_TRUE(ui.tapTab(0));
    finishRequests();

    auto& home = *tabBar().homeVC;
    const auto& rows = home.dataSource();
    std::optional<int> publisher;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (HomeViewModel::integer(rows[i]->ID) == 1) publisher = int(i);
    }
    ASSERT_TRUE(publisher) << "the publisher is not in the other user's home list";
    ASSERT_TRUE(ui.tapRow(*home.mainTableView(), IndexPath{0, *publisher}));
    finishRequests(1.0);
    auto* page = ui.top<UserViewController>();
    ASSERT_TRUE(page);

    // What the page shows, found on screen as a person reads it.
    for (const char* text : {"120元/小时", "09:00-21:00", "跑步", "游泳", "遛狗"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(ui.scrollToText(text));
    }
    EXPECT_EQ(page->tagNames(), (std::vector<std::string>{"跑步", "游泳", "遛狗"}));
    ASSERT_TRUE(page->rowValues());
    EXPECT_EQ((*page->rowValues())[0], "120元/小时");
    EXPECT_EQ((*page->rowValues())[1], "09:00-21:00");
    // User 2 is among user 1's seeded friends: the booking is the one button.
    ASSERT_EQ(page->bottomButtons().size(), 1u);
    EXPECT_EQ(page->bottomButtons()[0]->currentTitle(), "我要预约");
}

// The picture on a person's home card is the one set last for the home page, in the rent-out form
// (首页形象图) or in 我的信息 (the personal image).
TEST_F(RentAgainstStandin, theHomeCardShowsThePictureThePersonSetLastForTheHomePage) {
    constexpr const char* kPhone = "13700000077";
    launch();
    finishRequests();
    const auto id = newPerson(kPhone, "新柚");
    ASSERT_GT(id, 0);
    const auto offerRed = platform::Color::rgb(220, 40, 40);
    const auto profileGreen = platform::Color::rgb(40, 180, 60);
    const auto offerBlue = platform::Color::rgb(40, 60, 220);

    {
        SCOPED_TRACE("before anything is set");
        expectCard(id, std::nullopt);
    }
    if (HasFatalFailure()) return;
    publishWithPicture(kPhone, offerRed);
    if (HasFatalFailure()) return;
    {
        SCOPED_TRACE("after an offer with a picture, and no personal image");
        expectCard(id, offerRed);
    }
    if (HasFatalFailure()) return;
    setPersonalImage(kPhone, profileGreen);
    if (HasFatalFailure()) return;
    {
        SCOPED_TRACE("after a personal image");
        expectCard(id, profileGreen);
    }
    if (HasFatalFailure()) return;
    publishWithPicture(kPhone, offerBlue);
    if (HasFatalFailure()) return;
    SCOPED_TRACE("after another offer with another picture");
    expectCard(id, offerBlue);
}

}  // namespace
}  // namespace muyou::test
