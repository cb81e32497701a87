#pragma once
// A search display controller: a search bar, the screen whose contents it searches, and a table
// of its own for the results.
//
// The controller becomes the search bar's delegate. When the bar's field begins editing the
// search becomes active: the bar shows its cancel button. While the search is active and its
// text is not empty, the results table lies over the contents screen's view, from the bar's
// bottom edge (when the bar is in that view) to the view's bottom. Each change of the text is
// told to the delegate, which answers whether the results table is to be reloaded (by default
// yes); it is reloaded then. The cancel button ends the search: the keyboard goes, the text is
// cleared (telling nobody), the cancel button and the results table go away.
//
// The results table's data source and delegate are the owner's: it reads the search text from
// the bar and gives the rows that match. The controller holds its contents screen weakly (the
// screen usually owns it) and the table's data source and delegate weakly, as the table does.

#include <memory>
#include <string>

#include "platform/views/controls/SearchBar.h"
#include "platform/views/lists/TableView.h"

namespace platform {

class SearchDisplayController;
class ViewController;

class SearchDisplayDelegate {
public:
    virtual ~SearchDisplayDelegate() = default;
    virtual void willBeginSearch(SearchDisplayController& controller) { (void)controller; }
    virtual void didBeginSearch(SearchDisplayController& controller) { (void)controller; }
    virtual void willEndSearch(SearchDisplayController& controller) { (void)controller; }
    virtual void didEndSearch(SearchDisplayController& controller) { (void)controller; }
    // The search text changed (typed, or cleared by the field's clear button): whether the
    // results table is to be reloaded now.
    virtual bool shouldReloadTableForSearchString(SearchDisplayController& controller, const std::string& text) {
        (void)controller, (void)text;
        return true;
    }
};

class SearchDisplayController {
public:
    SearchDisplayController(std::shared_ptr<SearchBar> searchBar, const std::shared_ptr<ViewController>& contents);
    ~SearchDisplayController();
    SearchDisplayController(const SearchDisplayController&) = delete;
    SearchDisplayController& operator=(const SearchDisplayController&) = delete;

    SearchBar& searchBar() const { return *searchBar_; }
    // None once the contents screen has gone.
    std::shared_ptr<ViewController> searchContentsController() const { return contents_.lock(); }
    TableView& searchResultsTableView() const { return *results_; }

    std::shared_ptr<SearchDisplayDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchDisplayDelegate> delegate) { delegate_ = std::move(delegate); }
    // The results table's.
    void setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    void setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate);

    bool isActive() const { return active_; }
    // Active: the cancel button shows (and the results, for a text). Inactive: as the cancel
    // button does. Setting the state it has does nothing.
    void setActive(bool active, bool animated);

    // Whether the results table is over the contents now.
    bool showsResults() const { return results_->superview() != nullptr; }

private:
    class BarDelegate;

    // Puts the results table over the contents, or takes it away, by the state and the text.
    void updateResults();
    void textDidChange(const std::string& text);

    std::shared_ptr<SearchBar> searchBar_;
    std::weak_ptr<ViewController> contents_;
    std::shared_ptr<TableView> results_;
    std::shared_ptr<BarDelegate> barDelegate_;
    std::weak_ptr<SearchDisplayDelegate> delegate_;
    bool active_ = false;
};

}  // namespace platform
