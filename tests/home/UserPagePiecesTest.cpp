// The pieces of a person's page on a plain screen: the head view, the full-screen photo viewer,
// the pop-up menu and the rows with their tag cloud.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "home/CityList.h"
#include "home/HomeMenueView.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "home/UserHeaderImageView.h"
#include "platform/core/Json.h"
#include "platform/media/MediaScript.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"

using namespace muyou;
using platform::Json;
using platform::Rect;

namespace {

// Checks the views that make up a person's page one at a time, each on a 375 x 667 screen. Records
// go in as JSON through the person model, and the results are read back as texts, frames and
// places in the view tree. Expected places are worked out from text sizes measured at run time, so
// they follow the font and not fixed numbers. Taps, long presses and waiting go through the
// fixture's ui; animated steps are settled before their end state is checked. The photo viewer is
// one shared object, so its test follows a single path from opening to closing.
constexpr double piecesW = 375, piecesH = 667;

// Layout in these views is built on the line height of a label, so the tests measure the same text
// and font instead of writing a number down.
double lineOf(double size, const char* text = "身份未认证") { return platform::textSize(text, platform::Font::system(size)).height; }

class UserPagePieces : public platform::test::ScreenFixture {
protected:
    // Puts a further head view on the screen at each call. A null record leaves it unfilled, which
    // is the state before any reply has come.
    std::shared_ptr<HomeUserHeadView> headView(const char* record) {
        auto view = HomeUserHeadView::create(Rect(0, 0, piecesW, 130));
        add(view);
        if (record) view->setInfoModel(HomeUserInfoModel::fromReply(Json::parse(record)));
        return view;
    }

    // Photo URLs are built on this address, so no picture can arrive and the tests look at URLs,
    // counts and frames alone.
    platform::test::ClosedPort closed;  // where nothing listens
};

TEST_F(UserPagePieces, headViewShowsVerificationFriendsNumberAndCity) {
    // Must be there before a head view is filled: the area number 110100 gets its name from this
    // list.
    writeCityFile(Json::parse(R"([{"_id":110100,"areaName":"北京市"}])"));
    const double L = lineOf(14);
    // Measured on 身份未认证 although the label will read 身份已认证; the place expected for the friend
    // count is built on this width.
    const double S = platform::textSize("身份未认证", platform::Font::system(14)).width;
    const double rowY = 10 + 0.169 * piecesW;  // under the number line: not needed exactly, read from the line
    (void)rowY;

    auto verified = headView(R"({"nickname":"小满","gender":1,"age":23,"area":110100,"type":2,"friendCount":4,"mivuid":"100006"})");
    EXPECT_EQ(verified->statusLabel->text(), "身份已认证");
    EXPECT_TRUE(verified->statusLabel->superview());
    EXPECT_EQ(verified->statusImg->frame().minX(), 10);
    // Left to right: margin 10, an icon as wide as the line height L, gap 10, the status text of
    // width S, gap 10.
    EXPECT_EQ(verified->friendImg->frame().minX(), 10 + L + 10 + S + 10);
    EXPECT_EQ(verified->friendLabel->text(), "好友:4");
    EXPECT_EQ(verified->numberLable->text(), "沐柚号:100006");
    EXPECT_EQ(verified->addressLable->text(), "北京市");
    const double w = HomeUserHeadView::widthForString("北京市");
    // At 375 points the city ends at 365 and the pin at 362 minus the width of the name, so a
    // longer name pushes the pin left while the right margin stays.
    EXPECT_DOUBLE_EQ(verified->addressLable->frame().maxX(), piecesW - 10) << "the city ends 10 points before the edge";
    EXPECT_DOUBLE_EQ(verified->addressImg->frame().maxX(), piecesW - 10 - w - 3) << "the pin 3 points in front";
    EXPECT_EQ(verified->sexImg->image()->name(), "icon_women");

    struct Row {
        const char* what;
        const char* record;
        const char* friends;
        const char* number;
    };
    const Row rows[] = {
        {"not verified, no friend count, no public number", R"({"type":0,"area":110100})", "好友:0", "沐柚号:0"},
        {"no type at all", R"({"friendCount":12,"mivuid":7})", "好友:12", "沐柚号:7"},
    };
    // Each row gets a view of its own, because a fill without verification takes the status views
    // out for good and would spoil the next row.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto view = headView(row.record);
        EXPECT_FALSE(view->statusLabel->superview()) << "the verification is removed";
        EXPECT_FALSE(view->statusImg->superview());
        EXPECT_EQ(view->friendImg->frame().minX(), 10) << "the friend count moves to the left edge";
        // With the status pair gone its whole width is given back: the icon starts at the margin
        // and its text at 10 + L + 10.
        EXPECT_EQ(view->friendLabel->frame().minX(), 10 + L + 10);
        EXPECT_EQ(view->friendLabel->text(), row.friends);
        EXPECT_EQ(view->numberLable->text(), row.number);
        // Verified later: the removed views stay removed.
        view->setInfoModel(HomeUserInfoModel::fromReply(Json::parse(R"({"type":2})")));
        // A view that may have shown an unverified person can't be refilled for a verified one;
        // that needs a new view.
        EXPECT_FALSE(view->statusLabel->superview());
    }

