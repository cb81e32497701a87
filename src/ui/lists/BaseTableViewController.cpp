/*
 * Builds a table screen with its refresh header, load-more row, hints and optional search bar,
 * then answers the table's, scroll view's and text field's callbacks. Scroll positions go through
 * loadMoreStateAfterScroll() into the one LoadingView, and the result is copied to
 * loadingViewState, from which getLoadingViewCell() restores the row. Search text sets
 * isSearchModel, which picks the array that numberOfRows() counts. The views are made in
 * viewDidLoad(), so the hint setters and scroll callbacks need a loaded view.
 */
#include "ui/lists/BaseTableViewController.h"

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/RefreshView.h"
#include "ui/lists/LoadingView.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

// The limit itself does not count: 10 points past the end gives Normal, 10.5 gives Ready, and
// pulling back from 12 to 6 returns the row to Normal.
std::optional<int> loadMoreStateAfterScroll(int state, double pastEnd, bool dragging) {
    if (pastEnd < 0 || !dragging || state == LoadingView::Loading) return std::nullopt;
    return pastEnd > loadMoreThreshold ? LoadingView::Ready : LoadingView::Normal;
}

BaseTableViewController::BaseTableViewController() = default;

BaseTableViewController::~BaseTableViewController() {
    // Empty when hideRefreshHeader was set or the view did not load.
    if (refreshHeaderView) refreshHeaderView->removeFromScrollView();
}

void BaseTableViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // sharedFromThis() needs a controller already held by a shared_ptr. The callbacks below get
    // weak pointers because the controller owns these views; strong ones could form a cycle that
    // keeps both alive.
    const auto self = std::static_pointer_cast<BaseTableViewController>(sharedFromThis());
    View& root = *view();
    const Rect bounds = root.bounds();

    const double h = getBeforeHeaderHeight();
    tableView = View::make<platform::TableView>(
        Rect(bounds.minX(), bounds.minY() + h, bounds.width(), bounds.height() - h), tableViewStyle);
    tableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    tableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    tableView->setAutoresizingMask(platform::FlexibleHeight);
    tableView->setBackgroundColor(Color::clear());
    root.addSubview(tableView);

    // Has to follow the table's creation: initSearchBar() reads the table's width and installs the
    // header in it.
    if (needSearchBar) initSearchBar();

    if (!hideRefreshHeader) {
        refreshHeaderView = platform::RefreshHeader::attach(*tableView);
        refreshHeaderView->setRefreshingTarget(std::weak_ptr<BaseTableViewController>(self),
                                               &BaseTableViewController::refreshViewBeginRefreshing);
    }

    loadingView = View::make<LoadingView>(Rect(0, 0, bounds.width(), 44));
    loadingView->setText("上拉显示更多");
    loadingView->setTextReady("松开显示更多");
    loadingView->setTextLoading("载入中");

    emptyHintLabel = View::make<platform::Label>();
    emptyHintLabel->setNumberOfLines(0);
    emptyHintLabel->setAutoresizingMask(platform::FlexibleTopMargin | platform::FlexibleBottomMargin);
    emptyHintLabel->setBackgroundColor(Color::clear());
    emptyHintLabel->setFont(platform::Font::system(15));
    emptyHintLabel->setTextAlignment(platform::TextAlignment::Center);
    emptyHintLabel->setTextColor(Color::rgb(156, 156, 156));
    hintTitleLabel = View::make<platform::Label>();  // made here: setEmptyHintText clears it
    if (autoDisplayEmptyLabel) setEmptyHintText(defaultEmptyHint);
    // setEmptyHintText() unhides the label, so hiding it has to come afterwards; in the other
    // order the hint would show as soon as the screen opens.
    emptyHintLabel->setHidden(true);
    tableView->addSubview(emptyHintLabel);

    imgViewHint = View::make<platform::ImageView>(Rect(0, 0, 64, 64));
    imgViewHint->setHidden(true);
    tableView->addSubview(imgViewHint);

    hintTitleLabel->setNumberOfLines(0);
    hintTitleLabel->setBackgroundColor(Color::clear());
    hintTitleLabel->setFont(platform::Font::boldSystem(15));
    hintTitleLabel->setTextAlignment(platform::TextAlignment::Center);
    hintTitleLabel->setTextColor(Color::rgb(51, 51, 51));
    hintTitleLabel->setHidden(true);
    // As a child of the hint label, the title is placed in that label's coordinates and disappears
    // with it.
    emptyHintLabel->addSubview(hintTitleLabel);
}

void BaseTableViewController::initSearchBar() {
    const auto self = std::static_pointer_cast<BaseTableViewController>(sharedFromThis());
    const double tableWidth = tableView->bounds().width();
    // Half a point further left and one point wider than the table, so the border's left and right
    // sides fall outside the table's edges.
    auto container = View::make(Rect(-0.5, 0, tableWidth + 1, 70));
    container->setBackgroundColor(Color::whiteColor());
    container->setBorderWidth(0.5);
    container->setBorderColor(Color::rgb(245, 245, 245));

    auto icon = View::make<platform::ImageView>(platform::Image::named("grey_search_icon"));
    icon->setFrame(Rect(0, 0, 17.6, 17.6));
    icon->setCenter({25, 25});
    container->addSubview(icon);

    const double iconRight = icon->frame().maxX();
    // The icon's right edge is at 25 + 8.8 = 33.8, so the field starts at 43.8. In a 320-point
    // table the container is 321 wide and the field 272.2, ending at 316, 5 points before the
    // container's edge.
    searchTextField = View::make<platform::TextField>(
        Rect(iconRight + 10, 0, container->bounds().width() - iconRight - 15, 50));
    searchTextField->setPlaceholder("搜索");
    searchTextField->setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
    searchTextField->setBackgroundColor(Color::clear());
    searchTextField->addTarget(std::weak_ptr<BaseTableViewController>(self),
                               &BaseTableViewController::searchKeyWordChanged, platform::ControlEventEditingChanged);
    searchTextField->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
    container->addSubview(searchTextField);

    const double height = container->bounds().height(), width = container->bounds().width();
    auto strip = View::make(Rect(0, height - 20, width, 20));
    strip->setBackgroundColor(Color::rgb(245, 245, 245));
    container->addSubview(strip);

    tableView->setTableHeaderView(container);
}

