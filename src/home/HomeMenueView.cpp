/*
 * Builds a table menu in its closed state, then opens and closes it by animating the table's scale
 * and the backdrop's alpha. Instances must come from create(), because build() needs
 * shared_from_this(), which does not work inside a constructor. menuShow() places the backdrop and
 * the menu on the key window; menuDismiss(), reached from a row or a backdrop tap, plays the
 * reverse and then removes both.
 */
#include "home/HomeMenueView.h"

#include <cairo.h>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

constexpr const char* kMenuCell = "cell";
// Close to nothing but not 0, because a scale of 0 has no inverse. A table 96 points high shrinks
// to 0.0096.
constexpr double kClosedScale = 0.0001;

platform::Size menuScreen() { return platform::Screen::main().points; }

}  // namespace

// --- One row

HomeMenuViewCell::HomeMenuViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // One line's height sizes both the square icon and the title, and 24 is the middle of the
    // 48-point row. With h = 20 both span 14 to 34, and the title starts at x = 40.
    const double h = platform::textSize("", platform::Font::system(16)).height;
    myImageView = View::make<platform::ImageView>(Rect(10, 24 - h / 2, h, h));
    contentView().addSubview(myImageView);
    label = View::make<platform::Label>(Rect(myImageView->frame().maxX() + 10, 24 - h / 2, 60, h));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(platform::Font::system(16));
    label->setTextColor(Color::black());
    contentView().addSubview(label);
}

void HomeMenuViewCell::setString(const std::string& text) {
    string = text;
    label->setText(text);
}

void HomeMenuViewCell::setImage(platform::ImageRef newImage) {
    // The parameter is empty after the move, so the view must be given the member.
    image = std::move(newImage);
    myImageView->setImage(image);
}

// --- The backdrop

HomeMenuBackView::HomeMenuBackView(const Rect& frame) : View(frame) {}

void HomeMenuBackView::draw(cairo_t* cr, const Rect& rect) {
    View::draw(cr, rect);
    const double W = menuScreen().width;
    cairo_save(cr);
    cairo_new_path(cr);
    // On a screen 375 wide the tip is at (340, 64) and the base runs from 330 to 350 at y = 74,
    // level with the table's top when the menu's frame starts at y = 64.
    cairo_move_to(cr, W - 25, 74);
    cairo_line_to(cr, W - 35, 64);
    cairo_line_to(cr, W - 45, 74);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    // Keeps the path, so that the stroke can outline the same triangle.
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// --- The menu

std::shared_ptr<HomeMenueView> HomeMenueView::create(const Rect& frame, std::vector<std::string> titles,
                                                     std::vector<std::string> imageNames) {
    auto menu = std::make_shared<HomeMenueView>(frame);
    menu->daraSource_ = std::move(titles);
    menu->imageArray_ = std::move(imageNames);
    menu->build();
    return menu;
}

HomeMenueView::HomeMenueView(const Rect& frame) : View(frame), beforeFrame_(frame) {
    setBackgroundColor(Color::clear());
}

void HomeMenueView::build() {
    const double w = beforeFrame_.width();
    const double n = static_cast<double>(daraSource_.size());
    // The frame is offset on purpose, since moving the anchor below shifts the table by half its
    // size. With w = 124 and n = 2 it starts as (62, -38, 124, 96), centred on (124, 10). The
    // anchor (1, 0) then puts the top-right corner on that point, so the open table covers (0, 10,
    // 124, 96).
    tableView_ = View::make<platform::TableView>(Rect(w / 2, 10 - 24 * n, w, kRowHeight * n));
    tableView_->setBackgroundColor(Color::whiteColor());
    const auto self = std::static_pointer_cast<HomeMenueView>(shared_from_this());
    // Weak references, because the menu owns the table and strong ones would form a cycle.
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setClipsToBounds(true);
    tableView_->setCornerRadius(5);
    // Scales around its top-right corner, which stays where it is.
    tableView_->setAnchorPoint(platform::Point{1, 0});
    tableView_->setTransform(platform::AffineTransform::scale(kClosedScale, kClosedScale));
    // cellForRow casts to this class without a check, so the registration under kMenuCell must
    // match it.
    tableView_->registerClass<HomeMenuViewCell>(kMenuCell);
    tableView_->setBounces(false);
    addSubview(tableView_);
}

HomeMenuBackView& HomeMenueView::menuView() {
    // The screen size is read once, at the first call, and the same backdrop serves later
    // openings.
    if (!menuView_) {
        const auto screen = menuScreen();
        menuView_ = View::make<HomeMenuBackView>(Rect(0, 0, screen.width, screen.height));
        menuView_->setBackgroundColor(Color::black());
        menuView_->setAlpha(0);
        // The menu owns the backdrop, which holds this recognizer; a strong capture would keep the
        // menu alive for good.
        const std::weak_ptr<HomeMenueView> weakSelf = std::static_pointer_cast<HomeMenueView>(shared_from_this());
        menuView_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
            if (auto self = weakSelf.lock()) self->menuDismiss();
        }));
    }
    return *menuView_;
}

void HomeMenueView::menuShow() {
    platform::Window* window = platform::Application::shared().keyWindow();
    // Without a key window nothing changes, and isShow() keeps its value.
    if (!window) return;
    setFrame(beforeFrame_);
    HomeMenuBackView& backdrop = menuView();
    // Added before the menu, so the rows lie above the backdrop and receive their own taps.
    window->addSubview(menuView_);
    window->addSubview(std::static_pointer_cast<View>(shared_from_this()));
    isShow_ = true;
    platform::TableView& table = *tableView_;
    View::animate(kOpen, [&backdrop, &table] {
        backdrop.setAlpha(0.5);
        table.setTransform(platform::AffineTransform::identity());
    });
}

void HomeMenueView::menuDismiss() {
    // No backdrop means the menu was never opened, so there is nothing to close.
    if (!menuView_) return;
    isShow_ = false;
    // Strong copies keep both views alive until the animation ends, even if the menu is released
    // meanwhile; the menu itself is held weakly.
    const auto backdrop = menuView_;
    const auto table = tableView_;
    const std::weak_ptr<View> weakSelf = std::static_pointer_cast<View>(shared_from_this());
    View::animate(
        kClose,
        [backdrop, table] {
            backdrop->setAlpha(0);
            table->setTransform(platform::AffineTransform::scale(kClosedScale, kClosedScale));
        },
        [backdrop, weakSelf](bool) {
            backdrop->removeFromSuperview();
            if (auto self = weakSelf.lock()) self->removeFromSuperview();
        });
}

int HomeMenueView::numberOfRows(platform::TableView&, int) { return static_cast<int>(daraSource_.size()); }

std::shared_ptr<platform::TableViewCell> HomeMenueView::cellForRow(platform::TableView& tableView,
                                                                   platform::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<HomeMenuViewCell>(tableView.dequeueReusableCell(kMenuCell, indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell->setBackgroundColor(Color::clear());
    cell->setString(daraSource_.at(row));
    // There may be fewer icons than titles: a row past the last icon gets none. The title is read
    // with at(), which throws on a bad index.
    cell->setImage(row < imageArray_.size() ? platform::Image::named(imageArray_[row]) : nullptr);
    return cell;
}

void HomeMenueView::didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) {
    // The delegate hears of the choice before closing begins; if it is gone, the menu still
    // closes.
    if (auto delegate = delegate_.lock()) delegate->transportMenuNameIndex(indexPath.row);
    tableView.deselectRow(indexPath, true);
    menuDismiss();
}

}  // namespace muyou
