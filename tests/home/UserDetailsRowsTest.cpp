// The values of the user details rows: height, vocation and horoscope by the reference lists,
// the signature, for a record with and without each value and with the lists missing, and the
// default head image.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "home/UserDetailsRows.h"
#include "platform/testing/Fixture.h"

using namespace muyou;
using platform::Json;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Both lists map a code written as text to its display name. They are fixture members because the
// information rows take them as arguments, so no list file has to exist for these tests.
class UserDetailsRowsTest : public platform::test::Fixture {
protected:
    const Json vocations = Json{{"1", "互联网"}, {"3", "通信"}};
    const Json horoscopes = Json{{"5", "狮子座"}, {"12", "双鱼座"}};
};

TEST_F(UserDetailsRowsTest, eachRowNamesItsValueOrSaysNotFilled) {
    struct Case {
        const char* name;
        const char* record;  // none: before the first reply
        Rows rows;
        bool withLists = true;
    };
    // Two kinds of gap differ here. A missing or null value gives 未填, while a code without a list
    // entry gives an empty text: vocation 99 finds no key "99", so 职业 is "". Height needs no list,
    // and 0 counts as filled, giving "0".
    const Case cases[] = {
        {"before the first reply", nullptr, {{"身高", "未填"}, {"职业", "未填"}, {"星座", "未填"}}},
        {"an empty record", "{}", {{"身高", "未填"}, {"职业", "未填"}, {"星座", "未填"}}},
        {"nulls", R"({"height":null,"vocation":null,"horoscope":null})", {{"身高", "未填"}, {"职业", "未填"}, {"星座", "未填"}}},
        {"all known", R"({"height":172,"vocation":3,"horoscope":12})", {{"身高", "172"}, {"职业", "通信"}, {"星座", "双鱼座"}}},
        {"codes as texts", R"({"height":"165","vocation":"1","horoscope":"5"})", {{"身高", "165"}, {"职业", "互联网"}, {"星座", "狮子座"}}},
        {"codes the lists lack", R"({"height":0,"vocation":99,"horoscope":13})", {{"身高", "0"}, {"职业", ""}, {"星座", ""}}},
        {"no list files", R"({"height":180,"vocation":3,"horoscope":12})", {{"身高", "180"}, {"职业", ""}, {"星座", ""}}, false},
        {"no list files, no values", "{}", {{"身高", "未填"}, {"职业", "未填"}, {"星座", "未填"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record stays null for the first case. Otherwise the pointer held here owns the model
        // while the row function reads it through get().
        const auto record = c.record ? HomeUserInfoModel::fromReply(Json::parse(c.record)) : nullptr;
        // An empty optional stands for a list file that could not be read, which is not the same
        // as a list without the code.
        const std::optional<Json> vocationDic = c.withLists ? std::optional(vocations) : std::nullopt;
        const std::optional<Json> horoscopeDic = c.withLists ? std::optional(horoscopes) : std::nullopt;
        EXPECT_EQ(userDetailsInformationRows(record.get(), vocationDic, horoscopeDic), c.rows);
    }
}

TEST_F(UserDetailsRowsTest, theSignatureIsTheIntroductionOrNotFilled) {
    EXPECT_EQ(userDetailsSignature(nullptr), "未填");
    // The temporary model lives until the end of the full expression, so the raw pointer stays
    // valid throughout the call.
    EXPECT_EQ(userDetailsSignature(HomeUserInfoModel::fromReply(Json::object()).get()), "未填");
    EXPECT_EQ(userDetailsSignature(HomeUserInfoModel::fromReply(Json{{"introduction", nullptr}}).get()), "未填");
    EXPECT_EQ(userDetailsSignature(HomeUserInfoModel::fromReply(Json{{"introduction", "周末有空"}}).get()), "周末有空");
}

TEST_F(UserDetailsRowsTest, onlyThePictureHostsDefaultHeadImageCountsAsDefault) {
    // The address must match to its end: the same picture with the size suffix "@!p8080" is not
    // the default, and neither is an absent or empty address.
    EXPECT_TRUE(isDefaultHeadImageURL("http://img.example/image/vedirezezerErozavuvo.vav"));
    EXPECT_FALSE(isDefaultHeadImageURL(std::nullopt));
    EXPECT_FALSE(isDefaultHeadImageURL(""));
    EXPECT_FALSE(isDefaultHeadImageURL("http://img.example/image/user1.jpg"));
    EXPECT_FALSE(isDefaultHeadImageURL("http://img.example/image/vedirezezerErozavuvo.vav@!p8080"));
}

}  // namespace
