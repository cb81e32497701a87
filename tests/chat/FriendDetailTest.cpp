// A friend's detail against the loopback server: what it asks for and shows, its rows, the head
// image, the menu, the share sheet, the report, and the chat it opens with its answers.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fstream>

#include "FriendsFixture.h"
#include "app/testing/IMSignIn.h"
#include "diary/MoodDiaryViewController1.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "home/UserHeaderImageView.h"
#include "platform/core/SerialQueue.h"
#include "platform/kits/IMKit.h"
#include "platform/testing/TestImages.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/BarButtonItem.h"
#include "profile/PersonalInfoViewController.h"
#include "settings/ReportViewController.h"
#include "ui/forms/MVSaveButtonView.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::Json;
using platform::Rect;

// The frame checks below are worked out from this size. The menu's left edge is 375 - 134 = 241,
// and the share sheet's bottom edge is 667 + 15 = 682.
constexpr double detailW = 375, detailH = 667;

// Opens the detail from two sources: the person record that the opening screen hands over, and the
// reply to the screen's own request. A test changes just the part it is about, and the defaults
// fill the rest.
class FriendDetail : public FriendsFixture {
protected:
    // The IM id follows from the id, so friend 6 is "im6" throughout, also in the chat tests.
    static Json person(int id = 6) {
        return Json{{"_id", id}, {"nickname", "小满"}, {"personChatId", "im" + std::to_string(id)}, {"headPhotoUrl", ""}, {"age", 20}};
    }
    // The record reply of friend 6 with `user` fields and `photos`.
    platform::test::Reply recordOf(const std::string& user, const std::string& photos = "[]") const {
        // The fields are spliced in as raw text after the nickname, so `user` comes without braces
        // or a leading comma. `"height":170` gives
        // {"user":{"_id":6,"nickname":"小满","height":170},"photos":[]}, and an empty `user` adds no
        // comma, which keeps the JSON valid.
        return ok(R"({"user":{"_id":6,"nickname":"小满")" + (user.empty() ? "" : "," + user) + R"(},"photos":)" + photos + "}");
    }
    // The default record fills all three rows and the signature. `id` goes into the request and
    // the person record alone; the reply still names friend 6.
    std::shared_ptr<FriendDetailViewController> open(const std::string& user = R"("height":165,"vocation":3,"horoscope":5,"introduction":"爱笑")",
                                                     const std::string& photos = "[]", int id = 6) {
        return openDetail(std::to_string(id), person(id), recordOf(user, photos));
    }
    // Reads a row of section 1 as "title=value". A cell of another class gives "?", so the
    // comparison fails with a readable text instead of a null pointer being followed.
    std::string rowValue(FriendDetailViewController& detail, int row) {
        auto* cell = dynamic_cast<HomeUserMessageCell*>(ui.scrollToRow(*detail.mainTableView(), IndexPath{1, row}));
        return cell ? cell->typeLabel->text() + "=" + cell->infoLable->text() : "?";
    }
};

TEST_F(FriendDetail, asksForTheFriendAndShowsTheRecord) {
    auto detail = open();
    const auto sent = api.last("user/queryUserInfoByUser");
    EXPECT_EQ(sent.field("token"), "token-1");
    EXPECT_EQ(sent.field("personId"), "6");
    EXPECT_EQ(detail->titleLabelString(), "租友详情");
    // The reply carries codes and the rows show names: vocation 3 becomes 摄影师, horoscope 5 becomes
    // 狮子座, and height 165 gets its unit.
    EXPECT_EQ(detail->dataSource(), (std::vector<std::string>{"165cm", "摄影师", "狮子座"}));
    EXPECT_EQ(rowValue(*detail, 0), "身高=165cm");
    EXPECT_EQ(rowValue(*detail, 2), "星座=狮子座");
    EXPECT_EQ(detail->headerView()->nameLable->text(), "小满");
    auto* signature = dynamic_cast<HomeUserSignatureCell*>(ui.scrollToRow(*detail->mainTableView(), IndexPath{2, 0}));
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->label->text(), "签名");
    EXPECT_EQ(signature->infoLabel->text(), "爱笑");
    // The signature's separator line must be out of the cell altogether, not just hidden, hence
    // the look at its superview.
    EXPECT_FALSE(signature->bottomLine->superview());
    EXPECT_EQ(detail->footerView()->button->currentTitle(), "发消息");
    EXPECT_EQ(detail->footerView()->frame().height(), 300);
}

