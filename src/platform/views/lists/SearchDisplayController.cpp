#include "platform/views/lists/SearchDisplayController.h"

#include <algorithm>
#include <stdexcept>

#include "platform/views/screens/ViewController.h"

namespace platform {

// The search bar's delegate: its editing, told to the controller.
class SearchDisplayController::BarDelegate : public SearchBarDelegate {
public:
    explicit BarDelegate(SearchDisplayController& owner) : owner_(owner) {}

    void searchBarTextDidBeginEditing(SearchBar&) override { owner_.setActive(true, true); }
    void textDidChange(SearchBar&, const std::string& text) override { owner_.textDidChange(text); }
    void cancelButtonClicked(SearchBar&) override { owner_.setActive(false, true); }

private:
    SearchDisplayController& owner_;
};

SearchDisplayController::SearchDisplayController(std::shared_ptr<SearchBar> searchBar,
                                                 const std::shared_ptr<ViewController>& contents)
    : searchBar_(std::move(searchBar)),
      contents_(contents),
      results_(View::make<TableView>()),
      barDelegate_(std::make_shared<BarDelegate>(*this)) {
    if (!searchBar_ || !contents) throw std::invalid_argument("SearchDisplayController needs a search bar and a contents screen");
    searchBar_->setDelegate(barDelegate_);
}

SearchDisplayController::~SearchDisplayController() {
    results_->removeFromSuperview();
}

void SearchDisplayController::setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    results_->setDataSource(std::move(dataSource));
}

void SearchDisplayController::setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    results_->setDelegate(std::move(delegate));
}

void SearchDisplayController::setActive(bool active, bool animated) {
    if (active == active_) return;
    auto d = delegate();
    if (active) {
        if (d) d->willBeginSearch(*this);
        active_ = true;
        searchBar_->setShowsCancelButton(true, animated);
        updateResults();
        if (d) d->didBeginSearch(*this);
        return;
    }
    if (d) d->willEndSearch(*this);
    active_ = false;
    searchBar_->resignFirstResponder();
    searchBar_->setText("");
    searchBar_->setShowsCancelButton(false, animated);
    updateResults();
    if (d) d->didEndSearch(*this);
}

void SearchDisplayController::textDidChange(const std::string& text) {
    auto d = delegate();
    if (!d || d->shouldReloadTableForSearchString(*this, text)) results_->reloadData();
    updateResults();
}

void SearchDisplayController::updateResults() {
    auto contents = contents_.lock();
    const bool show = active_ && !searchBar_->text().empty() && contents;
    if (!show) {
        results_->removeFromSuperview();
        return;
    }
    const ViewRef& host = contents->view();
    Rect frame = host->bounds();
    if (searchBar_->isDescendantOf(host.get())) {
        const double top = std::clamp(searchBar_->convertRectTo(searchBar_->bounds(), host.get()).maxY(), frame.minY(), frame.maxY());
        frame = Rect(frame.minX(), top, frame.width(), frame.maxY() - top);
    }
    results_->setFrame(frame);
    results_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    if (results_->superview() != host.get()) host->addSubview(results_);
    else host->bringSubviewToFront(results_.get());
}

}  // namespace platform
