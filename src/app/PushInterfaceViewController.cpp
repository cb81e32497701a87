/*
 * Turns stored notice strings into dated rows and shows them as speech bubbles in a table.
 * readPushNotices() splits each string with pushInterfaceModelFromEntry(), and setModel() moves
 * the rows into dataArray, which answers the table's questions about row count, cells and heights.
 * viewDidLoad() fills that array before it builds the table, so the rows are there when the table
 * first asks. Row height and bubble height both come from contentHeight(), each with its own upper
 * limit.
 */
#include "app/PushInterfaceViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/DateFormatter.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/text/TextPositions.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using namespace platform;

namespace {

// Registration and dequeuing must use the same name: cellForRow() casts the cell it gets to
// PushInterfaceTableViewCell without a check.
constexpr const char* kNoticeCellIdentifier = "cell";
constexpr std::size_t kDateLength = 10;             // "yyyy-MM-dd"
// Used both to measure the text and as the label's width, so the lines break in the same places
// when drawn.
constexpr double kContentWidth = 268;
constexpr double kBubbleTextMaxHeight = 500;
constexpr double kRowTextMaxHeight = 1000;
// The text starts 80 below the top of the row, so 110 leaves 30 under it. The icon ends at 118 and
// fits as soon as the text is 8 high.
constexpr double kRowExtraHeight = 110;
const Color kListBackground = Color::rgb(245, 245, 245);

// The font here must stay the one cellSetModel() gives the label; otherwise the text is cut off or
// leaves a gap in its bubble.
double contentHeight(const std::string& content, double maxHeight) {
    return StringExtension::sizeWithText(content, Font::system(14), {kContentWidth, maxHeight}).height;
}

}  // namespace

// "Hi2016-01-01" has 12 units and splits into "Hi" and "2016-01-01". A bare "2016-01-01" has only
// ten, so it stays whole as content and gets the fallback date.
PushInterfaceModel pushInterfaceModelFromEntry(const std::string& entry) {
    const PushInterfaceModel undated{entry, kUndatedNoticeDate};
    // The byte length is checked too because the subtraction below is unsigned and would wrap
    // round on a shorter string.
    if (utf16Length(entry) <= kDateLength || entry.size() < kDateLength) return undated;
    // A date is plain ASCII, so its ten units are the last ten bytes; anything else is no date.
    const std::string datePart = entry.substr(entry.size() - kDateLength);
    const bool ascii = std::all_of(datePart.begin(), datePart.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The ASCII test comes first, so the formatter never receives a tail that begins in the middle
    // of a multi-byte character.
    if (!ascii || !DateFormatter::shared("yyyy-MM-dd").date(datePart)) return undated;
    return {entry.substr(0, entry.size() - kDateLength), datePart};
}

std::vector<PushInterfaceModel> readPushNotices() {
    std::vector<PushInterfaceModel> rows;
    const auto entries = UserDefaults::standard().arrayForKey(kPushNoticesKey);
    if (!entries) return rows;
    for (const PlistValue& entry : *entries) {
        // Entries that are not strings are skipped, so a row's number can differ from its index in
        // the stored list.
        if (const auto* text = entry.get<std::string>()) rows.push_back(pushInterfaceModelFromEntry(*text));
    }
    return rows;
}

// --- The cell ---

PushInterfaceTableViewCell::PushInterfaceTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    const double W = Screen::main().points.width;
    View& content = contentView();

    timeLabel = View::make<Label>(Rect((W - 70) / 2, 20, 100, 25));
    timeLabel->setBackgroundColor(Color::rgb(200, 200, 200));
    timeLabel->setTextColor(Color::whiteColor());
    timeLabel->setFont(Font::system(12));
    timeLabel->setTextAlignment(TextAlignment::Center);
    timeLabel->setCornerRadius(2);
    timeLabel->setClipsToBounds(true);
    content.addSubview(timeLabel);

    myImageView = View::make<ImageView>(Rect(10, 58, 60, 60));
    myImageView->setImage(Image::named("icon"));
    myImageView->setCornerRadius(5);
    content.addSubview(myImageView);

    // Added before contettLabel so that the text is drawn on top of the bubble. Neither gets its
    // frame here; cellSetModel() sets both for each text.
    backgrundImg = View::make<ImageView>(Image::named("duihuakuang"));
    content.addSubview(backgrundImg);

    contettLabel = View::make<Label>();
    contettLabel->setNumberOfLines(0);
    content.addSubview(contettLabel);
}