TEST_F(FriendDetail, missingValuesShowUnfilledAndTheOtherRowsKeepTheirs) {
    struct Row {
        const char* what;
        std::string user;
        std::vector<std::string> values;
    };
    // Each record spoils some values, and the others must stay in their own rows rather than move
    // up. The second record also sends the horoscope as the text "10", which still finds its name.
    // In the third, the unlisted code 99 and the null both end as 未填.
    const Row rows[] = {
        {"no height", R"("vocation":3,"horoscope":5)", {"未填", "摄影师", "狮子座"}},
        {"no vocation", R"("height":170,"horoscope":"10")", {"170cm", "未填", "摩羯座"}},
        {"codes the lists lack", R"("height":170,"vocation":99,"horoscope":null)", {"170cm", "未填", "未填"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto detail = open(row.user);
        EXPECT_EQ(detail->dataSource(), row.values);
        // Each pass opens its own detail, so the former one leaves the stack first.
        stack->popToRootViewController(false);
    }
    // This comes after the loop because the first record there still needs the file to turn
    // vocation 3 into a name. The horoscope must resolve without it.
    std::filesystem::remove(ReferenceLists::path(ReferenceLists::kVocationFile));
    auto detail = open(R"("height":170,"vocation":3,"horoscope":5)");
    EXPECT_EQ(detail->dataSource(), (std::vector<std::string>{"170cm", "未填", "狮子座"})) << "no vocation.plist";
}

TEST_F(FriendDetail, withoutPhotosThePhotoRowIsSixtyHighAndStillOpensTheDiary) {
    auto detail = open("", "[]");
    auto& table = *detail->mainTableView();
    EXPECT_EQ(table.rectForRow(IndexPath{0, 0}).height(), 60);
    ui.tapRow(table, IndexPath{0, 0});
    ui.settle();
    auto* diary = ui.top<MoodDiaryViewController1>();
    ASSERT_TRUE(diary);
    EXPECT_EQ(diary->userID(), "6");
    // Leaves the diary, so that the second detail opens from the first one and not from there.
    stack->popViewController(false);
    ui.settle();

    // With a photo the row takes the height the image cell works out for the same list of URLs, so
    // the expected value follows the cell's own rule instead of a fixed number.
    auto withPhotos = open("", "[\"" + dead("p1.jpg") + "\"]");
    EXPECT_EQ(withPhotos->mainTableView()->rectForRow(IndexPath{0, 0}).height(),
              HomeUserImageCell::heightForImageCell({dead("p1.jpg")}));
}

TEST_F(FriendDetail, aFailedLoadToastsItsTextAndTheActionsStillWork) {
    api.route("friendlist/friendList", ok("[]"));
    auto detail = openDetail("6", person(), refused("用户不存在"));
    ui.expectToast("用户不存在");
    // The toast's half second, and a quarter more for it to go away.
    advance(0.5 + 0.25);
    EXPECT_TRUE(ui.toasts().empty()) << "the toast stays 0.5 s";
    // After a refused load there are no rows at all, not three unfilled ones. The photo row in
    // section 0 does not depend on the reply and can still be tapped.
    EXPECT_TRUE(detail->dataSource().empty());
    EXPECT_TRUE(detail->waitingIcon()->isHidden());
    ui.tapRow(*detail->mainTableView(), IndexPath{0, 0});
    ui.settle();
    EXPECT_TRUE(ui.top<MoodDiaryViewController1>());
}

TEST_F(FriendDetail, theHeadImageOpensTheViewerUnlessItIsTheDefaultOne) {
    // The default picture is known by its URL: the friend's head URL equals this setting in the
    // first pass and differs from it in the second.
    platform::Settings::set("DefaultHeadImageURL", dead("image/vedirezezerErozavuvo.vav"));
    for (const std::string& url : {dead("image/vedirezezerErozavuvo.vav"), dead("head.jpg")}) {
        SCOPED_TRACE(url);
        auto detail = open(R"("headPhotoUrl":")" + url + "\"");
        ui.tap(*detail->headerView()->imageView);
        ui.settle();
        const bool isDefault = url.ends_with(".vav");
        // The viewer is one shared object, so being open is read from whether its image view sits
        // in a superview.
        EXPECT_EQ(UserHeaderImageView::shared()->headImgView().superview() != nullptr, !isDefault);
        if (!isDefault) {
            const Rect from = detail->headerView()->imageView->frame();
            // The viewer remembers where the image was on the screen, to start from there. The
            // frame is relative to the header, and the 64 points added are the same height at
            // which the menu begins.
            EXPECT_EQ(UserHeaderImageView::shared()->lastRect(), Rect(from.minX(), from.minY() + 64, from.width(), from.height()));
            // The viewer outlives this screen, so it has to be closed here or it would still be
            // open for whatever runs next.
            UserHeaderImageView::shared()->dismiss();
            ui.settle();
        }
        stack->popToRootViewController(false);
    }
}

TEST_F(FriendDetail, eachTapOfTheMenuButtonMakesANewMenu) {
    auto detail = open();
    detail->menuButtonAction();
    ui.settle();
    const auto first = detail->menuView();
    ASSERT_TRUE(first);
    // 375 - 134 puts the left edge at 241. With a width of 124 the right edge is at 365, ten
    // points from the side of the screen.
    EXPECT_EQ(first->frame(), Rect(detailW - 134, 64, 124, 106));
    EXPECT_TRUE(ui.shows("分享"));
    EXPECT_TRUE(ui.shows("举报"));
    first->menuDismiss();
    ui.settle();
    detail->menuButtonAction();
    ui.settle();
    EXPECT_NE(detail->menuView(), first);
    EXPECT_EQ(detail->menuView()->frame(), Rect(detailW - 134, 64, 124, 106));
}

TEST_F(FriendDetail, theShareSheetsHeightDependsOnTheAppsAndTheSendersAreTheUserPages) {
    api.route("icon_logo.jpg", platform::test::Reply::text(std::string(800, 'L'), "image/jpeg"));
    platform::kits::WeChatKit::registerApp("wx-test");
    struct Row {
        bool wechat, qq;
        double height;
    };
    // The sheet is 80 points higher when both apps can be used. WeChat alone gives the same 222.6
    // as no app at all.
    for (const auto& row : {Row{true, true, 302.6}, Row{true, false, 222.6}, Row{false, false, 222.6}}) {
        SCOPED_TRACE(std::to_string(row.wechat) + std::to_string(row.qq));
        // Installed and able to share are set together for each app, so an app here is either
        // fully usable or absent.
        platform::kits::WeChatKit::setWXAppInstalled(row.wechat);
        platform::kits::WeChatKit::setWXAppSupportApi(row.wechat);
        platform::kits::QQKit::setQQInstalled(row.qq);
        platform::kits::QQKit::setQQSupportApi(row.qq);
        auto detail = open();
        detail->menuButtonAction();
        ui.settle();
        ui.tap("分享");
        ui.settle();
        auto* sheet = detail->wechatmenu();
        ASSERT_TRUE(sheet);
        EXPECT_NEAR(sheet->frame().height(), row.height, 1e-9);
        // The sheet's lower edge lies 15 points below the screen. At 302.6 high its top is at 682
        // - 302.6 = 379.4.
        EXPECT_NEAR(sheet->frame().maxY(), detailH + 15, 1e-9);
        EXPECT_DOUBLE_EQ(detail->menuCover()->alpha(), 0.7);
        // With WeChat the share goes out as a kit request. Without it the link button is used,
        // which needs no app and answers with a toast. Both ways must close the sheet.
        if (row.wechat) {
            ui.tap(*sheet->friendBtn);
            finishRequests(0.6);
            const auto sent = kitCalls("wechat.sendReq");
            ASSERT_FALSE(sent.empty());
            // The last call is the one just made; the journal may hold earlier ones. The title is
            // sent with a line break at its end.
            EXPECT_EQ(sent.back().args[2], std::string(UserPageShare::kTitle) + "\n");
        } else {
            ui.tap(*sheet->urlBtn);
            ui.expectToast("已复制");
        }
        ui.settle();
        EXPECT_FALSE(detail->wechatmenu()) << "the sheet closed";
        stack->popToRootViewController(false);
    }
}

TEST_F(FriendDetail, aReportNamesTheFriendButNeverOneself) {
    // Id 1 is the signed-in user's own, so this detail shows oneself.
    auto own = open("", "[]", 1);
    own->report();
    ui.settle();
    EXPECT_TRUE(ui.shows("不能举报自己"));
    EXPECT_EQ(ui.top<FriendDetailViewController>(), own.get());
    stack->popToRootViewController(false);

    auto detail = open();
    detail->menuButtonAction();
    ui.settle();
    ui.tap("举报");
    ui.settle();
    auto* report = ui.top<ReportViewController>();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->userId(), "6");
}

