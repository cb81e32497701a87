/*
 * Shows a grouped settings list whose titles, row constants and tap handling must agree on the
 * same section and row numbers. Loading fills dataSource and measures the cache before the table
 * is made, because cellForRow reads both. A tap either pushes a screen or shows an alert; the
 * answer arrives later in clickedButtonAtIndex, which picks clearCache or signOut by which alert
 * it came from. A single memoryLabel serves the cache row, so clearCache can change the size shown
 * without reloading the table.
 */
#include "settings/SettingViewController1.h"

#include <algorithm>

#include "account/NewChangePasswordViewController1.h"
#include "account/SignOut.h"
#include "platform/core/Log.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/TabBarController.h"
#include "platform/views/text/TextLayout.h"
#include "settings/AboutViewController.h"
#include "settings/CacheFolder.h"
#include "settings/SuggestViewController.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::IndexPath;
using platform::Rect;

namespace {

constexpr double kAccountRowHeight = 48;
// The 0.5-point line starting at 47.5 ends exactly at the row height of 48, so this value has to
// change together with kAccountRowHeight.
constexpr double kLineY = 47.5;
// These {section, row} pairs index the titles set in viewDidLoad: kCacheRow {1, 2} is the third
// title of the second group. If the titles are reordered without them, a tap runs another row's
// action.
const IndexPath kPasswordRow{0, 0};
const IndexPath kFeedbackRow{1, 0};
const IndexPath kAboutRow{1, 1};
const IndexPath kCacheRow{1, 2};
const IndexPath kSignOutRow{2, 0};

double settingsScreenWidth() { return platform::Screen::main().bounds().width(); }

// The fallback is the same grey, since hex d2 is 13 * 16 + 2 = 210.
Color settingsHairline() { return colorWithHexString("#d2d2d2").value_or(Color::rgb(210, 210, 210)); }

}  // namespace

// Lays the parts out from the screen width and the fixed row height, not from the cell's own
// frame. A font line height of 20 would put the title at y (48 - 20) / 2 = 14.
SettingViewCell1::SettingViewCell1(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = settingsScreenWidth();
    const auto font = platform::Font::system(16);
    const double height = font.lineHeight();
    typeLabel = platform::View::make<platform::Label>(Rect(10, (kAccountRowHeight - height) / 2, width / 2, height));
    typeLabel->setFont(font);
    contentView().addSubview(typeLabel);

    line = platform::View::make(Rect(10, kLineY, width - 20, 0.5));
    line->setBackgroundColor(settingsHairline());
    contentView().addSubview(line);
}

SettingViewController1::~SettingViewController1() = default;

void SettingViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("账号设置");
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false);
        navigation->navigationBar().setTranslucent(false);
        navigation->navigationBar().setTintColor(Color::whiteColor());
    }
    dataSource = {{"修改密码"}, {"意见反馈", "关于我们", "清理缓存"}, {"退出账号"}};
    // Measured before the table exists, because the size label copies cashCount when it is made
    // and afterwards changes only through clearCache.
    cashCount = countTotal();
    creatMainTableView();
}

void SettingViewController1::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(true);
}

void SettingViewController1::creatMainTableView() {
    // shared_from_this needs a shared_ptr to own this screen already, so this work can't move into
    // the constructor.
    auto self = std::static_pointer_cast<SettingViewController1>(shared_from_this());
    const auto screen = platform::Screen::main().bounds().size;
    mainTableView = platform::View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    mainTableView->setBackgroundColor(Color::rgb(245, 245, 245));
    mainTableView->setBounces(false);
    mainTableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTableView->registerClass<SettingViewCell1>(SettingViewCell1::reuseIdentifier,
                                                   platform::TableViewCellStyle::Subtitle);
    // The screen owns the table, so the table gets weak pointers back; strong ones would form a
    // cycle that keeps both alive.
    mainTableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    mainTableView->setTableFooterView(platform::View::make(Rect()));
    view()->addSubview(mainTableView);
}

// --- The cache ---

float SettingViewController1::countTotal() {
    // Returns the size without storing it; the callers assign it to cashCount.
    const auto folder = cache_folder::getCachePath();
    platform::logf("SettingViewController1: image cache {}", folder.string());
    return cache_folder::folderSizeAtPath(folder);
}

void SettingViewController1::clearCache() {
    cache_folder::clearCache();
    // Measures again instead of assuming 0, so anything still in the folder after the clearing is
    // counted. With no label yet, the new cashCount is picked up when the cache row's cell makes
    // one.
    cashCount = countTotal();
    if (memoryLabel) memoryLabel->setText(cache_folder::sizeText(cashCount));
}

// --- The sign-out ---

