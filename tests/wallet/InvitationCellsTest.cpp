/*
 * Fills three kinds of invitation cell from hand-made records and checks what they show. Whether
 * the invitation is the user's own (isInvite) and its status together decide if the phone and the
 * answer buttons appear; the status reaches a cell through the record or through a setter,
 * depending on the cell. An answer travels from a tapped button through the delegate to a recorder
 * in the test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>
#include <fmt/format.h>

#include "platform/media/Image.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "wallet/InvitationCells.h"

namespace muyou::test {

namespace {

using platform::Json;

// The extra text is pasted in just before the closing brace, so it must be empty or start with a
// comma, as in ,"headPhotoUrl":"". It should not repeat a field written here, or the key would
// stand in the JSON twice.
Json invitation(int status, const std::string& extra = {}) {
    return Json::parse(R"({"nickname":"小柚","gender":1,"age":23,"reservationdate":"16年05月20日",)"
                       R"("reservationtime":"09:05","reservation":"西湖","jphone":"13812345678","ask":"一起喝茶",)"
                       R"("status":)" + std::to_string(status) + extra + "}");
}

// Records the answers the cell reports.
struct Answers : inviteDetailThirdTableViewCellDelegate {
    std::vector<std::string> heard;
    void changeStatusWithAttitude(const std::string& attitude) override { heard.push_back(attitude); }
};

class InvitationCellsTest : public platform::test::ScreenFixture {};

}  // namespace

TEST_F(InvitationCellsTest, aReceivedInvitationShowsThePhoneOnlyOnceAgreedAndMyOwnAlways) {
    struct Case {
        bool mine;
        int status;
        const char* phone;
    };
    // For a received invitation, status 0 and 2 put a sentence in place of the phone and 1 shows
    // the number. For the user's own, the number shows at 0 and 2 alike.
    for (const Case& c : {Case{false, 0, "同意订单后方可显示"}, Case{false, 1, "138-1234-5678"},
                          Case{false, 2, "你已拒绝约见,无法显示"}, Case{true, 0, "138-1234-5678"},
                          Case{true, 2, "138-1234-5678"}}) {
        SCOPED_TRACE(std::to_string(c.mine) + "/" + std::to_string(c.status));
        inviteDetailSecondTableViewCell meeting(platform::TableViewCellStyle::Default, "meeting");
        meeting.isInvite = c.mine;
        meeting.setDic(invitation(c.status));
        EXPECT_EQ(meeting.phoneText->text(), c.phone);
        EXPECT_EQ(meeting.dateText->text(), "16年05月20日");
        EXPECT_EQ(meeting.askText->frame().minX(), meeting.phoneText->frame().minX()) << "the requirement under the phone";

        auto answers = std::make_shared<Answers>();
        inviteDetailThirdTableViewCell answer(platform::TableViewCellStyle::Default, "answer");
        answer.delegate = answers;
        answer.isInvite = c.mine;
        answer.setStatusNumber(c.status);
        // Of the five cases just the first, received and still unanswered, offers the two buttons.
        const bool shown = !c.mine && c.status == 0;
        EXPECT_EQ(answer.agreeBtn->isHidden(), !shown);
        EXPECT_EQ(answer.rejectBtn->isHidden(), !shown);
    }
}

TEST_F(InvitationCellsTest, phonesGroupOnlyAtElevenCharactersCountedAsCharactersNotBytes) {
    struct Case {
        std::optional<std::string> text;
        const char* shown;
    };
    for (const Case& c : {Case{"13812345678", "138-1234-5678"}, Case{"138123456789", "138123456789"},
                          Case{"1381234567", "1381234567"}, Case{std::nullopt, ""},
                          // Characters, not bytes: eleven bytes of nine characters stay whole,
                          // eleven characters of more bytes group.
                          Case{"1中2345678", "1中2345678"}, Case{"１３８１２３４５６７８", "１３８-１２３４-５６７８"},
                          Case{"1381234567８", "138-1234-567８"}, Case{"1381234😀567", "138-1234-😀567"}}) {
        SCOPED_TRACE(c.shown);
        // A text of eleven characters gets hyphens after the third and the seventh, whether or not
        // they are digits. The emoji row has 7 + 1 + 3 = 11 code points; counted in UTF-16 units
        // it would have 12 and stay whole.
        EXPECT_EQ(inviteDetailSecondTableViewCell::handleStr(c.text), c.shown);
    }
}

TEST_F(InvitationCellsTest, theBadgeTellsSexAndAgeAndTheStateItsText) {
    struct Case {
        std::string extra;
        int status;
        const char* badge;
        const char* state;
    };
    for (const Case& c : {Case{"", 0, "23", "未处理"}, Case{R"(,"gender":0)", 1, "23", "已同意"},
                          Case{R"(,"age":null)", 2, "未知", "已拒绝"}}) {
        SCOPED_TRACE(c.state);
        auto json = invitation(0);
        // Cuts the leading comma and wraps the rest in braces, so ,"gender":0 becomes
        // {"gender":0}; fmt prints a doubled brace as a single one. Merging by key lets a case
        // replace a field the record already has.
        auto extra = Json::parse(fmt::format("{{{}}}", c.extra.empty() ? std::string() : c.extra.substr(1)));
        for (auto& [key, value] : extra.items()) {
            // A null stands for a missing field: the third case removes "age" from the record, and
            // the badge then reads 未知.
            if (value.is_null()) json.erase(key);
            else json[key] = value;
        }
        inviteDetailFirstTableViewCell person(platform::TableViewCellStyle::Default, "person");
        // The record says status 0 in all three cases, so the differing state texts checked below
        // must come from statusNumber. It is set before setDic fills the labels.
        person.statusNumber = c.status;
        person.setDic(json);
        EXPECT_EQ(person.age->currentTitle(), c.badge);
        EXPECT_EQ(person.status->text(), c.state);
        // The colour is worked out from the merged record, where gender 0 is the female one; the
        // second case is the one that sets it.
        const bool female = json.value("gender", 1) == 0;
        EXPECT_EQ(person.age->backgroundColor(), *colorWithHexString(female ? "#fda2ca" : "#7ecef4"));
    }
}

// A person without a picture, or whose picture has not come or cannot come, shows the default
// head image, never an empty square; a row given another person drops the earlier picture.
TEST_F(InvitationCellsTest, theHeadRowShowsTheDefaultHeadImageUntilAndUnlessAPictureComes) {
    platform::test::LoopbackServer server;
    const struct {
        const char* name;
        std::string extra;
    } cases[] = {
        {"no address", ""},
        {"a blank address", R"(,"headPhotoUrl":"")"},
        {"a picture that cannot be had", R"(,"headPhotoUrl":")" + server.baseUrl() + R"(none.jpg")"},
    };
    // One cell serves all three cases, as a reused table row would, so each setDic has to replace
    // what the case before left behind.
    auto person = std::make_shared<inviteDetailFirstTableViewCell>(platform::TableViewCellStyle::Default, "person");
    add(person);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        person->setDic(invitation(0, c.extra));
        // Read straight after setDic, before the wait below lets a download finish. The same check
        // after the wait covers the state once loading has ended, which for the last case means it
        // failed.
        ASSERT_TRUE(person->headerImg->image()) << "while loading";
        EXPECT_EQ(person->headerImg->image()->name(), "预览信息加载中");
        ASSERT_TRUE(runUntil([&] { return !platform::isLoadingImage(*person->headerImg); }));
        ASSERT_TRUE(person->headerImg->image());
        EXPECT_EQ(person->headerImg->image()->name(), "预览信息加载中");
    }
}

TEST_F(InvitationCellsTest, eachAnswerButtonReportsItsTitle) {
    auto answers = std::make_shared<Answers>();
    auto answer = std::make_shared<inviteDetailThirdTableViewCell>(platform::TableViewCellStyle::Default, "answer");
    answer->delegate = answers;
    answer->setStatusNumber(0);
    // The cell stands in no table here, so the test gives it a size and lets the layout settle;
    // the taps need buttons that are laid out on screen.
    answer->setFrame(platform::Rect(0, 0, 375, 120));
    add(answer);
    ui.settle();
    ASSERT_TRUE(ui.tap(*answer->rejectBtn));
    ASSERT_TRUE(ui.tap(*answer->agreeBtn));
    // The taps go 拒绝 first, then 同意, and the recorder keeps their order, so swapped titles or a
    // double report would fail here.
    EXPECT_EQ(answers->heard, (std::vector<std::string>{"拒绝", "同意"}));
}

}  // namespace muyou::test