TEST_F(FriendDetail, withoutANicknameTheReportWaitsForTheProfile) {
    // Signs in again with a session that has no nickname, which is what makes the report ask for
    // the profile first.
    signIn(std::nullopt);
    auto detail = open();
    detail->report();
    ui.settle();
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "请完善个人资料");
    EXPECT_EQ(ui.alerts()[0].buttons, (std::vector<std::string>{"取消", "确定"}));
    // Cancelling leaves the detail on top and the report unopened. The second try below must raise
    // the alert afresh.
    ui.tapAlertButton("取消");
    ui.settle();
    EXPECT_EQ(ui.top<FriendDetailViewController>(), detail.get());

    detail->report();
    ui.settle();
    ui.tapAlertButton("确定");
    ui.settle();
    auto* editor = ui.top<PersonalInfoViewController>();
    ASSERT_TRUE(editor);
    // The block is copied out before the editor is popped, so it can be called once the editor has
    // gone, as happens after saving.
    const auto block = editor->settingSuccessBlock();
    ASSERT_TRUE(block);
    stack->popViewController(false);
    // The block looks at the nickname when it is called, not when it was made. The first call
    // still finds none; the second, after the new sign-in, goes on to the report.
    block();
    ui.settle();
    EXPECT_EQ(ui.top<FriendDetailViewController>(), detail.get()) << "saved without a nickname: nothing";
    signIn(std::string("小柚"));
    block();
    ui.settle();
    auto* report = ui.top<ReportViewController>();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->userId(), "6");
}

