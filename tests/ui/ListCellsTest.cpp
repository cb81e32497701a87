// The load-more row's view (its states, texts, minimum size and layout) and the person rows
// filled from user records, their head images served by a loopback server.

#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Json.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebImage.h"
#include "ui/lists/HeadImage.h"
#include "ui/lists/ListTableViewCell1.h"
#include "ui/lists/LoadingView.h"

using namespace muyou;
using platform::Color;
using platform::Json;
using platform::Rect;

class LoadingViewTest : public platform::test::Fixture {};

TEST_F(LoadingViewTest, aSmallFrameIsRaisedToFiftyByTwenty) {
    // Width and height are raised separately and the origin stays: 30 by 10 at (3, 4) becomes 50
    // by 20 at (3, 4).
    LoadingView view(Rect(3, 4, 30, 10));
    EXPECT_EQ(view.frame(), Rect(3, 4, 50, 20));
    // The setter keeps the same minimum as the constructor. Only the height is short here, so 320
    // stays and 12 becomes 20.
    view.setFrame(Rect(0, 0, 320, 12));
    EXPECT_EQ(view.frame(), Rect(0, 0, 320, 20));
    view.setFrame(Rect(0, 0, 320, 44));
    EXPECT_EQ(view.frame(), Rect(0, 0, 320, 44));
    EXPECT_FALSE(view.isUserInteractionEnabled());
    EXPECT_EQ(view.activityIndicatorViewStyle(), platform::ActivityIndicatorStyle::Gray);
    EXPECT_EQ(view.alignment(), LoadingView::AlignCenter);
}

TEST_F(LoadingViewTest, eachStateShowsItsTextAndEitherTheArrowOrTheSpinner) {
    LoadingView view(Rect(0, 0, 375, 44));
    view.setText("上拉显示更多");
    view.setTextReady("松开显示更多");
    view.setTextLoading("载入中");
    struct Case {
        int state;
        const char* text;
        bool spinning, arrowShown;
        double arrowTurn;  // radians, once the turn has ended
    };
    // One view runs through all the cases, so their order matters: the arrow must come back after
    // the spinner replaced it, turn to the normal position, turn back for Ready and turn again for
    // the unknown value.
    const Case cases[] = {
        {LoadingView::Ready, "松开显示更多", false, true, 0},
        {LoadingView::Loading, "载入中", true, false, 0},
        {LoadingView::Normal, "上拉显示更多", false, true, std::numbers::pi},
        {LoadingView::Ready, "松开显示更多", false, true, 0},
        {7, "上拉显示更多", false, true, std::numbers::pi},  // any other value reads as normal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        view.setState(c.state);
        // Lets the arrow's turn finish, so that the next case does not start in the middle of one.
        advance(LoadingView::arrowDuration);
        // The state is stored as given: 7 reads back as 7 although the view looks as it does in
        // Normal.
        EXPECT_EQ(view.state(), c.state);
        EXPECT_EQ(view.label().text(), c.text);
        EXPECT_EQ(view.activityIndicatorView().isAnimating(), c.spinning);
        EXPECT_EQ(view.activityIndicatorView().isHidden(), !c.spinning);
        EXPECT_EQ(view.iconImage().isHidden(), !c.arrowShown);
        // While loading the arrow is hidden and its turn does not matter, so the 0 in that row of
        // the table is not compared.
        if (c.arrowShown) {
            EXPECT_EQ(view.iconImage().transform(), platform::AffineTransform::rotation(c.arrowTurn));
        }
    }
}

