#pragma once
// The pop-up menu of a person's page: a white box of rows with rounded corners (an icon and a
// title each) that grows out of its top-right corner under a dimmed backdrop, which draws a small
// white arrow pointing up at the navigation bar's menu button. A row tells the delegate its index
// and then closes the menu; a tap on the backdrop only closes it.
//
// Made closed with a frame in window coordinates (the user page's: (W − 134, 64, 124, 106)).
// The table of n rows lies 10 points below the menu's top, 48 × n high, scaled to nothing around
// its top-right corner while closed. menuShow() puts the backdrop and the menu on the key window
// and opens in 0.3 seconds; menuDismiss() closes in 0.15 seconds and takes both away at the end.
// isShow() follows the last request.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class HomeMenuDelegate {
public:
    virtual ~HomeMenuDelegate() = default;
    // A row was tapped (0 for the first).
    virtual void transportMenuNameIndex(int index) { (void)index; }
};

// One row: the icon and the title, centred in the 48-point row.
class HomeMenuViewCell : public platform::TableViewCell {
public:
    explicit HomeMenuViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                              std::string reuseIdentifier = {});
    std::string className() const override { return "HomeMenuViewCell"; }

    void setString(const std::string& text);
    void setImage(platform::ImageRef image);

    std::shared_ptr<platform::ImageView> myImageView;
    std::shared_ptr<platform::Label> label;
    std::string string;
    platform::ImageRef image;
};

// The dimmed backdrop; a tap on it closes the menu. Draws the arrow.
class HomeMenuBackView : public platform::View {
public:
    explicit HomeMenuBackView(const platform::Rect& frame);
    std::string className() const override { return "HomeMenuBackView"; }
    void draw(cairo_t* cr, const platform::Rect& rect) override;
};

class HomeMenueView : public platform::View,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate {
public:
    static constexpr double kOpen = 0.3, kClose = 0.15, kRowHeight = 48;

    static std::shared_ptr<HomeMenueView> create(const platform::Rect& frame, std::vector<std::string> titles,
                                                 std::vector<std::string> imageNames);
    explicit HomeMenueView(const platform::Rect& frame);
    std::string className() const override { return "HomeMenueView"; }

    void menuShow();
    void menuDismiss();
    bool isShow() const { return isShow_; }
    void setDelegate(std::weak_ptr<HomeMenuDelegate> delegate) { delegate_ = std::move(delegate); }

    platform::TableView& tableView() const { return *tableView_; }
    // The backdrop, made at the first call.
    HomeMenuBackView& menuView();
    const platform::Rect& beforeFrame() const { return beforeFrame_; }

    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

private:
    void build();

    platform::Rect beforeFrame_;
    std::vector<std::string> daraSource_, imageArray_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<HomeMenuBackView> menuView_;
    std::weak_ptr<HomeMenuDelegate> delegate_;
    bool isShow_ = false;
};

}  // namespace muyou
