// The rent-out screens as a person sees them, compared with their reference pictures: the form
// with tags and a picked image, the window card over its dimmed cover, and the chooser with a
// standard and the custom category open.

#include <gtest/gtest.h>

#include "RentFormFixture.h"
#include "platform/views/lists/CollectionViewLayout.h"
#include "rentout/CustomTagsView.h"
#include "rentout/RequirementSkillController.h"

namespace muyou::test {
namespace {

using platform::IndexPath;

class RentSnapshot : public RentFormFixture {
protected:
    void SetUp() override {
        RentFormFixture::SetUp();
        // The icons of the categories, served by the loopback server.
        const auto icon = platform::Image::solid(platform::Color::rgb(126, 206, 244), {50, 50})->pngData();
        api.route("image/skillimg1/jinengdaren.png",
                  platform::test::Reply::text(std::string(icon.begin(), icon.end()), "image/png"));
        api.route("cacheData/getSkillTagList", accepted(catalogue(7, false, "http://127.0.0.1:" + std::to_string(api.port()) +
                                                                               "/image/skillimg1/jinengdaren.png")));
        platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(240, 160, 60), {800, 600});
    }

    RequirementSkillController& chooser() const { return *ui.top<RequirementSkillController>(); }
    void tapHeader(std::size_t section) {
        ASSERT_TRUE(ui.scrollToText(chooser().dataSource.at(section)->classes));
        auto* header = chooser().mainCollectionView().supplementaryView(platform::collectionElementKindSectionHeader,
                                                                         IndexPath{int(section), 0});
        ASSERT_TRUE(header);
        ASSERT_TRUE(ui.tap(*header));
        ASSERT_TRUE(ui.settle());
    }
    void openChooser() {
        ASSERT_TRUE(ui.tapRow(table(), IndexPath{1, 0}));
        finishRequests();
        ASSERT_TRUE(ui.top<RequirementSkillController>());
    }
    void addCustom(const std::string& text) {
        const std::size_t last = chooser().dataSource.size() - 1;
        auto* cell = dynamic_cast<RequirementSpecialCell*>(ui.scrollToItem(chooser().mainCollectionView(), IndexPath{int(last), 0}));
        ASSERT_TRUE(cell);
        auto& view = cell->mySkillFooterView();
        ASSERT_TRUE(ui.replaceText(*view.textField(), text));
        auto& header = *dynamic_cast<RequirementSpecialHeaderView*>(view.textField()->superview());
        ASSERT_TRUE(ui.tap(*header.addButton));
        ASSERT_TRUE(ui.settle());
    }
};

TEST_F(RentSnapshot, theFormWithTagsAndAPickedImage) {
    openForm();
    ASSERT_TRUE(ui.tapRow(table(), IndexPath{0, 0}));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.takePhoto());
    finishRequests();
    openChooser();
    tapHeader(0);
    ASSERT_TRUE(ui.tapItem(chooser().mainCollectionView(), IndexPath{0, 1}));
    tapHeader(7);
    addCustom("遛狗");
    ASSERT_TRUE(ui.tap(chooser().confirmBtn()));
    ASSERT_TRUE(ui.settle());
    typeIn(IndexPath{1, 1}, "120");
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("rentout-form"));
}

TEST_F(RentSnapshot, theWindowCardOverItsCover) {
    openForm();
    ASSERT_TRUE(ui.tapRow(table(), IndexPath{1, 2}));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("rentout-window"));
}

// One category is open at a time: first a standard one with a tag chosen, then the custom one.
TEST_F(RentSnapshot, theChooserWithAStandardAndThenTheCustomCategoryOpen) {
    openForm();
    openChooser();
    tapHeader(1);
    ASSERT_TRUE(ui.tapItem(chooser().mainCollectionView(), IndexPath{1, 0}));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.matchesReference("rentout-chooser-standard"));
    tapHeader(7);
    addCustom("做饭");
    addCustom("  画画");
    EXPECT_TRUE(ui.matchesReference("rentout-chooser-custom"));
}

}  // namespace
}  // namespace muyou::test