TEST_F(LoadingViewTest, aNewTextShowsAtOnceWhateverTheStateButReadyAndLoadingTextsWait) {
    LoadingView view(Rect(0, 0, 375, 44));
    view.setText("上拉显示更多");
    // The ready text is still unset at this change, so the label goes blank, and setting the text
    // afterwards does not fill it in.
    view.setState(LoadingView::Ready);
    view.setTextReady("松开");
    EXPECT_EQ(view.label().text(), "") << "the ready text shows from the next change";
    view.setText("上拉");
    EXPECT_EQ(view.label().text(), "上拉") << "replaces the ready text on show";
    const Rect placed = view.label().frame();
    // Writing to the label directly makes a second write visible: had setText("上拉") set the label
    // again, this text would be gone.
    view.label().setText("changed behind its back");
    view.setText("上拉");
    EXPECT_EQ(view.label().text(), "changed behind its back") << "the same text again changes nothing";
    EXPECT_EQ(view.label().frame(), placed);
    // No other state is set between the two Ready calls, yet this one must put the waiting ready
    // text into the label.
    view.setState(LoadingView::Ready);
    EXPECT_EQ(view.label().text(), "松开");
}

TEST_F(LoadingViewTest, layoutPutsSpinnerAndArrowBeforeTheTextForEachAlignment) {
    const std::string text = "上拉显示更多";
    // The expected label size is measured with the 12-point system font, so these numbers hold
    // only while the view's label uses that font too.
    const platform::Size size = platform::textSize(text, platform::Font::system(12));
    const double W = 375, H = 44;
    struct Case {
        long alignment;
        double labelX, indicatorX, arrowX;
    };
    // The arrow always starts 5.5 to the right of the spinner, (20 - 9) / 2, so the two share one
    // centre and can take each other's place. Centred: -30 + 5.5 = -24.5; left: 0 + 5.5; right:
    // -10 + 5.5 = -4.5.
    const double centred = W / 2 - size.width / 2;
    const Case cases[] = {
        {LoadingView::AlignCenter, centred, centred - 30, centred - 24.5},
        {LoadingView::AlignLeft, 30, 0, 5.5},
        {LoadingView::AlignRight, W - size.width, W - size.width - 10, W - size.width - 4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        LoadingView view(Rect(0, 0, W, H));
        view.setText(text);
        view.setAlignment(c.alignment);
        EXPECT_DOUBLE_EQ(view.label().frame().minX(), c.labelX);
        EXPECT_DOUBLE_EQ(view.label().frame().minY(), (H - size.height) / 2);
        // The spinner is centred in the row's height: (44 - 20) / 2 = 12.
        EXPECT_EQ(view.activityIndicatorView().frame(), Rect(c.indicatorX, 12, 20, 20));
        // The arrow is turned half a turn: its frame is the turned box, so read its place.
        EXPECT_EQ(view.iconImage().bounds().size, (platform::Size{9, 13}));
        // Half the arrow's width of 9 turns its left edge into its centre. The tolerance absorbs
        // rounding in the sums.
        EXPECT_NEAR(view.iconImage().center().x, c.arrowX + 4.5, 1e-9);
        // The arrow's top is (44 - 13) / 2 = 15.5, and half its height more gives 22, the middle
        // of the row.
        EXPECT_NEAR(view.iconImage().center().y, 15.5 + 6.5, 1e-9);
    }
}

namespace {

// Encodes a 40 by 40 picture of one colour. The PNG bytes go into a std::string, which carries
// zero bytes intact, because the server's reply takes its body as text.
std::string pngOf(Color color) {
    const auto bytes = platform::Image::solid(color, {40, 40})->pngData();
    return std::string(bytes.begin(), bytes.end());
}

// A friend list: person rows from user records.
class PeopleRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    std::vector<Json> people;
    int numberOfRows(platform::TableView&, int) override { return int(people.size()); }
    // The static cast holds only because SetUp registers ListTableViewCell1 under this identifier;
    // registering another class there would make it undefined behaviour.
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath path) override {
        auto cell = std::static_pointer_cast<ListTableViewCell1>(
            table.dequeueReusableCell(ListTableViewCell1::reuseIdentifier, path));
        cell->setDic(people[std::size_t(path.row)]);
        return cell;
    }
    double heightForRow(platform::TableView&, platform::IndexPath) override { return ListTableViewCell1::rowHeight; }
};