// Without an IM session (its login failed, or none was made) the chat still opens with a
// conversation, and what is sent there fails as not logged in instead of crashing the app.
TEST_F(FriendDetail, theChatOpensAndSendsWithoutAnIMLogin) {
    // The test means nothing with a live session, so it stops here if an earlier one is still
    // logged in.
    ASSERT_FALSE(platform::kits::IMClient::shared().isLoggedIn());
    open();
    ui.tap("发消息");
    ui.settle();
    auto* chat = ui.top<chatViewController>();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(chat->conversation());
    EXPECT_EQ(chat->conversation()->chatter(), "im6");

    const auto voiceFile = home() / "voice.amr";
    // The voice message points to a real file, holding no more than the AMR header.
    std::ofstream(voiceFile, std::ios::binary) << "#!AMR\n";
    chat->sendTextMessage("在吗");
    chat->sendImageMessage(platform::test::threeBands({40, 30}));
    chat->sendAudioMessage(std::make_shared<platform::kits::IMChatVoice>(platform::kits::IMChatVoice{voiceFile.string(), "voice.amr", 1}));
    // Sending goes through the chat's message queue, so the wait is for both an idle queue and all
    // three messages. The loop is then drained, to let the last delivery states arrive before they
    // are read.
    ASSERT_TRUE(runUntil([&] { return chat->messageQueue().idle() && chat->messages().size() == 3; }));
    loop().runUntilIdle();
    for (const auto& message : chat->messages()) {
        SCOPED_TRACE(int(message->bodyType().value_or(platform::kits::IMMessageBodyType::File)));
        EXPECT_EQ(message->deliveryState, platform::kits::IMDeliveryState::Failed);
    }
    // Closes the chat and runs out what it left on the loop while the fixture is still whole.
    stack->popToRootViewController(false);
    loop().runUntilIdle();
}

// The chat opened by "发消息" on the shared IM client, signed in as "me1".
class FriendDetailChat : public FriendDetail {
protected:
    // The base fixture comes first, then the IM login. A failed assertion in SetUp keeps the test
    // body from running, so the tests can rely on the session.
    void SetUp() override {
        FriendDetail::SetUp();
        ASSERT_TRUE(signInToIM("me1", {"im6"}));
    }
    // The reverse of SetUp: the screens go and their pending work runs before the base fixture is
    // taken down.
    void TearDown() override {
        stack->popToRootViewController(false);
        loop().runUntilIdle();
        FriendDetail::TearDown();
    }
    // The records differ from the person record on purpose. The name 小满满 instead of 小满 shows which
    // source an answer came from, and im7 has no head image, to cover a known peer without a face.
    static ConversationModels peers() {
        return {conversationModel::fromEntry(Json{{"_id", 6}, {"nickname", "小满满"}, {"personChatId", "im6"}, {"headPhotoUrl", "http://h/6.jpg"}}),
                conversationModel::fromEntry(Json{{"_id", 7}, {"nickname", "Kiki"}, {"personChatId", "im7"}})};
    }
};

