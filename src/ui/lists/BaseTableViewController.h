#pragma once
// The base screen of lists: a full-screen table (below a height kept free by
// getBeforeHeaderHeight()), a pull-to-refresh header, a load-more row after the data rows while
// `hasMore`, an empty-list hint and, on request, a search header.
//
// Subclasses set the options before the view loads, supply the cells (cellForRow, with
// getLoadingViewCell() for the row after the data while `hasMore`), fill `dataArray` and
// override the hooks pullReload() and loadMore(). Paging is theirs: the base never writes
// `reloading`, `hasMore` or `loadedPage`, never ends the header's refreshing and never takes the
// load-more row out of its loading state.
//
// The load-more row (see LoadingView) follows a drag past the list's end while `hasMore`: more
// than 10 points past it makes it Ready, 0 to 10 points Normal; letting go while Ready makes it
// Loading and calls loadMore() once. While Loading, dragging changes nothing; neither does a
// drag that does not reach the end, nor scrolling without a finger (loadMoreStateAfterScroll).
//
// The hint is hidden until setEmptyHintText() (or its variant with a title) shows it, 40 points
// above the middle of the table; nothing in the base hides it again.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class ImageView;
class Label;
class RefreshHeader;
class RefreshView;
}  // namespace platform

namespace muyou {

class LoadingView;

// How far past its end a list must be dragged for the load-more row to be Ready.
inline constexpr double loadMoreThreshold = 10;

// The state the load-more row is set to by a scroll that leaves the list `pastEnd` points pulled
// past its end (negative: the end is not reached): none (left as it is) unless dragging, past
// the end and not loading.
std::optional<int> loadMoreStateAfterScroll(int state, double pastEnd, bool dragging);

class BaseTableViewController : public BaseViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate,
                                public platform::TextFieldDelegate {
public:
    static constexpr const char* loadViewReuseIdentifier = "loadViewReuseIdentifier";
    static constexpr const char* defaultEmptyHint = "暂无数据";

    BaseTableViewController();
    ~BaseTableViewController() override;
    std::string className() const override { return "BaseTableViewController"; }

    // Options, read when the view loads.
    bool needSearchBar = false;          // build the search header
    bool hideRefreshHeader = false;      // build no pull-to-refresh header
    bool autoDisplayEmptyLabel = true;   // prepare the hint "暂无数据"
    platform::TableViewStyle tableViewStyle = platform::TableViewStyle::Plain;

    // Height kept free above the table for a header of the subclass's own.
    virtual int getBeforeHeaderHeight() { return 0; }
    void initSearchBar();
    void searchKeyWordChanged(platform::TextField& field);
    // A new text starts (non-empty) or ends (empty) the search; the same text again does
    // nothing. It neither fills searchResultArray nor reloads the table.
    void search(const std::string& text);

    // Shows the hint with this text, 40 points above the table's middle; clears the title.
    void setEmptyHintText(const std::string& text);
    // The same, with a bold title whose centre is 20 points above the hint's top edge.
    void setEmptyHintText(const std::string& text, const std::string& withTitle);
    // Shows the hint picture at ((screen width - width) / 2, (180 - height) / 2) in the table.
    void setHintImage(platform::ImageRef image, double forWidth, double forHeight);
    void setEmptyHintTextAlignment(platform::TextAlignment alignment);

    // The cell of the load-more row, holding `loadingView` in the state last seen.
    std::shared_ptr<platform::TableViewCell> getLoadingViewCell();

    // Pull-to-refresh header callback: pullReload().
    void refreshViewBeginRefreshing(platform::RefreshView& header);
    // Hooks, empty here.
    virtual void pullReload() {}
    virtual void loadMore() {}

    // --- Table ---
    int numberOfRows(platform::TableView& tableView, int section) override;
    // --- Scrolling: the load-more gesture ---
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    // --- Search field ---
    bool textFieldShouldClear(platform::TextField& field) override;

protected:
    void viewDidLoad() override;

    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::Label> hintTitleLabel;
    std::shared_ptr<platform::Label> emptyHintLabel;
    std::shared_ptr<platform::ImageView> imgViewHint;
    std::shared_ptr<LoadingView> loadingView;
    int loadingViewState = 0;
    std::shared_ptr<platform::RefreshHeader> refreshHeaderView;
    std::vector<platform::Json> dataArray;
    double lastScrollOffset = 0;
    bool reloading = false;
    bool hasMore = false;
    long long loadedPage = 0;
    std::vector<platform::Json> searchResultArray;
    std::shared_ptr<platform::TextField> searchTextField;
    std::string lastKeyword;
    bool isSearchModel = false;
};

}  // namespace muyou
