// The preview of the own page as the user sees it: the head view from the editor's values and
// the session, the information rows with "未填" for blanks, the signature from the session, the
// diary photos of "photo/findPhotoList", and where the photo row and the head image lead.

#include <gtest/gtest.h>

#include "PersonalCenterFixture.h"
#include "app/testing/BandPictures.h"
#include "diary/MoodDiaryViewController1.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "home/UserDetailsCells.h"
#include "home/UserHeaderImageView.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/web/WebImage.h"
#include "profile/PreViewViewController.h"

namespace muyou::test {
namespace {

using platform::Rect;
using platform::test::Reply;

// The same path registers the canned replies and looks up the recorded request, so both sides of a
// test must go through this constant.
constexpr const char* kPhotos = "photo/findPhotoList";

class Preview : public PersonalCenterFixture {
protected:
    // An empty photo list is the default reply. A test that needs other photos routes the same
    // path again, and must do so before openPreview, because the preview sends its request while
    // that helper runs.
    void SetUp() override {
        PersonalCenterFixture::SetUp();
        api.route(kPhotos, Reply::json(R"({"errorCode":0,"errormsg":"","data":[]})"));
    }
    // The introduction here differs on purpose from the signature that openPreview gives the
    // preview, so the head view test can tell which of the two sources the signature row reads.
    static platform::Json session() {
        auto values = defaultSession();
        values["mivuid"] = "100086";
        values["friendCount"] = 12;
        values["introduction"] = "周末有空";
        return values;
    }
    // Opens "我的" for `values` (the first time; later the session takes them), then a preview
    // on top of it with the editor's values of `setUp`.
    PreViewViewController& openPreview(const platform::Json& values,
                                       const std::function<void(PreViewViewController&)>& setUp = {}) {
        // UserPersonalInfo is one shared instance that outlives each preview. Later cases of a
        // test therefore pour their values into it instead of launching the personal centre a
        // second time.
        if (!launched_) openCentre(values);
        else UserPersonalInfo::instance()->setValuesForKeysWithDictionary(values);
        launched_ = true;
        // A dictionary without "phone" says nothing about the number an earlier case stored, so
        // the number is cleared by hand. Without this, the "no phone" case could still see the
        // phone of the case before it.
        if (!values.contains("phone")) UserPersonalInfo::instance()->phone.reset();
        auto preview = std::make_shared<PreViewViewController>();
        preview->name = "小柚";
        preview->age = "24";
        preview->area = "杭州市";
        preview->height = "170";
        preview->industry = "设计";
        preview->constellation = "双子座";
        preview->wechartAccount = "xiaoyou";
        preview->signature = "正在编辑的签名";
        preview->sex = 1;
        // Runs after the defaults, so a case states just the values it changes, and before the
        // push, so the controller already holds them when it comes on screen.
        if (setUp) setUp(*preview);
        preview->setHidesBottomBarWhenPushed(true);  // as under the profile editor
        pushOnPersonalTab(preview, false);
        finishRequests();
        EXPECT_TRUE(ui.settle());
        // The local pointer ends here and the navigation stack keeps the controller alive. Treat
        // the reference as gone once back() has popped the stack.
        return *preview;
    }
    // Reads the five rows of section 1 from top to bottom: phone, WeChat account, height,
    // industry, horoscope. Each row is scrolled into view first to get its cell, and its title is
    // checked against the entry of illustrateArray with the same index, so a content can't pass
    // under the wrong title.
    std::vector<std::string> rowContents(PreViewViewController& preview) {
        std::vector<std::string> contents;
        for (int row = 0; row < 5; ++row) {
            auto* cell = dynamic_cast<PersonalInformationTableViewCell*>(ui.scrollToRow(*preview.tableView, {1, row}));
            // Throws rather than asserts, because gtest's ASSERT macros return without a value and
            // so can't be used in a function that returns one.
            if (!cell) throw platform::test::DriverFailure("no information row");
            EXPECT_EQ(cell->titleLabel->text(), preview.illustrateArray[static_cast<std::size_t>(row)]);
            contents.push_back(cell->contentLabel->text());
        }
        return contents;
    }
    // Cases in a loop call this last, so that the next openPreview pushes onto the bare root
    // again. A failed ASSERT in here leaves this helper only, not the test that called it.
    void back() {
        stack().popToRootViewController(false);
        ASSERT_TRUE(ui.settle());
    }
    // Starts false for each test, since gtest builds a new fixture object per test. It is shared
    // by the cases inside one test.
    bool launched_ = false;
    HomeUserImageCell& photoRow(PreViewViewController& preview) {
        auto* cell = dynamic_cast<HomeUserImageCell*>(ui.scrollToRow(*preview.tableView, {0, 0}));
        if (!cell) throw platform::test::DriverFailure("no photo row");
        return *cell;
    }
};

// Blank covers four forms here: an unset value, an empty text, a single space and a lone line
// break. The phone comes from the session while the other four contents come from the preview's
// own fields, which is why a case blanks the phone through withPhone and the others through setUp.
TEST_F(Preview, blankValuesReadUnfilledBesideTheirTitles) {
    struct Case {
        const char* name;
        std::function<void(PreViewViewController&)> setUp;
        bool withPhone;
        std::vector<std::string> contents;
    };
    const Case cases[] = {
        {"all filled", {}, true, {"13800000009", "xiaoyou", "170", "设计", "双子座"}},
        {"no WeChat", [](PreViewViewController& p) { p.wechartAccount = " "; }, true,
         {"13800000009", "未填", "170", "设计", "双子座"}},
        {"no phone", {}, false, {"未填", "xiaoyou", "170", "设计", "双子座"}},
        {"no height, industry or horoscope",
         [](PreViewViewController& p) {
             p.height.reset();
             p.industry = "";
             p.constellation = "\n";
         },
         true, {"13800000009", "xiaoyou", "未填", "未填", "未填"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto values = session();
        if (!c.withPhone) values.erase("phone");
        auto& preview = openPreview(values, c.setUp);
        EXPECT_EQ(preview.titleLabelString(), "预览信息");
        EXPECT_EQ(rowContents(preview), c.contents);
        back();
    }
}

// Type 2 shows the accreditation mark, while types 0 and 1 show the friend count instead. Sex 1
// selects the image "女--1" and sex 2 the image "男--1".
TEST_F(Preview, theHeadViewShowsTheEditorsValuesAndTheAccreditationOrTheFriendCount) {
    struct Case {
        double type;
        int sex;
        const char* sexImage;
        bool accredited;
    };
    for (const auto& c : {Case{2, 1, "女--1", true}, Case{0, 2, "男--1", false}, Case{1, 1, "女--1", false}}) {
        SCOPED_TRACE(c.type);
        auto values = session();
        values["type"] = c.type;
        auto& preview = openPreview(values, [&](PreViewViewController& p) { p.sex = c.sex; });
        auto& head = *preview.headView;
        EXPECT_EQ(head.frame(), Rect(0, 0, 375, 130));
        EXPECT_EQ(head.nameLable->text(), "小柚");
        EXPECT_EQ(head.ageLable->text(), "24");
        EXPECT_EQ(head.numberLable->text(), "沐柚号:100086");
        ASSERT_TRUE(head.sexImg->image());
        EXPECT_EQ(head.sexImg->image()->name(), c.sexImage);
        EXPECT_EQ(head.friendLabel->text(), "好友数:12");
        // The mark that doesn't apply is expected to be out of the view tree altogether, not
        // merely hidden, hence the test on its superview.
        EXPECT_EQ(head.statusLabel->superview() != nullptr, c.accredited);
        EXPECT_EQ(head.statusImg->superview() != nullptr, c.accredited);
        if (c.accredited) {
            EXPECT_EQ(head.statusLabel->text(), "身份已认证");
            EXPECT_EQ(head.statusImg->image()->name(), "身份已认证");
        } else {
            // The absent mark must still have its frame laid out, because the friend count is
            // compared with it.
            EXPECT_EQ(head.friendLabel->frame(), head.statusLabel->frame()) << "the count in the mark's place";
            EXPECT_EQ(head.friendImg->frame(), head.statusImg->frame());
        }
        EXPECT_EQ(head.addressLable->text(), "杭州市");
        // The head view is 375 wide, so the right edge of the address is 375 - 10 = 365. The icon
        // is placed from the label's left edge: for a label starting at 320 it would end at 317.
        EXPECT_DOUBLE_EQ(head.addressLable->frame().maxX(), 365) << "the address ends 10 from the right edge";
        EXPECT_DOUBLE_EQ(head.addressImg->frame().maxX(), head.addressLable->frame().x() - 3);

        auto* signature = dynamic_cast<AutographTableViewCell*>(ui.scrollToRow(*preview.tableView, {2, 0}));
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->contentLabel->text(), "周末有空") << "the saved introduction, not the one being edited";
        back();
    }
}

// Only the first post counts: with five photos there and "z.jpg" in the second post, imageArray
// holds five and ends with "e.jpg". The row draws at most three of them as thumbnails. A trailing
// comma adds no entry, so "a.jpg,b.jpg," gives two.
TEST_F(Preview, theDiaryPhotosFillThePhotoRow) {
    struct Case {
        const char* name;
        const char* reply;
        std::size_t images;
        const char* last;  // the last URL, when there are photos
        std::size_t thumbnails;
    };
    const Case cases[] = {
        {"no posts", R"({"errorCode":0,"data":[]})", 0, "", 0},
        {"a first post without photos", R"({"errorCode":0,"data":[{"images":""},{"images":"z.jpg"}]})", 0, "", 0},
        {"a first post with five photos",
         R"({"errorCode":0,"data":[{"images":"a.jpg,b.jpg,c.jpg,d.jpg,e.jpg"},{"images":"z.jpg"}]})", 5, "e.jpg", 3},
        {"two photos and a trailing comma", R"({"errorCode":0,"data":[{"images":"a.jpg,b.jpg,"}]})", 2, "b.jpg", 2},
        {"one photo and a trailing comma", R"({"errorCode":0,"data":[{"images":"a.jpg,"}]})", 1, "a.jpg", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.route(kPhotos, Reply::json(c.reply));
        auto& preview = openPreview(session());
        const auto request = api.last(kPhotos);
        EXPECT_EQ(request.field("token"), "tok-9");
        EXPECT_EQ(request.form.size(), 1u) << "the token only";
        EXPECT_EQ(preview.imageArray.size(), c.images);
        auto& row = photoRow(preview);
        // Without photos the row keeps a height of 60. The branch also keeps front() and back()
        // from being called on an empty list.
        if (c.images == 0) {
            EXPECT_DOUBLE_EQ(row.frame().height(), 60);
        } else {
            EXPECT_EQ(preview.imageArray.front(), "a.jpg");
            EXPECT_EQ(preview.imageArray.back(), c.last);
            EXPECT_EQ(row.thumbnails().size(), c.thumbnails);
            EXPECT_GT(row.frame().height(), 60);
        }
        back();
    }
}

TEST_F(Preview, eachDiaryPhotoShowsItsPicturesMiddleAspectFilledInItsSquare) {
    const BandPictures pictures = serveBandPictures(api);
    api.route(kPhotos, Reply::json(R"({"errorCode":0,"data":[{"images":")" + pictures.wide + "," + pictures.tall + R"("}]})"));
    auto& row = photoRow(openPreview(session()));
    ASSERT_EQ(row.thumbnails().size(), 2u);
    // The pictures arrive asynchronously, so the bands are compared after both thumbnails have
    // finished loading. The size assertion above protects the two indexes used here.
    ASSERT_TRUE(waitFor([&] {
        return !platform::isLoadingImage(*row.thumbnails()[0]) && !platform::isLoadingImage(*row.thumbnails()[1]);
    }));
    for (const auto& thumbnail : row.thumbnails()) {
        SCOPED_TRACE(thumbnail->frame().x());
        EXPECT_DOUBLE_EQ(thumbnail->frame().width(), thumbnail->frame().height());
        EXPECT_EQ(bandMismatch(*thumbnail), "");
    }
}

TEST_F(Preview, aFailedPhotoRequestShowsItsWordsForHalfASecond) {
    api.route(kPhotos, Reply::json(R"({"errorCode":1,"errormsg":"服务繁忙"})"));
    auto& preview = openPreview(session());
    (void)preview;
    // finishRequests let 0.4 s pass: the toast is still up, and gone a little later.
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"服务繁忙"});
    // Together with the 0.4 s already gone this makes 0.6 s, past the half second the toast stays.
    advance(0.2);
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_TRUE(preview.imageArray.empty());
}

TEST_F(Preview, thePhotoRowOpensTheOwnDiaryAndTheHeadImageTheViewer) {
    auto values = session();
    values["headPhotoUrl"] = servePicture("head.jpg", {200, 200});
    auto& preview = openPreview(values);
    // Waiting for a width of 200, the size of the served picture, makes sure that the picture
    // itself has arrived and not some other image shown in its place.
    ASSERT_TRUE(waitFor([&] { return preview.headView->imageView->image() && preview.headView->imageView->image()->size().width == 200; }));
    ASSERT_TRUE(ui.tap(*preview.headView->imageView));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(UserHeaderImageView::shared()->headImgView().superview()) << "the full-screen viewer";
    EXPECT_EQ(UserHeaderImageView::shared()->headImgView().image(), preview.headView->imageView->image());
    // The viewer is a shared instance lying over the screen, so it has to be closed before the
    // rows below are tapped.
    UserHeaderImageView::shared()->dismiss();
    ASSERT_TRUE(ui.settle());

    ASSERT_TRUE(ui.tapRow(*preview.tableView, {1, 0}));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.topController(), &preview) << "only the photo row reacts";
    ASSERT_TRUE(ui.tapRow(*preview.tableView, {0, 0}));
    ASSERT_TRUE(ui.settle());
    auto* diary = ui.top<MoodDiaryViewController1>();
    ASSERT_TRUE(diary);
    // As in UIKit, the back button's title belongs to the screen being left, so it is read from
    // the preview's item and not from the diary's.
    EXPECT_EQ(preview.navigationItem().backBarButtonItem()->title(), "返回");
}

}  // namespace
}  // namespace muyou::test