    // A city the list does not name: no name, the pin's left edge at W - 13 - 0.88 L.
    auto unknownCity = headView(R"({"area":999})");
    EXPECT_EQ(unknownCity->addressLable->text(), "");
    // The 13 is the margin of 10 plus the gap of 3 from above, and the empty name adds nothing.
    // What remains, 0.88 L, is the width of the pin.
    EXPECT_NEAR(unknownCity->addressImg->frame().minX(), piecesW - 13 - 0.88 * L, 1e-9);
    // An unknown sex shows no pill on a first fill; the age stays white.
    auto noSex = headView(R"({"gender":0,"age":30})");
    EXPECT_FALSE(noSex->sexImg->image());
    EXPECT_EQ(noSex->ageLable->text(), "30");
    EXPECT_EQ(noSex->ageLable->textColor(), platform::Color::whiteColor());
}

// The block receives an optional URL, so the receiver can tell a view without a record from one
// whose person has a head image.
TEST_F(UserPagePieces, aTapOnTheHeadImageHandsTheBlockTheURL) {
    auto view = headView(nullptr);
    std::vector<std::optional<std::string>> taps;
    // This tap must leave no entry: three taps in all end in two entries, and a stray one would
    // break the count below.
    ui.tap(*view->imageView);  // without a block: nothing
    view->setTouchBlock([&](const std::optional<std::string>& url) { taps.push_back(url); });
    ui.tap(*view->imageView);
    const std::string url = closed.baseUrl() + "a.jpg";
    view->setInfoModel(HomeUserInfoModel::fromReply(Json{{"headPhotoUrl", url}}));
    ui.tap(*view->imageView);
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0], std::nullopt) << "before any record";
    EXPECT_EQ(taps[1], url);
}

