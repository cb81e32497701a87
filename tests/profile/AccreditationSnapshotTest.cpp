// The accreditation form with its three photos, the preview of the own page and the open share
// sheet of "我的", compared with their reference pictures.

#include <gtest/gtest.h>

#include "AccreditationFixture.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/controls/ImageView.h"
#include "profile/PreViewViewController.h"

namespace muyou::test {
namespace {

using platform::Color;
using platform::test::Reply;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ProfileSnapshot : public AccreditationFixture {};

TEST_F(ProfileSnapshot, theFormWithThreeFilledSlots) {
    // The addresses are handed out in the order the uploads arrive, so they have to be routed
    // before the first pick, and the slots filled 0, 1, 2 to match them.
    answerUploadsWith({"u-front", "u-back", "u-head"});
    openForm();
    // Three different colours make a photo in the wrong slot visible in the comparison.
    fillSlot(0, Color::rgb(90, 160, 220));
    fillSlot(1, Color::rgb(240, 160, 60));
    fillSlot(2, Color::rgb(200, 40, 90));
    ASSERT_TRUE(ui.typeInto(nameField(), "张三"));
    ASSERT_TRUE(ui.typeInto(numberField(), "11010519491231002X"));
    // Return ends the editing, which had scrolled the list up; without it the picture would show
    // the form in its typing position.
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("accreditation-form"));
}

TEST_F(ProfileSnapshot, thePreviewOfTheOwnPage) {
    std::string photos;
    const std::array colors{Color::rgb(90, 160, 220), Color::rgb(240, 160, 60), Color::rgb(60, 180, 90),
                            Color::rgb(200, 40, 90)};
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Builds one comma-separated string: the first picture goes in bare, the later ones with a
        // comma in front.
        photos += (i ? "," : "") + servePicture("diary" + std::to_string(i) + ".jpg", {300, 300}, colors[i]);
    }
    api.route("photo/findPhotoList", Reply::json(platform::Json{{"errorCode", 0}, {"data", {{{"images", photos}}}}}.dump()));
    auto session = defaultSession();
    // The session has to be complete before openCentre receives it.
    session["headPhotoUrl"] = servePicture("head.jpg", {200, 200}, Color::rgb(150, 110, 200));
    session["mivuid"] = "100086";
    session["friendCount"] = 12;
    session["introduction"] = "周末有空,一起去爬山吧";
    openCentre(session);
    auto preview = std::make_shared<PreViewViewController>();
    preview->name = "小柚";
    preview->age = "24";
    preview->area = "杭州市";
    preview->height = "165";
    preview->industry = "设计";
    preview->constellation = "双子座";
    preview->wechartAccount = "";
    preview->sex = 1;
    preview->setHidesBottomBarWhenPushed(true);  // as under the profile editor
    pushOnPersonalTab(preview, false);
    finishRequests();
    // The pictures arrive on their own time, so a comparison made straight after the requests
    // could catch placeholders. The wait ends once the first row has its thumbnails and the head
    // view its picture.
    ASSERT_TRUE(waitFor([&] {
        auto* row = dynamic_cast<HomeUserImageCell*>(preview->tableView->cellForRow({0, 0}));
        // Four pictures are served, yet the row counts as ready with three thumbnails.
        if (!row || row->thumbnails().size() != 3) return false;
        for (const auto& thumbnail : row->thumbnails()) {
            if (!thumbnail->image() || !thumbnail->image()->name().empty()) return false;  // still the placeholder
        }
        // The served head picture is 200 wide, so this width tells it from an image that was there
        // before.
        return preview->headView->imageView->image() && preview->headView->imageView->image()->size().width == 200;
    }));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("profile-preview"));
}

TEST_F(ProfileSnapshot, theOpenShareSheet) {
    // These are static settings that outlive a test, so all four are set here, before the sheet
    // opens, and not taken as found.
    platform::kits::WeChatKit::setWXAppInstalled(true);
    platform::kits::WeChatKit::setWXAppSupportApi(true);
    platform::kits::QQKit::setQQInstalled(true);
    platform::kits::QQKit::setQQSupportApi(true);
    openCentre();
    // Row 4 of the first section opens the sheet; the row above it, 3, is the one that leads to
    // the accreditation form.
    ASSERT_TRUE(ui.tapRow(table(), {0, 4}));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("personal-centre-share"));
}

}  // namespace
}  // namespace muyou::test