// Cells are reused for other rows, so date and text are both overwritten on each call and nothing
// of the previous row remains.
void PushInterfaceTableViewCell::setModel(const PushInterfaceModel& model) {
    model_ = model;
    timeLabel->setText(model.timeString);
    cellSetModel(model.contentString);
}

void PushInterfaceTableViewCell::cellSetModel(const std::string& content) {
    const double h = contentHeight(content, kBubbleTextMaxHeight);
    // For a text 34 high the bubble runs from 70 to 119 and the text from 80 to 114, which leaves
    // 10 above it and 5 below. The label starts 12 in from the bubble's left edge.
    backgrundImg->setFrame(Rect(78, 70, 280, h + 15));
    contettLabel->setFrame(Rect(90, 80, kContentWidth, h));
    contettLabel->setText(content);
    contettLabel->setFont(Font::system(14));
    contettLabel->setBackgroundColor(Color::clear());
    contettLabel->setCornerRadius(4);
    contettLabel->setClipsToBounds(true);
}

// Static because the table asks for heights without handing over a cell. A text 34 high gives a
// row of 144.
double PushInterfaceTableViewCell::heightForCell(const std::string& content) {
    return contentHeight(content, kRowTextMaxHeight) + kRowExtraHeight;
}

// --- The screen ---

PushInterfaceViewController::PushInterfaceViewController() = default;
PushInterfaceViewController::~PushInterfaceViewController() = default;

void PushInterfaceViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("小柚推送");
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    setModel();
    boundaryTableView();
    if (isPop) creatCancelBarButtonAction();
}

void PushInterfaceViewController::setModel() {
    // Rows are appended to dataArray, so this counts on one call per screen. The returned list is
    // a temporary that lives until the loop ends, which is why each row can be moved out of it.
    for (PushInterfaceModel& row : readPushNotices()) dataArray.push_back(std::move(row));
}

void PushInterfaceViewController::boundaryTableView() {
    if (auto* navigation = navigationController()) {
        NavigationBar& bar = navigation->navigationBar();
        bar.setBarTintColor(Color::rgb(0, 0, 0));
        bar.setTintColor(Color::whiteColor());
        // The attributes are read, changed and written back so that only the colour differs and
        // the title's other settings survive.
        TextAttributes title = bar.titleTextAttributes();
        title.color = Color::whiteColor();
        bar.setTitleTextAttributes(title);
    }
    const Size screen = Screen::main().points;
    tableView = View::make<TableView>(Rect(0, 0, screen.width, screen.height - 64), TableViewStyle::Plain);
    tableView->setSeparatorStyle(TableViewSeparatorStyle::None);
    tableView->setBackgroundColor(kListBackground);
    tableView->registerClass<PushInterfaceTableViewCell>(kNoticeCellIdentifier);
    // The table gets weak pointers because this controller owns it; owning pointers back would
    // form a cycle and neither would be freed.
    const auto self = std::static_pointer_cast<PushInterfaceViewController>(sharedFromThis());
    tableView->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    view()->addSubview(tableView);
}

void PushInterfaceViewController::creatCancelBarButtonAction() {
    auto button = View::make<Button>(Rect(0, 0, 45, 20));
    button->setBackgroundImage(Image::named("fanhui"));
    button->setAccessibilityLabel("fanhui");
    button->addTarget(weak_from_this(), &PushInterfaceViewController::doCancelBarButtonAction,
                      ControlEventTouchUpInside);
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(button));
}

void PushInterfaceViewController::doCancelBarButtonAction() { dismissViewController(true); }

int PushInterfaceViewController::numberOfRows(TableView&, int) { return static_cast<int>(dataArray.size()); }

std::shared_ptr<TableViewCell> PushInterfaceViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto cell = std::static_pointer_cast<PushInterfaceTableViewCell>(table.dequeueReusableCell(kNoticeCellIdentifier, indexPath));
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(kListBackground);
    // at() throws for a row outside the array. The row count comes from the same array, so the two
    // agree as long as dataArray does not change without the table being reloaded.
    cell->setModel(dataArray.at(static_cast<std::size_t>(indexPath.row)));
    return cell;
}

double PushInterfaceViewController::heightForRow(TableView&, IndexPath indexPath) {
    return PushInterfaceTableViewCell::heightForCell(dataArray.at(static_cast<std::size_t>(indexPath.row)).contentString);
}

}  // namespace muyou
