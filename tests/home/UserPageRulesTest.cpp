// The records of a person's page and the rules of its rows, tags, buttons and tag cloud, without
// a window.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "home/HomeUserInfoModel.h"
#include "home/UserDetailsModel.h"
#include "home/UserPageRules.h"
#include "platform/core/Json.h"
#include "platform/testing/Fixture.h"
#include "platform/views/text/TextLayout.h"

using namespace muyou;
using platform::Json;
using platform::Rect;

namespace {

// Checks the page's rules as plain functions: JSON or texts go in, and strings, tag names, button
// frames or tag frames come out. The small helpers turn a null pointer into an absent value, so a
// table row can tell "not sent" from "sent empty". Records are tested first, since every later
// rule reads its numbers and texts from their optional fields. The rules for row values, tags and
// buttons are then driven from tables with one named case per line. The tag cloud comes last and
// runs under a fixture, as its frames depend on measured text.
RecordNumber number(const char* json) {
    if (json == nullptr) return std::nullopt;
    return Json::parse(json);
}
// An empty string stays a present value here; just the null pointer becomes an absent one.
RecordText text(const char* value) {
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Numbers and texts are converted on reading, so a field stays usable whichever way the server
// sends it. Null, an absent key and an undeclared key do no harm to the other fields.
TEST(UserPageRecords, declaredKeysFillAndTheRestIsIgnored) {
    const auto person = HomeUserInfoModel::fromReply(Json::parse(R"({
        "_id": 6, "nickname": "小满", "height": 165, "horoscope": "5", "friendCount": null,
        "personChatId": "muyou6", "headPhotoUrl": "http://h/a.jpg", "lat": 39.9, "chatpwd": "x",
        "wechartAccount": 12345, "type": 2})"));
    ASSERT_TRUE(person);
    EXPECT_EQ(recordInteger(person->_id), 6);
    EXPECT_EQ(recordText(person->nickname), "小满");
    EXPECT_EQ(recordText(person->horoscope), "5") << "a number sent as text stays readable";
    // The model keeps this account as text, so the number 12345 is turned into its decimal digits.
    EXPECT_EQ(recordText(person->wechartAccount), "12345") << "a text sent as a number becomes its decimal text";
    EXPECT_FALSE(person->friendCount.has_value()) << "null leaves the field empty";
    EXPECT_FALSE(person->age.has_value()) << "an absent key leaves the field empty";
    EXPECT_FALSE(person->vocation.has_value());
    EXPECT_EQ(recordInteger(person->type), 2);

    const auto offer = HomeUserRentInfoModel::fromReply(Json::parse(R"({
        "_id": 31, "userId": "6", "price": 6050, "starttime": 540, "endtime": 1305, "rentalrange": "3,5",
        "skill": "拍照", "ask": "提前一天", "phone": 13800000006, "extra": [1, 2]})"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(recordInteger(offer->userId), 6);
    EXPECT_EQ(recordInteger(offer->price), 6050);
    EXPECT_EQ(recordText(offer->rentalrange), "3,5");
    EXPECT_FALSE(offer->wechat.has_value());

    // Anything but a JSON object gives no model at all, not an empty one, so callers can tell a
    // bad reply from a person with no fields filled.
    for (const char* notARecord : {"null", "[]", "\"userinfo\"", "3"}) {
        SCOPED_TRACE(notARecord);
        EXPECT_FALSE(HomeUserInfoModel::fromReply(Json::parse(notARecord)));
        EXPECT_FALSE(HomeUserRentInfoModel::fromReply(Json::parse(notARecord)));
    }
}

// The two person types are filled in different ways, one in place and one through fromReply.
// Comparing them field by field keeps their keys and conversions in step.
TEST(UserPageRecords, thePlainPersonRecordTakesTheSameKeysAsThePersonModel) {
    // Every key of the person record with a value of its own, numbers and texts both ways round,
    // and keys neither record declares.
    const Json reply = Json::parse(R"({
        "_id": 6, "age": "23", "area": 110, "friendCount": 4, "gender": 1, "headPhotoUrl": "http://h/a.jpg",
        "height": 165, "horoscope": "5", "introduction": "爱笑", "nickname": "小满", "personChatId": "muyou6",
        "personalimages": "http://h/p.jpg", "phone": 13800000006, "type": 2, "vocation": 3, "mivuid": 100006,
        "wechartAccount": 12345, "birthday": 631152000, "lastLogin": 1700000000, "logintype": 0,
        "personLastUpdate": 1700000001, "registerDate": 1600000000, "lat": 39.9, "chatpwd": "x"})");
    UserDetailsModel plain;
    plain.setValuesForKeysWithDictionary(reply);
    const auto model = HomeUserInfoModel::fromReply(reply);
    ASSERT_TRUE(model);
// The has_value check matters: two empty fields would also be equal, and a key missed by both
// records would pass. The field name goes into the trace so that a failure names it.
#define SAME_FIELD(field)                                                            \
    do {                                                                             \
        SCOPED_TRACE(#field);                                                        \
        EXPECT_TRUE(plain.field.has_value());                                        \
        EXPECT_EQ(plain.field, model->field);                                        \
    } while (0)
    // A field added to both records is compared only if it gets a value in the reply above and an
    // entry in these lines.
    SAME_FIELD(_id); SAME_FIELD(age); SAME_FIELD(area); SAME_FIELD(friendCount); SAME_FIELD(gender);
    SAME_FIELD(headPhotoUrl); SAME_FIELD(height); SAME_FIELD(horoscope); SAME_FIELD(introduction);
    SAME_FIELD(nickname); SAME_FIELD(personChatId); SAME_FIELD(personalimages); SAME_FIELD(phone);
    SAME_FIELD(type); SAME_FIELD(vocation); SAME_FIELD(mivuid); SAME_FIELD(wechartAccount);
    SAME_FIELD(birthday); SAME_FIELD(lastLogin); SAME_FIELD(logintype); SAME_FIELD(personLastUpdate);
    SAME_FIELD(registerDate);
#undef SAME_FIELD
    EXPECT_EQ(recordText(plain.wechartAccount), "12345");
    // Sent as the text "5", it can still be read as a number.
    EXPECT_EQ(recordInteger(plain.horoscope), 5);

    // Null empties a field, an absent key keeps it, and anything but a record changes nothing.
    plain.setValuesForKeysWithDictionary(Json::parse(R"({"nickname": null, "unknown": 1})"));
    // Filling in place is a merge: the null nickname is emptied, while _id, which this second
    // reply lacks, keeps its 6.
    EXPECT_FALSE(plain.nickname.has_value());
    EXPECT_EQ(recordInteger(plain._id), 6);
    // The array is the telling case, since it holds a record with _id 9: the id must stay 6 and
    // not be picked out of the list.
    for (const char* notARecord : {"null", "[{\"_id\": 9}]", "\"user\"", "3"}) {
        SCOPED_TRACE(notARecord);
        plain.setValuesForKeysWithDictionary(Json::parse(notARecord));
        EXPECT_EQ(recordInteger(plain._id), 6);
    }
}

// The rules keep two kinds of nothing apart: 未填 where the person gave no value, and an empty text
// where a value exists but no list names it. A missing or blank note is also shown empty.
TEST(UserPageRows, valuesOfThePriceWindowHeightAndNote) {
    struct Row {
        const char* what;
        std::string shown;
        std::string expected;
    };
    // The list is keyed by the id as text, so the number 3 and the text "7" both have to become a
    // key before the look-up.
    const Json vocations = {{"3", "摄影师"}, {"7", "教师"}};
    // Prices are in fen and cut to whole yuan: 6050 gives 60 and 99 gives 0. Times are minutes
    // since midnight: 1305 is 21 x 60 + 45, shown as 21:45. A window needs both ends, but the end
    // may be smaller than the start, as in 22:00-01:00.
    const Row rows[] = {
        {"6050 fen", priceRowText(number("6050")), "60元/小时"},
        {"99 fen", priceRowText(number("99")), "0元/小时"},
        {"a price sent as text", priceRowText(number("\"12000\"")), "120元/小时"},
        {"no price", priceRowText(number(nullptr)), "未填"},
        {"540 to 1305", windowRowText(number("540"), number("1305")), "09:00-21:45"},
        {"0 to 5", windowRowText(number("0"), number("5")), "00:00-00:05"},
        {"the start is never compared with the end", windowRowText(number("1320"), number("60")), "22:00-01:00"},
        {"a start without an end", windowRowText(number("540"), number(nullptr)), "未填"},
        {"an end without a start", windowRowText(number(nullptr), number("60")), "未填"},
        {"a height", heightRowText(number("165")), "165cm"},
        {"no height", heightRowText(number(nullptr)), "未填"},
        {"a vocation the list names", referenceRowText(number("3"), vocations), "摄影师"},
        {"a vocation sent as text", referenceRowText(number("\"7\""), vocations), "教师"},
        {"a vocation the list lacks", referenceRowText(number("9"), vocations), ""},
        {"no list file", referenceRowText(number("3"), std::nullopt), ""},
        {"no vocation", referenceRowText(number(nullptr), vocations), "未填"},
        {"no vocation and no file", referenceRowText(number(nullptr), std::nullopt), "未填"},
        {"a note", askRowText(text("提前一天")), "提前一天"},
        {"a blank note", askRowText(text(" \n\t")), ""},
        {"a note of ideographic and no-break spaces", askRowText(text("\u3000\u00a0\u3000")), ""},
        {"no note", askRowText(text(nullptr)), ""},
        {"booking with 6050 fen", bookingPriceText(number("6050")), "60"},
        {"booking without a price", bookingPriceText(number(nullptr)), "0"},
    };
    // The shown texts were made while the table was built, so this loop just compares them; the
    // trace names the case that differs.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.shown, row.expected);
    }
}

// Tags are the names of the numbered ids, in the order of rentalrange and not of the list,
// followed by the custom tags from skill.
TEST(UserPageRows, tagNamesComeFromTheListThenTheCustomTags) {
    const Json names = {{"3", "唱歌"}, {"5", "摄影"}, {"101", "跑步"}};
    struct Row {
        const char* what;
        const char* rentalrange;
        const char* skill;
        std::optional<Json> list;
        // Empty stands for a list file that couldn't be read, which is not the same as a list
        // without matching names.
        std::vector<std::string> expected;
    };
    // Splitting at commas drops empty pieces, so ",3," is one id and "陪跑,,看展" two tags. Id 42 has
    // no name and is skipped without a gap. A skill of blanks yields no tag, and ideographic
    // spaces count as blanks.
    const Row rows[] = {
        {"ids 3 and 5 and one custom tag", "3,5", "拍照", names, {"唱歌", "摄影", "拍照"}},
        {"a comma before and after id 3", ",3,", nullptr, names, {"唱歌"}},
        {"ids in their order, an unknown one skipped", "101,42,3", "", names, {"跑步", "唱歌"}},
        {"custom tags alone", "", "陪跑,,看展", names, {"陪跑", "看展"}},
        {"a skill of blanks with an empty rentalrange", "", "   ", names, {}},
        {"a skill of ideographic spaces", "", "\u3000\u3000", names, {}},
        {"nothing at all", nullptr, nullptr, names, {}},
        {"no list file: not even the custom tags", "3,5", "拍照", std::nullopt, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(offerTagNames(text(row.rentalrange), text(row.skill), row.list), row.expected);
    }
}

// Friendship has three answers: yes, no and unknown. Unknown lets the page keep what it was told
// when it was opened.
TEST(UserPageRows, friendshipAndTheBottomButtons) {
    // The ids come as a number, as a text and not at all; the last entry must match nobody.
    const Json friends = Json::parse(R"([{"_id": 2}, {"_id": "6"}, {"nickname": "no id"}])");
    EXPECT_EQ(friendshipOf(friends, 6), true) << "an id sent as text counts";
    EXPECT_EQ(friendshipOf(friends, 7), false);
    EXPECT_EQ(friendshipOf(Json::array(), 6), std::nullopt) << "an empty list leaves what was known";
    EXPECT_EQ(friendshipOf(std::nullopt, 6), std::nullopt);
    // Without a person's id the answer is no, even though the list holds an entry that lacks an id
    // too.
    EXPECT_EQ(friendshipOf(friends, std::nullopt), false);

    // On this screen the buttons start at 563, which is 667 less the 64-point top bar and their
    // own height of 40.
    const platform::Size screen{375, 667};
    struct Row {
        const char* what;
        // own outranks the others: the first table row also has isFriend set and still gets no
        // button.
        bool own, isFriend, status;
        std::vector<std::pair<std::string, Rect>> expected;
    };
    // Two buttons share the width with a 2-point gap: each is 375 / 2 - 1 = 186.5 wide, and the
    // second starts at 188.5 and ends at 375. The button status leaves a single button of full
    // width, 发送消息 for a friend and 加租友 for others.
    const Row rows[] = {
        {"one's own page", true, true, false, {}},
        {"a friend", false, true, false, {{"我要预约", Rect(0, 563, 375, 40)}}},
        {"a friend, button status", false, true, true, {{"发送消息", Rect(0, 563, 375, 40)}}},
        {"anybody else", false, false, false, {{"加租友", Rect(0, 563, 186.5, 40)}, {"我要预约", Rect(188.5, 563, 186.5, 40)}}},
        {"anybody else, button status", false, false, true, {{"加租友", Rect(0, 563, 375, 40)}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto buttons = bottomButtons(row.own, row.isFriend, row.status, screen);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(buttons.size(), row.expected.size());
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].title, row.expected[i].first);
            EXPECT_EQ(buttons[i].frame, row.expected[i].second);
        }
    }
}

class UserPageCloud : public platform::test::Fixture {};

// The cloud is given a font size and a width and returns one frame per tag plus the total height,
// with 10 points around and between the tags.
TEST_F(UserPageCloud, tagsFlowTenPointsApartAndBreakBeforeTheRightMargin) {
    const double W = 375;
    const auto font = platform::Font::system(20);
    const double h = platform::textSize("跑步", font).height;
    // The empty cloud is just its upper and lower margin, 10 + 10.
    EXPECT_EQ(layoutTagCloud({}, 20, W).height, 20) << "an empty cloud";

    // Equal tags make each line break the same way, and twelve of them are more than one line can
    // hold.
    const std::vector<std::string> tags(12, "看电影");
    const double w = platform::textSize("看电影", font).width;
    const auto layout = layoutTagCloud(tags, 20, W);
    ASSERT_EQ(layout.frames.size(), tags.size());
    EXPECT_EQ(layout.frames[0], Rect(10, 10, w, h));
    // The next tag starts 10 points after the first one ends: 10 + w + 10.
    EXPECT_EQ(layout.frames[1], Rect(20 + w, 10, w, h));
    double bottom = 0;
    for (const auto& frame : layout.frames) {
        EXPECT_LE(frame.maxX(), W - 10) << "no tag comes closer than 10 points to the right edge";
        // Keeps the lowest edge of all the tags, for the height check below.
        bottom = std::max(bottom, frame.maxY());
    }
    EXPECT_GT(layout.frames.back().minY(), 10) << "the tags took more than one line";
    // The height ends 10 points below the lowest tag, so a row made this high shows the same
    // margin at its foot as at its top.
    EXPECT_DOUBLE_EQ(layout.height, bottom + 10);

    // A tag wider than W - 20 stands alone on its line in a W - 20 label.
    const std::string wide(60, 'M');
    // The short tags on both sides show that the wide one breaks the line before itself and after
    // itself.
    const auto alone = layoutTagCloud({"跑步", wide, "跑步"}, 20, W);
    // Second line: 10 + h + 10. The width is cut to 355 while the height stays h, so a long tag is
    // never wrapped.
    EXPECT_EQ(alone.frames[1], Rect(10, 20 + h, W - 20, h));
    // Third line: 10 + 2 x (h + 10) = 30 + 2h, although the text 跑步 is short.
    EXPECT_EQ(alone.frames[2].minY(), 30 + 2 * h) << "the next tag starts a line of its own";
}

}  // namespace