// Shows a table of three records: a complete one, one without an address, and one whose address is
// a number and which has no nickname. The fixture owns the data source and the server, so both
// last for the whole test.
class PersonRow : public platform::test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The route stands before the table is laid out, since filling row 0 already asks for this
        // picture.
        server.route("head/7.png", platform::test::Reply::text(pngOf(Color::rgb(255, 0, 0)), "image/png"));
        rows->people = {
            Json{{"nickname", "小明"}, {"headPhotoUrl", server.baseUrl() + "head/7.png"}},
            Json{{"nickname", "无头像"}},
            Json{{"headPhotoUrl", 42}},
        };
        table = add(std::make_shared<platform::TableView>(screen->view()->bounds()));
        table->registerClass<ListTableViewCell1>(ListTableViewCell1::reuseIdentifier);
        table->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
        table->setDataSource(rows);
        table->setDelegate(rows);
        // Lays the table out now, so that its cells exist when a test calls row().
        window().layoutIfNeeded();
    }
    // Casting to a reference throws std::bad_cast for a cell of another class, so a test cannot go
    // on with the wrong kind of row.
    ListTableViewCell1& row(int index) { return dynamic_cast<ListTableViewCell1&>(*table->cellForRow({0, index})); }

    platform::test::LoopbackServer server;
    std::shared_ptr<PeopleRows> rows = std::make_shared<PeopleRows>();
    std::shared_ptr<platform::TableView> table;
};

}  // namespace

TEST_F(PersonRow, isLaidOutForASixtyPointRow) {
    ListTableViewCell1& cell = row(0);
    EXPECT_EQ(cell.frame(), Rect(0, 0, 375, 60));
    // A 40-point head with 10 above and below fills the 60-point row.
    EXPECT_EQ(cell.myImageView()->frame(), Rect(10, 10, 40, 40));
    EXPECT_EQ(cell.myImageView()->cornerRadius(), 3);
    EXPECT_TRUE(cell.myImageView()->clipsToBounds());
    EXPECT_EQ(cell.nameLabel()->frame(), Rect(60, 21, 100, 17));
    EXPECT_EQ(cell.nameLabel()->font().size, 16);
    // 59.5 + 0.5 = 60, so the line lies inside the row, along its bottom edge.
    EXPECT_EQ(cell.line()->frame(), Rect(0, 59.5, 375, 0.5));
    EXPECT_EQ(cell.line()->backgroundColor(), Color::rgb(0xd2, 0xd2, 0xd2));
    EXPECT_EQ(ui.within(cell).find<platform::Label>("小明").frame(), Rect(60, 21, 100, 17));
}

TEST_F(PersonRow, showsThePlaceholderUntilTheDownloaderServesTheHead) {
    ListTableViewCell1& cell = row(0);
    ASSERT_TRUE(cell.myImageView()->image());
    // Nothing has run the loop for the download yet, so the placeholder must have been set while
    // the row was being filled.
    EXPECT_EQ(cell.myImageView()->image()->name(), ListTableViewCell1::placeholderImageName);
    // The end of loading does not tell success from failure, which is why the picture's size and
    // its middle pixel are compared with the red one served.
    ASSERT_TRUE(runUntil([&] { return !platform::isLoadingImage(*cell.myImageView()); }));
    const auto head = cell.myImageView()->image();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), (platform::Size{40, 40}));
    EXPECT_EQ(platform::pixelAt(*head, {20, 20}).rgba8(), Color::rgb(255, 0, 0).rgba8());
    ASSERT_EQ(server.requestsTo("head/7.png").size(), 1u);
    EXPECT_EQ(cell.dic()["nickname"], "小明") << "the record is kept";
}

