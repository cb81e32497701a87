#pragma once
// The choice pop-up: as large as the screen, a black cover at 50 % over it, a title bar in the
// accent colour (title and a "取消" button) and a list of texts, 40 points a row, under the bar.
// It starts hidden and transparent; showView sizes the list to its rows (at most
// 0.6 of the screen height less the bar) and centres it, puts the bar above it and fades the
// pop-up in over 0.3 seconds. A tap on a row reports the text to the delegate and closes the
// pop-up; a delegate that does not answer leaves it open. A tap on the cover or "取消" closes it
// without a word. Closing fades it out over 0.3 seconds and then hides it.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {
class Button;
class Label;
class TableView;
}  // namespace platform

namespace muyou {

// The defaults do what "the delegate does not answer" means: the pop-up stays open.
class MVChooseDelegate {
public:
    virtual ~MVChooseDelegate() = default;
    // The chosen text. True: the delegate took it (the pop-up closes).
    virtual bool ChooseeItem(const std::string& item) {
        (void)item;
        return false;
    }
};

// A row of the pop-up: `centerLabel` at (0, 10, content width, 20), centred; no highlight.
class MVChooseTableViewCell : public platform::TableViewCell {
public:
    MVChooseTableViewCell(platform::TableViewCellStyle style, std::string reuseId);
    std::string className() const override { return "MVChooseTableViewCell"; }

    static std::string identifier() { return "chooseCell"; }
    static double height() { return 40; }

    platform::Label& centerLabel() const { return *centerLabel_; }
    void setCenterLabel(std::shared_ptr<platform::Label> label);
    void initViews();
    void layoutSubviews() override;

private:
    std::shared_ptr<platform::Label> centerLabel_;
};

class MVChooseView : public platform::View {
public:
    static constexpr double fadeDuration = 0.3;
    static constexpr double headerHeight = 50;

    // The pop-up at the screen's bounds, hidden, alpha 0.
    MVChooseView();
    ~MVChooseView() override;
    std::string className() const override { return "MVChooseView"; }

    // Builds the cover, the title bar and the list with these rows and title.
    void setSubViewsWithData(std::vector<std::string> data, std::string title);
    // New rows and title; the list reloads.
    void reloadData(std::vector<std::string> data, std::string title);
    // Builds the title bar (called by setSubViewsWithData).
    void setHeaderViewTitle(std::string title);
    void showView();
    void dismissView();

    // Held weakly: cleared when the delegate goes away.
    std::shared_ptr<MVChooseDelegate> chooseDelegate() const { return chooseDelegate_.lock(); }
    void setChooseDelegate(std::weak_ptr<MVChooseDelegate> delegate) { chooseDelegate_ = std::move(delegate); }

    const std::string& title() const { return title_; }
    const std::vector<std::string>& dataArray() const { return dataArray_; }
    // None before setSubViewsWithData.
    platform::View* layerView() const { return layerView_.get(); }
    platform::TableView* tableView() const { return tableView_.get(); }
    platform::View* headerView() const { return headerView_.get(); }
    platform::Label* titleLabel() const { return titleLabel_.get(); }
    platform::Button* cancelButton() const { return cancelButton_.get(); }

    // A tap on row `row`.
    void didSelectRow(int row);

private:
    class Wiring;

    std::string title_;
    std::vector<std::string> dataArray_;
    std::weak_ptr<MVChooseDelegate> chooseDelegate_;
    std::shared_ptr<Wiring> wiring_;
    platform::ViewRef layerView_, headerView_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Button> cancelButton_;
};

}  // namespace muyou
