// The share page's views, shown as a page of the "我的" tab would hold them: the head block with
// a head image, a name and a number over a list of share cells, and the centre's spare cell as a
// plain row. Their frames are checked by number and the page against its reference picture.

#include <gtest/gtest.h>

#include "PersonalCenterFixture.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"
#include "profile/PersonalShareViews.h"
#include "ui/base/BaseViewController.h"

namespace muyou::test {
namespace {

using platform::Rect;

struct ShareRow {
    const char* type;
    const char* value;
};
// One entry per row of section 0, indexed directly by at.row, so its length must match the 3
// returned by numberOfRows.
const ShareRow kShareRows[] = {{"微信", "已绑定"}, {"QQ", "未绑定"}, {"微博", "未绑定"}};

// A page of the share head over three share rows and the centre's spare cell.
class SharePage : public BaseViewController, public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    // Both pointers stay null until viewDidLoad has run, so tests read them only after openPage
    // has pushed and settled the page.
    std::shared_ptr<platform::TableView> table;
    std::shared_ptr<PersonalShareHeadView> head;

    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override { return section == 0 ? 3 : 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, platform::IndexPath at) override {
        if (at.section == 1) {
            // Section 1 has no data of its own; the spare cell is used through the plain cell
            // interface, so no cast is needed.
            auto spare = tableView.dequeueReusableCell(personalCenterLastTableViewCell::reuseIdentifier, at);
            spare->textLabel().setText("更多");
            return spare;
        }
        // The static cast is unchecked and holds only because viewDidLoad registers
        // PersonalShareCell under this same identifier.
        auto cell = std::static_pointer_cast<PersonalShareCell>(tableView.dequeueReusableCell(PersonalShareCell::reuseIdentifier, at));
        cell->typeNameLabel->setText(kShareRows[at.row].type);
        cell->label->setText(kShareRows[at.row].value);
        return cell;
    }
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 60; }

protected:
    void viewDidLoad() override {
        BaseViewController::viewDidLoad();
        setTitleLabelString("分享我的信息");
        const auto screen = platform::Screen::main().bounds().size;
        // shared_from_this requires the page to be owned by a shared_ptr already, which openPage
        // ensures with make_shared. The cast back to SharePage is what lets it convert to the two
        // table interfaces.
        auto self = std::static_pointer_cast<SharePage>(shared_from_this());
        table = platform::View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
        // The page owns the table, so the table gets weak pointers back; strong ones would form a
        // cycle and keep both alive.
        table->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
        table->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
        table->registerClass<PersonalShareCell>(PersonalShareCell::reuseIdentifier);
        table->registerClass<personalCenterLastTableViewCell>(personalCenterLastTableViewCell::reuseIdentifier);
        // The 258 height is also the figure the head block test divides up, so the two must change
        // together.
        head = platform::View::make<PersonalShareHeadView>(Rect(0, 0, screen.width, 258));
        head->headImageView->setImage(platform::Image::solid(platform::Color::rgb(250, 220, 120), {160, 160}));
        head->nameLabel->setText("小柚");
        head->numberLabel->setText("沐柚号:100086");
        table->setTableHeaderView(head);
        view()->addSubview(table);
    }
};

// Frames computed from measured line heights: equal to a rounding.
void expectFrame(const platform::View& view, const Rect& expected) {
    // Adds the view's class name to any failure below, since several views go through this one
    // helper.
    SCOPED_TRACE(view.className());
    EXPECT_NEAR(view.frame().x(), expected.x(), 1e-9);
    EXPECT_NEAR(view.frame().y(), expected.y(), 1e-9);
    EXPECT_NEAR(view.frame().width(), expected.width(), 1e-9);
    EXPECT_NEAR(view.frame().height(), expected.height(), 1e-9);
}

class PersonalShareViews : public PersonalCenterFixture {
protected:
    // Opens the centre first, then pushes the page on its tab and waits for the interface to
    // settle, so frames are final when the caller reads them. The reference stays valid as long as
    // page_ holds the page.
    SharePage& openPage() {
        openCentre();
        page_ = std::make_shared<SharePage>();
        pushOnPersonalTab(page_, false);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(ui.settle());
        return *page_;
    }
    std::shared_ptr<SharePage> page_;
};