// The steps depend on each other: the panel needs the open picture, and the last tap counts as a
// tap on the backdrop only once the panel is gone.
TEST_F(UserPagePieces, theViewerGrowsClosesOnTheBackdropAndSavesFromItsPanel) {
    auto viewer = UserHeaderImageView::shared();
    const auto picture = platform::Image::solid(platform::Color::rgb(200, 80, 80), {40, 30});
    UserHeaderImageView::showViewWithImage(picture, Rect(10, 10, 63, 63));
    // The rectangle passed in is relative to the page below its 64-point top bar, so y goes from
    // 10 to 74.
    EXPECT_EQ(viewer->lastRect(), Rect(10, 74, 63, 63)) << "64 lower in the window";
    ui.settle();
    // Enlarged, the picture leaves 30 points on either side, giving a width of 315, and is 200
    // high around the screen's middle: y = 333.5 - 100 = 233.5.
    EXPECT_EQ(viewer->headImgView().frame(), Rect(30, piecesH / 2 - 100, piecesW - 60, 200));
    EXPECT_DOUBLE_EQ(viewer->menuView().alpha(), 0.5);

    ui.tap(viewer->headImgView());
    ui.settle();
    EXPECT_TRUE(viewer->headImgView().superview()) << "a tap on the picture does not close it";

    ui.longPress(viewer->headImgView());
    ui.settle();
    // The panel sits on the bottom edge, from 557 to 667.
    EXPECT_EQ(viewer->menu().frame(), Rect(0, piecesH - 110, piecesW, 110));
    // While the panel is up a tap anywhere closes only the panel.
    ui.tapAt({piecesW / 2, 100});
    ui.settle();
    // The tap at y 100 lies above the picture's top at 233.5 and would have closed the viewer
    // without the panel, so the panel's own backdrop has to take it first.
    EXPECT_FALSE(viewer->menu().superview());
    EXPECT_FALSE(viewer->backMenu().superview());
    EXPECT_TRUE(viewer->headImgView().superview());

    struct Row {
        const char* what;
        std::optional<std::string> failure;
        const char* toast;
    };
    const Row rows[] = {{"a save", std::nullopt, "成功保存到相册"}, {"a failed save", "相册已满", "相册已满"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // An empty failure makes the scripted album accept the picture; a text makes it refuse,
        // and that same text is expected as the toast.
        platform::mediaScript().albumSaveFailure = row.failure;
        // Both outcomes close the panel, so it has to be opened again for each row.
        ui.longPress(viewer->headImgView());
        ui.settle();
        ui.tap("保存图片");
        // The toast is looked for shortly after the tap, before settling can let it run out.
        ui.advance(0.1);
        EXPECT_TRUE(ui.shows(row.toast));
        ui.settle();
        EXPECT_FALSE(viewer->menu().superview());
    }

    // A tap on the backdrop shrinks the picture back and takes both away.
    ui.tapAt({piecesW / 2, 40});
    ui.settle();
    EXPECT_FALSE(viewer->headImgView().superview());
    EXPECT_FALSE(viewer->menuView().superview());
    // Closing runs the opening backwards: the frame is again the starting rectangle kept in
    // lastRect.
    EXPECT_EQ(viewer->headImgView().frame(), Rect(10, 74, 63, 63));
}

// Notes the reported rows and, at the moment of each report, whether the menu was still up. It
// holds the menu itself because the delegate call passes just an index.
class MenuListener : public HomeMenuDelegate {
public:
    std::vector<int> rows;
    std::shared_ptr<HomeMenueView> menu;
    std::vector<bool> openWhenTold;
    void transportMenuNameIndex(int index) override {
        rows.push_back(index);
        // Has to be asked inside the call; after it the menu closes and the order can no longer be
        // seen.
        openWhenTold.push_back(menu->isShow());
    }
};

TEST_F(UserPagePieces, theMenuOpensUnderItsArrowAndReportsARowBeforeClosing) {
    auto listener = std::make_shared<MenuListener>();
    // x is 241, so the right edge is at 365, 10 points from the screen's. Two rows fill the 106
    // points together with a 10-point arrow on top.
    auto menu = HomeMenueView::create(Rect(piecesW - 134, 64, 124, 106), {"分享", "举报"}, {"分享", "举报"});
    listener->menu = menu;
    menu->setDelegate(listener);
    menu->menuShow();
    menu->menuShow();  // twice: still one backdrop and one menu
    ui.settle();
    EXPECT_EQ(ui.findAll<HomeMenueView>().size(), 1u);
    EXPECT_EQ(ui.findAll<HomeMenuBackView>().size(), 1u);
    // Converted to window coordinates so it can be compared with the rectangle the menu was made
    // with: the table starts at 64 + 10 = 74 and keeps 106 - 10 = 96.
    const Rect table = menu->tableView().convertRectTo(menu->tableView().bounds(), nullptr);
    EXPECT_NEAR(table.minX(), piecesW - 134, 1e-6);
    EXPECT_NEAR(table.minY(), 74, 1e-6);
    EXPECT_NEAR(table.height(), 96, 1e-6);
    EXPECT_TRUE(menu->isShow());

    // The backdrop closes it without a word to the delegate.
    ui.tapAt({40, 400});
    ui.settle();
    EXPECT_FALSE(menu->isShow());
    EXPECT_FALSE(menu->superview());
    EXPECT_TRUE(listener->rows.empty());

    menu->menuShow();
    ui.settle();
    ui.tap("举报");
    ui.settle();
    // Indexes count from 0, so 举报, the second title, is 1. The earlier backdrop tap left nothing
    // in the list.
    EXPECT_EQ(listener->rows, std::vector<int>{1});
    EXPECT_EQ(listener->openWhenTold, std::vector<bool>{true}) << "told before it closes";
    EXPECT_FALSE(menu->superview());
}

TEST_F(UserPagePieces, rowHeightsAndThePhotoStrip) {
    // Three squares share the row: 10 + 3 x 105 + 2 x 20 + 10 = 375, so s is 105 and a row with
    // photos is 165 high.
    const double s = (piecesW - 60) / 3;
    const double H16 = lineOf(16, "");
    EXPECT_EQ(HomeUserImageCell::heightForImageCell({}), 60);
    EXPECT_EQ(HomeUserImageCell::heightForImageCell({"a"}), s + 60);
    EXPECT_EQ(HomeUserRentCell::heightForCell({}), 48);
    // An offer without tags takes 48 alone. The 20 points that an empty cloud measures are not
    // added, so the empty list is a case of its own.
    EXPECT_EQ(HomeUserRentCell::heightForCell({"跑步"}), 48 + SetLabelView::mesureLabelHeight({"跑步"}));
    EXPECT_EQ(SetLabelView::mesureLabelHeight({}), 20);
    // A missing signature still reserves one line in the row, hence twice H16; a present one
    // replaces the second line with its measured height.
    EXPECT_DOUBLE_EQ(HomeUserSignatureCell::heightForCell(std::nullopt), 2 * H16 + 50.5);
    EXPECT_DOUBLE_EQ(HomeUserSignatureCell::heightForCell(std::string("短")),
                     H16 + HomeUserSignatureCell::heightForString(std::string("短")) + 50.5);

    auto cell = std::make_shared<HomeUserImageCell>();
    add(std::static_pointer_cast<platform::View>(cell));
    const double D = HomeUserImageCell::heightForLabel();
    // Without photos the label is centred in the 60-point row.
    EXPECT_EQ(cell->diaryLabel->frame(), Rect(0, (60 - D) / 2, piecesW, D));
    const std::string base = closed.baseUrl();
    cell->setImagesArray({base + "1.jpg", base + "2.jpg", base + "3.jpg", base + "4.jpg", base + "5.jpg"});
    ASSERT_EQ(cell->thumbnails().size(), 3u) << "five URLs show three";
    // The third square starts at 10 + 2 x 125 = 260 and ends at 365, the right margin. Further
    // URLs have no room and are left out.
    EXPECT_EQ(cell->thumbnails()[2]->frame(), Rect(10 + 2 * (s + 20), 10, s, s));
    // The squares end at 115 and the row at 165; the label's centre, s + 35 = 140, is halfway
    // between.
    EXPECT_EQ(cell->diaryLabel->frame(), Rect(0, s + 35 - D / 2, piecesW, D));
    // Table cells are filled again for other content, so a shorter list must take the surplus
    // pictures away.
    cell->setImagesArray({base + "9.jpg"});
    EXPECT_EQ(cell->thumbnails().size(), 1u);
    // Counted in the view tree as well, since a picture dropped from the list but left as a
    // subview would still be drawn.
    EXPECT_EQ(ui.within(*cell).findAll<platform::ImageView>().size(), 1u) << "one URL after three leaves one";

    // The signature without a text: a text label of no height.
    auto signature = std::make_shared<HomeUserSignatureCell>();
    signature->setString(std::nullopt);
    // The label shrinks to nothing although the row height above keeps a line for it.
    EXPECT_EQ(signature->infoLabel->frame().height(), 0);
}

TEST_F(UserPagePieces, theRentRowsCloudDrawsSmallerThanItMeasures) {
    auto cell = std::make_shared<HomeUserRentCell>();
    add(std::static_pointer_cast<platform::View>(cell));
    // Sixty wide letters exceed the 355 points a line offers, which brings the cutting rule into
    // play.
    const std::vector<std::string> tags = {"跑步", "看电影", std::string(60, 'M')};
    cell->setSetLabelArray(tags);
    const auto& cloud = *cell->setLabelView;
    // The frame is 100 high whatever the tags need; viewHeight tells the height that their layout
    // takes.
    EXPECT_EQ(cloud.frame(), Rect(0, 48, piecesW, 100)) << "the cloud keeps its frame";
    const auto labels = ui.within(cloud).findAll<platform::Label>();
    ASSERT_EQ(labels.size(), 3u);
    // Three sizes are in use for a word size of 14: drawn at 16, laid out at 20, and the row
    // height measured at 18.
    EXPECT_EQ((*labels.begin())->font().size, 16) << "drawn at the word size + 2";
    EXPECT_EQ((*labels.begin())->frame().height(), platform::textSize("跑步", platform::Font::system(20)).height)
        << "measured at the word size + 6";
    // Found by its text, so the check doesn't depend on the order of the subviews.
    const auto wide = std::find_if(labels.begin(), labels.end(), [&](platform::Label* label) { return label->text() == tags[2]; });
    ASSERT_NE(wide, labels.end());
    EXPECT_EQ((*wide)->frame().width(), piecesW - 20) << "a tag wider than W - 20 stands alone, cut";
    EXPECT_EQ((*wide)->frame().minX(), 10);
    // The same tags need more room laid out at 20 points than measured at 18, so the cloud comes
    // out taller than the height the row reserves for it.
    EXPECT_GT(cloud.viewHeight(), SetLabelView::mesureLabelHeight(tags)) << "the row is measured at 18 points";
}

}  // namespace