TEST_F(FriendDetailChat, sendAMessageOpensTheChatWithThisScreenAnswering) {
    auto message = std::make_shared<platform::kits::IMMessage>(
        "me1", platform::kits::IMMessageBodies{std::make_shared<platform::kits::IMTextMessageBody>(platform::kits::IMChatText{"在吗"})});
    // The message is built under "me1" and then marked as coming from the friend. It is delivered
    // before the chat opens, so the chat has to load it from the conversation.
    message->from = "im6";
    ASSERT_TRUE(platform::kits::IMService::shared()->deliver(*message));
    loop().runUntilIdle();

    auto detail = open();
    // Puts the records in directly, without a look-up. The chat asks this screen for names and
    // faces, and the screen reads them here.
    detail->convationModels->replace(peers());
    ui.tap("发消息");
    ui.settle();
    auto* chat = ui.top<chatViewController>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->chatter(), "im6");
    EXPECT_EQ(chat->conversationType(), 0);
    // The chat's own title is the friend's name from the detail, 小满, while the message row below
    // takes 小满满 from the peer records.
    EXPECT_EQ(chat->name(), "小满");
    EXPECT_EQ(detail->navigationItem().backBarButtonItem()->title(), "返回");
    // The messages are loaded on the queue and reach the rows through the loop, so both must have
    // finished.
    ASSERT_TRUE(runUntil([&] { return chat->messageQueue().idle(); }));
    loop().runUntilIdle();
    ASSERT_FALSE(chat->dataSource().empty());
    const auto& row = chat->dataSource().back();
    ASSERT_TRUE(row.model);
    EXPECT_EQ(row.model->nickName, "小满满") << "the name comes from the peer records, through this screen";
    EXPECT_EQ(row.model->headImageURL, "http://h/6.jpg");
}

TEST_F(FriendDetailChat, aFriendWithoutAnIMIdOpensNoChat) {
    // Neither the person record nor the reply has an IM id. The IM session is there, so the
    // missing id alone keeps the chat from opening.
    auto detail = openDetail("6", Json{{"_id", 6}, {"nickname", "小满"}}, recordOf(""));
    ui.tap("发消息");
    ui.settle();
    EXPECT_EQ(ui.top<FriendDetailViewController>(), detail.get());
}

TEST_F(FriendDetailChat, theAnswersComeFromTheSharedRecordsAndOnlyTheOwnIdGetsTheSessionsFace) {
    auto detail = open();
    // A miss is told in two ways: no value for a face, but an empty text for a name.
    EXPECT_EQ(detail->avatarWithChatter("im6"), std::nullopt) << "before the look-up: no face";
    EXPECT_EQ(detail->nickNameWithChatter("im6"), "");
    detail->convationModels->replace(peers());
    EXPECT_EQ(detail->avatarWithChatter("im6"), "http://h/6.jpg");
    EXPECT_EQ(detail->nickNameWithChatter("im6"), "小满满");
    // Kiki is in the records without a head image, which gives the same answer as an unknown peer.
    EXPECT_EQ(detail->avatarWithChatter("im7"), std::nullopt);
    // The own id is in no record. Its face comes from the session, while its name stays empty.
    EXPECT_EQ(detail->avatarWithChatter("me1"), UserPersonalInfo::instance()->headPhotoUrl);
    EXPECT_EQ(detail->nickNameWithChatter("me1"), "");
    EXPECT_EQ(detail->avatarWithChatter("stranger"), std::nullopt);

    // A reader keeps its snapshot whole while the list is replaced.
    const auto held = detail->convationModels->snapshot();
    // Replacing puts another list in place and leaves the one already handed out as it was: the
    // reader still counts two, and new questions find nothing.
    detail->convationModels->replace({});
    EXPECT_EQ(held->size(), 2u);
    EXPECT_EQ(detail->nickNameWithChatter("im6"), "");
}

}  // namespace
}  // namespace muyou::test
