// A signed-in user publishes a skill post end to end against the stand-in: tags from the
// service's catalogue, the place, two weekdays and a half-hour span; the service keeps the post
// as sent, open, under the user's account.

#include <gtest/gtest.h>

#include "PostFormFixture.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

class PostFormAgainstStandin : public PostFormFixture {
protected:
    PostFormAgainstStandin() { againstStandin = true; }
};

TEST_F(PostFormAgainstStandin, aSkillPostIsKeptAsTheFormSentIt) {
    setStandinPassword("13800000002", "secret1");
    signInOnMyTab("13800000002", "secret1");
    auto& form = openForm(true, false, nullptr);
    EXPECT_EQ(valueOf(4), "27");

    std::string tag, id;
    composeSkillPost(tag, id);
    typeIn({1, 1}, "wx-aj");
    auto& ask = *row<RequirementSkillPublishTextviewCell>({2, 0}).textView;
    ASSERT_TRUE(ui.replaceText(ask, "带你拍外滩"));
    form.view()->endEditing(true);
    save();

    EXPECT_EQ(ui.huds(), std::vector<std::string>{"发布成功,请等待审核"});
    const auto kept = standinService()->postOfForm(1);
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["userId"], 2);
    EXPECT_EQ((*kept)["struts"], 1);
    EXPECT_EQ((*kept)["type"], 1);
    EXPECT_EQ((*kept)["rentalrange"], tag);
    EXPECT_EQ((*kept)["obtype"], id);
    EXPECT_EQ((*kept)["address"], "外滩");
    EXPECT_EQ((*kept)["price"], "150");
    EXPECT_EQ((*kept)["datetime"], "周六 周日");
    EXPECT_EQ((*kept)["timequantum"], "14:00~18:00");
    EXPECT_EQ((*kept)["gender"], "2");
    EXPECT_EQ((*kept)["age"], "27");
    EXPECT_EQ((*kept)["phone"], "13800000002");
    EXPECT_EQ((*kept)["wechat"], "wx-aj");
    EXPECT_EQ((*kept)["ask"], "带你拍外滩");
}

}  // namespace
}  // namespace muyou::test