void SettingViewController1::signOut() {
    const auto keep = shared_from_this();  // the pop below lets the stack drop this screen
    platform::logLine("logout");
    // The callback removes one key. The comparison is by text, as key is a string_view, and the
    // password key goes through both removals: social::remove like the others, then
    // removePassword.
    signout::leaveService(kSignOutKeys, [](std::string_view key) {
        social::remove(key);
        if (key == StoredCredentials::passwordKey) StoredCredentials::removePassword();
    });
    if (auto* tabs = tabBarController()) tabs->setSelectedIndex(0);
    if (auto* navigation = navigationController()) {
        // Pops to the screen directly beneath this one: with a stack of A, this, B the target is
        // A. If this screen is the root there is nothing before it for std::prev to reach, and if
        // it is not on the stack there is no place to pop from, so both cases skip the pop.
        const auto& stack = navigation->viewControllers();
        const auto here = std::find_if(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
        if (here != stack.end() && here != stack.begin()) navigation->popToViewController(std::prev(here)->get(), false);
    }
    // Comes last, after the tab change and the pop.
    signout::announce();
}

// --- The table ---

int SettingViewController1::numberOfSections(platform::TableView&) { return static_cast<int>(dataSource.size()); }

int SettingViewController1::numberOfRows(platform::TableView&, int section) {
    // A section outside the list has no rows; the check also keeps a negative number from turning
    // into a huge index in the cast.
    if (section < 0 || section >= static_cast<int>(dataSource.size())) return 0;
    return static_cast<int>(dataSource[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<platform::TableViewCell> SettingViewController1::cellForRow(platform::TableView& tableView,
                                                                            IndexPath indexPath) {
    // The static cast holds because creatMainTableView registers SettingViewCell1 under this
    // identifier.
    auto cell = std::static_pointer_cast<SettingViewCell1>(
        tableView.dequeueReusableCell(SettingViewCell1::reuseIdentifier, indexPath));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const auto& group = dataSource.at(static_cast<std::size_t>(indexPath.section));
    cell->typeLabel->setText(group.at(static_cast<std::size_t>(indexPath.row)));

    const double width = settingsScreenWidth();
    // In the second group, row 2 is the last of three (2 + 1 == 3) and gets the full-width line;
    // rows 0 and 1 get the inset one. Both cases set the frame, because a reused cell keeps the
    // line of its earlier row.
    const bool lastOfGroup = indexPath.row + 1 == static_cast<int>(group.size());
    cell->line->setFrame(lastOfGroup ? Rect(0, kLineY, width, 0.5) : Rect(10, kLineY, width - 20, 0.5));
    cell->setAccessoryType(indexPath.section == kSignOutRow.section ? platform::TableViewCellAccessory::None
                                                                     : platform::TableViewCellAccessory::DisclosureIndicator);

    if (indexPath == kCacheRow) {
        // Made once and kept by the screen, so its text outlives the cell that shows it.
        if (!memoryLabel) {
            const auto font = platform::Font::system(14);
            const double height = font.lineHeight();
            // The label ends 35 points short of the screen's right edge at any width: at 375 it
            // runs from 152.5 to 340, with its text aligned to that end.
            memoryLabel = platform::View::make<platform::Label>(
                Rect(width / 2 - 35, (kAccountRowHeight - height) / 2, width / 2, height));
            memoryLabel->setFont(font);
            memoryLabel->setTextColor(Color::rgb(150, 150, 150));
            memoryLabel->setTextAlignment(platform::TextAlignment::Right);
            memoryLabel->setText(cache_folder::sizeText(cashCount));
        }
        // The cache row may come back in a different cell, and the one label then has to be added
        // to that cell; nothing is done if it is already there.
        if (memoryLabel->superview() != &cell->contentView()) cell->contentView().addSubview(memoryLabel);
    } else if (memoryLabel && memoryLabel->superview() == &cell->contentView()) {
        memoryLabel->removeFromSuperview();  // a reused cell shows no size on another row
    }
    return cell;
}

// Must stay equal to the height the cell's constructor centres its title in.
double SettingViewController1::heightForRow(platform::TableView&, IndexPath) { return kAccountRowHeight; }

double SettingViewController1::heightForHeader(platform::TableView&, int) { return 10; }

void SettingViewController1::didSelectRow(platform::TableView&, IndexPath indexPath) {
    if (indexPath == kPasswordRow) {
        push(std::make_shared<NewChangePasswordViewController1>());
    } else if (indexPath == kFeedbackRow) {
        push(std::make_shared<SuggestViewController>());
    } else if (indexPath == kAboutRow) {
        push(std::make_shared<AboutViewController>());
    } else if (indexPath == kCacheRow) {
        // Nothing is cleared yet; the stored pointer lets clickedButtonAtIndex recognise this
        // alert.
        saveAlertView = ask("是否需要清除缓存");
    } else if (indexPath == kSignOutRow) {
        exitAlertView = ask("是否退出?");
    }
}

void SettingViewController1::push(const platform::ViewControllerRef& screen) {
    // The item is set on this screen's own navigationItem, not on that of the screen being pushed.
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->pushViewController(screen, true);
}

std::shared_ptr<platform::AlertView> SettingViewController1::ask(const std::string& title) {
    auto self = std::static_pointer_cast<SettingViewController1>(shared_from_this());
    // The delegate is weak because the screen keeps the alert in a member. "确定" is the first
    // button after the cancel button, hence index 1 in clickedButtonAtIndex.
    auto alert = platform::View::make<platform::AlertView>(title, "", std::weak_ptr<platform::AlertViewDelegate>(self),
                                                           "取消", std::vector<std::string>{"确定"});
    alert->show();
    return alert;
}

void SettingViewController1::clickedButtonAtIndex(platform::AlertView& alert, int index) {
    if (index != 1) return;
    // Both alerts report here with the same button numbers, so only the address tells them apart.
    // An alert since replaced in its member matches neither branch and does nothing.
    if (&alert == saveAlertView.get()) {
        clearCache();
    } else if (&alert == exitAlertView.get()) {
        // This screen may be destroyed as signOut returns and drops its own reference, so no
        // member may be touched after this call.
        signOut();
    }
}

}  // namespace muyou