TEST_F(PersonalShareViews, theHeadBlockSizesItsImageFromTheLineHeightsAndStacksTheTexts) {
    auto& page = openPage();
    auto& head = *page.head;
    const double name = platform::textSize("", platform::Font::system(10)).height;
    const double number = platform::textSize("", platform::Font::system(8)).height;
    EXPECT_NEAR(name, 14, 0.01);
    EXPECT_NEAR(number, 11.2, 0.01);
    // The image takes a third of what the two text lines leave: (258 - 14 - 11.2) / 3 = 77.6. The
    // measured heights are used here, not the rounded figures, because expectFrame allows only
    // 1e-9.
    const double side = (258 - name - number) / 3;
    EXPECT_EQ(head.backgroundColor(), platform::Color::rgb(126, 206, 244));
    // Centred across the 375 width: 187.5 - 38.8 puts the left edge at 148.7.
    expectFrame(*head.headImageView, Rect(375.0 / 2 - side / 2, 26, side, side));
    // A radius of half the side turns the square image view into a circle.
    EXPECT_DOUBLE_EQ(head.headImageView->cornerRadius(), side / 2);
    // Each text starts 6 below the view above it: the name at 26 + 77.6 + 6 = 109.6, the number at
    // 109.6 + 14 + 6 = 129.6.
    expectFrame(*head.nameLabel, Rect(0, 26 + side + 6, 375, name));
    expectFrame(*head.numberLabel, Rect(0, 26 + side + 6 + name + 6, 375, number));
    EXPECT_EQ(head.nameLabel->backgroundColor(), head.backgroundColor());
    EXPECT_EQ(head.numberLabel->backgroundColor(), head.backgroundColor());
    EXPECT_EQ(head.sexImageView, nullptr);
}

TEST_F(PersonalShareViews, aShareCellLaysItsMarkAndTextsOutForTheScreenWidth) {
    for (const auto width : {320.0, 375.0, 414.0}) {
        SCOPED_TRACE(width);
        platform::Screen device;
        device.points = {width, 667};
        // The screen must be replaced before the cell is built, as the cell is given no frame and
        // its layout is checked right after construction.
        platform::Screen::setMain(device);
        PersonalShareCell cell(platform::TableViewCellStyle::Default, PersonalShareCell::reuseIdentifier);
        EXPECT_EQ(cell.accessoryType(), platform::TableViewCellAccessory::DisclosureIndicator);
        // With the page's row height of 60, a top of 20 and a height of 20 leave equal space above
        // and below.
        EXPECT_EQ(cell.square->frame(), Rect(10, 20, 20, 20));
        EXPECT_EQ(cell.typeNameLabel->frame(), Rect(40, 20, 60, 20));
        // Only this label moves with the screen: its left edge is 210, 265 and 304 for the three
        // widths, so its right edge stays 30 short of the screen's.
        EXPECT_EQ(cell.label->frame(), Rect(width - 110, 20, 80, 20));
        EXPECT_EQ(cell.label->textAlignment(), platform::TextAlignment::Right);
    }
    // The main screen is global state, so it is put back or later tests would run at the last
    // width, 414.
    platform::Screen::resetMain();
}

TEST_F(PersonalShareViews, thePageWithTheHeadBlockShareRowsAndTheSpareCell) {
    auto& page = openPage();
    // This asks the table for the cell it is showing, not the data source for a new one. The
    // pointer can be null, hence the fatal check before it is used.
    auto* spare = page.table->cellForRow({1, 0});
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->className(), "personalCenterLastTableViewCell");
    EXPECT_EQ(spare->accessoryType(), platform::TableViewCellAccessory::None);
    EXPECT_TRUE(ui.matchesReference("personal-share-page"));
}

}  // namespace
}  // namespace muyou::test
