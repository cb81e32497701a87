// A post's views end to end against the stand-in (in process): 小柚 has a post of two photos;
// the view-counting viewer, opened from the post's first photo in her diary the way a row opens
// it, reports the view, and her diary shows one view more after a pull.

#include <httplib.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/testing/AppFixture.h"
#include "diary/HomeMoodDiaryModel.h"
#include "diary/MVImageScrollView.h"
#include "diary/MVShowImageView.h"
#include "diary/MoodDiaryCell1.h"
#include "diary/MoodDiaryViewController1.h"
#include "net/UserPersonalInfo.h"
#include "platform/http/HttpClient.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

constexpr const char* kViewsPhone = "13800000001";  // the seeded 小柚
constexpr const char* kViewsPassword = "views123";

class PostViewsAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        useStandin();
        setStandinPassword(kViewsPhone, kViewsPassword);
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    // Keeps a post of the signed-in user with the service, as another of her devices would.
    void writePost(const std::string& text, const std::string& images) {
        httplib::Client client("127.0.0.1", standinService()->port());
        const auto reply = client.Post("/muyou/photo/photosave",
                                       httplib::Params{{"token", UserPersonalInfo::instance()->token.value_or("")},
                                                       {"dyname", text},
                                                       {"images", images}});
        ASSERT_TRUE(reply);
        ASSERT_EQ(nlohmann::json::parse(reply->body, nullptr, false).value("errorCode", -1), 0) << reply->body;
    }

    MoodDiaryCell1& firstRow(MoodDiaryViewController1& diary) {
        auto* cell = dynamic_cast<MoodDiaryCell1*>(ui.scrollToRow(diary.mainTableView(), {0, 0}));
        if (!cell) throw platform::test::DriverFailure("the diary has no first row");
        return *cell;
    }
};

TEST_F(PostViewsAgainstStandin, theViewerOpenedOnAPostRaisesItsViewsWhichTheDiaryShows) {
    launch();
    finishRequests();
    signInOnMyTab(kViewsPhone, kViewsPassword);
    const std::string photos = "http://127.0.0.1:" + std::to_string(standinService()->port()) + "/standin/photos/";
    writePost("看海", photos + "user1.jpg," + photos + "user2.jpg");

    ASSERT_TRUE(ui.tapTab("我的"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tap("心情日记"));
    finishRequests();
    auto* diary = ui.top<MoodDiaryViewController1>();
    ASSERT_NE(diary, nullptr);
    ASSERT_EQ(diary->dataSource().size(), 1u);
    const auto& post = *diary->dataSource()[0];
    ASSERT_TRUE(post._id.has_value());
    EXPECT_EQ(firstRow(*diary).browseLabel().text(), "0");

    // The post's first photo opens the viewer, from where it stands in the diary.
    auto& cell = firstRow(*diary);
    ASSERT_TRUE(waitFor([&] { return cell.btnArray()[0]->currentImage() != nullptr; }));
    platform::Button& photo = *cell.btnArray()[0];
    const auto viewer = MVShowImageView::create(post._id);
    viewer->showImage(photo.imageView(), photo.convertRectTo(photo.bounds(), diary->view().get()), 2, 0,
                      diaryImageUrls(post.images));
    finishRequests();
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(waitFor([&] { return viewer->array()[0]->imageView->image() != nullptr; }));
    ASSERT_TRUE(ui.tap(*viewer->array()[0]->imageView));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(viewer->showImageView(), nullptr);

    ASSERT_TRUE(ui.pullToRefresh(diary->mainTableView()));
    finishRequests();
    ASSERT_EQ(diary->dataSource().size(), 1u);
    EXPECT_EQ(diary->dataSource()[0]->praiseCount, 1);
    EXPECT_EQ(firstRow(*diary).browseLabel().text(), "1");
}

}  // namespace
}  // namespace muyou::test