TEST_F(PersonRow, aRecordWithoutAddressOrNicknameKeepsThePlaceholderAndAnEmptyName) {
    struct Case {
        int row;
        const char* name;
    };
    // Row 1 lacks the address and row 2 holds the number 42 there. A value of the wrong type must
    // count as missing, not raise an error.
    for (const Case c : {Case{1, "无头像"}, Case{2, ""}}) {
        SCOPED_TRACE(c.row);
        // Runs whatever is ready first, so that a late change to the image would show before the
        // placeholder is checked.
        loop().runUntilIdle();
        ASSERT_TRUE(row(c.row).myImageView()->image());
        EXPECT_EQ(row(c.row).myImageView()->image()->name(), ListTableViewCell1::placeholderImageName);
        EXPECT_EQ(row(c.row).nameLabel()->text(), c.name);
    }
    // Row 0 must have had its answer before the requests are counted. Its own request accounts for
    // the total of 1, which leaves none for the other two rows.
    ASSERT_TRUE(runUntil([&] { return !platform::isLoadingImage(*row(0).myImageView()); }));
    EXPECT_EQ(server.requestCount(), 1u) << "only the row with an address asked for a head";
}

// A head image view reused for a person without a picture (none, blank, or one that cannot be
// had) shows the default head image, and the picture still on its way for the earlier person
// never lands over it.
TEST_F(PersonRow, aReusedHeadShowsTheDefaultForAPersonWithoutAPicture) {
    // The first three give no usable address. The last is well formed but has no route on the
    // server, so its load has to fail before the case is decided.
    const std::optional<std::string> withoutPicture[] = {std::nullopt, "", "  ", server.baseUrl() + "head/none.png"};
    for (const auto& url : withoutPicture) {
        SCOPED_TRACE(url.value_or("(none)"));
        auto head = add(std::make_shared<platform::ImageView>(Rect(10, 10, 40, 40)));
        showHeadImage(*head, server.baseUrl() + "head/7.png", "预览信息加载中");  // the earlier person
        showHeadImage(*head, url, "预览信息加载中");
        // A witness loads the earlier person's picture too: once it has it, so would the head have.
        auto witness = add(std::make_shared<platform::ImageView>(Rect(60, 10, 40, 40)));
        platform::setImageWithURL(*witness, server.baseUrl() + "head/7.png");
        // Waits for both views: the head may have a failing load of its own, and the witness tells
        // when the earlier person's picture has arrived.
        ASSERT_TRUE(runUntil([&] { return !platform::isLoadingImage(*head) && !platform::isLoadingImage(*witness); }));
        // Runs out what is still queued, so that a late write to the head would happen before its
        // image is read.
        loop().runUntilIdle();
        ASSERT_TRUE(witness->image());
        witness->removeFromSuperview();
        ASSERT_TRUE(head->image());
        EXPECT_EQ(head->image()->name(), "预览信息加载中");
        head->removeFromSuperview();
    }
}

TEST_F(PersonRow, theNibTwinFillsItsConnectedOutlets) {
    listTableViewCell cell;
    auto head = std::make_shared<platform::ImageView>(Rect(10, 10, 40, 40));
    auto name = std::make_shared<platform::Label>(Rect(60, 21, 100, 17));
    cell.setDataDic(Json{{"nickname", "未连上"}});  // no outlets yet: kept, nothing filled
    EXPECT_EQ(cell.dataDic()["nickname"], "未连上");
    // The outlets are plain members that the test connects by hand, as loading a nib would. They
    // have to be set before the next setDataDic, which is the call that fills them.
    cell.headerImageView = head;
    cell.nameLabel = name;
    cell.setDataDic(Json{{"nickname", "小红"}, {"headPhotoUrl", server.baseUrl() + "head/7.png"}});
    EXPECT_EQ(name->text(), "小红");
    // The test gave this image view no radius, so the 3 comes from the cell.
    EXPECT_EQ(head->cornerRadius(), 3);
    ASSERT_TRUE(runUntil([&] { return !platform::isLoadingImage(*head); }));
    EXPECT_EQ(platform::pixelAt(*head->image(), {5, 5}).rgba8(), Color::rgb(255, 0, 0).rgba8());
}