void BaseTableViewController::searchKeyWordChanged(platform::TextField& field) { search(field.text()); }

void BaseTableViewController::search(const std::string& text) {
    // lastKeyword starts empty, so clearing a field that was not used yet stops here.
    if (text == lastKeyword) return;
    lastKeyword = text;
    isSearchModel = !text.empty();
}

bool BaseTableViewController::textFieldShouldClear(platform::TextField& field) {
    (void)field;
    // Ends the search before the field empties itself; should an editing event with the empty text
    // follow, search() drops it as a repeat.
    search("");
    return true;
}

void BaseTableViewController::setEmptyHintText(const std::string& text) {
    emptyHintLabel->setText(text);
    emptyHintLabel->setFrame(Rect(0, 0, view()->bounds().width(), 0));
    // Measured at the view's full width, so long text wraps, then the label shrinks to the fitted
    // size before it is centred.
    const platform::Size fitted = emptyHintLabel->sizeThatFits({view()->bounds().width(), 0});
    emptyHintLabel->setFrame(Rect(0, 0, fitted.width, fitted.height));
    const View* parent = emptyHintLabel->superview();
    // There is no superview while viewDidLoad() prepares the default hint, hence the fallback to
    // 0. In a table of 320 by 480 the centre becomes (160, 200).
    const double parentWidth = parent ? parent->bounds().width() : 0;
    const double parentHeight = parent ? parent->bounds().height() : 0;
    emptyHintLabel->setCenter({parentWidth / 2, parentHeight / 2 - 40});
    emptyHintLabel->setHidden(false);
    hintTitleLabel->setText("");
}

void BaseTableViewController::setEmptyHintText(const std::string& text, const std::string& withTitle) {
    // Comes first because it clears the title and gives the hint label the width used to centre
    // the title.
    setEmptyHintText(text);
    hintTitleLabel->setText(withTitle);
    hintTitleLabel->sizeToFit();
    hintTitleLabel->setCenter({emptyHintLabel->bounds().width() / 2, -20});
    hintTitleLabel->setHidden(false);
}

void BaseTableViewController::setHintImage(platform::ImageRef image, double forWidth, double forHeight) {
    imgViewHint->setImage(std::move(image));
    imgViewHint->setFrame(
        Rect((platform::Screen::main().points.width - forWidth) / 2, (180 - forHeight) / 2, forWidth, forHeight));
    imgViewHint->setHidden(false);
}

void BaseTableViewController::setEmptyHintTextAlignment(platform::TextAlignment alignment) {
    emptyHintLabel->setTextAlignment(alignment);
}

std::shared_ptr<platform::TableViewCell> BaseTableViewController::getLoadingViewCell() {
    auto cell = tableView->dequeueReusableCell(loadViewReuseIdentifier);
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, loadViewReuseIdentifier);
        cell->setBackgroundColor(Color::clear());
    }
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // One loadingView serves whichever cell is handed out; adding it here takes it out of the cell
    // that held it before.
    cell->contentView().addSubview(loadingView);
    // The state comes from loadingViewState, not from the view. A subclass that ends a load has to
    // reset both: with just the view reset, a cell requested before the next scroll would show
    // Loading again.
    loadingView->setState(loadingViewState);
    return cell;
}

void BaseTableViewController::refreshViewBeginRefreshing(platform::RefreshView& header) {
    (void)header;
    pullReload();
}

int BaseTableViewController::numberOfRows(platform::TableView& table, int section) {
    (void)table, (void)section;
    // Search results get no load-more row. Otherwise 20 entries with hasMore give 21 rows, and row
    // index 20 is the load-more row.
    if (isSearchModel) return int(searchResultArray.size());
    return int(dataArray.size()) + (hasMore ? 1 : 0);
}

void BaseTableViewController::scrollViewWillBeginDragging(platform::ScrollView& scrollView) {
    lastScrollOffset = scrollView.contentOffset().y;
    if (searchTextField && searchTextField->isFirstResponder()) searchTextField->resignFirstResponder();
}

void BaseTableViewController::scrollViewDidScroll(platform::ScrollView& scrollView) {
    if (hasMore) {
        // With a frame 600 high and content 1000 high, offset 420 is 20 points past the end (Ready
        // while dragging), 405 is 5 (Normal) and 300 is -100 (no change).
        const double pastEnd =
            scrollView.contentOffset().y + scrollView.frame().height() - scrollView.contentSize().height;
        if (const auto next = loadMoreStateAfterScroll(loadingView->state(), pastEnd, scrollView.isDragging())) {
            loadingView->setState(*next);
        }
        loadingViewState = loadingView->state();
    }
    lastScrollOffset = scrollView.contentOffset().y;
}

void BaseTableViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) {
    (void)scrollView, (void)willDecelerate;
    if (loadingView->state() != LoadingView::Ready || !hasMore) return;
    // Both copies of the state change before loadMore() runs, so a subclass that finishes at once
    // can reset them without being overwritten, and another release during the load stops at the
    // test above.
    loadingViewState = LoadingView::Loading;
    loadingView->setState(LoadingView::Loading);
    loadMore();
}

}  // namespace muyou
