/*
 * Runs a form in which the user picks a reason from a table, may add a description in the table's
 * footer, and submits both. A tap goes through suggest_report::afterTap into typeRow_ and
 * typeString_, then into one record per row, which the cells draw. Submitting checks the content,
 * builds the query and sends it; success and failure end in one shared handler that logs, shows a
 * message or leaves the screen. The titles must be loaded before the records, and both before the
 * table. Keyboard notices move the table, with aaa_ recording whether it has already been lifted.
 */
#include "settings/ReportViewController.h"

#include <cmath>

#include "net/CommonRequestService.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/http/HttpClient.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/EndEditingTap.h"
#include "settings/ReportTableView1Cell.h"
#include "settings/SuggestAndReportRules.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Rect;

namespace {

// Matches the height ReportTableView1Cell is laid out for, with its hairline at the bottom, so the
// two must change together.
constexpr double kReportRowHeight = 48;
constexpr double kMessageSeconds = 1.0;  // the screen's toasts and the success mark
constexpr double kKeyboardAllowance = 50;  // the part of the keyboard the lifted list may stay under
constexpr const char* kReuseIdentifier = "reportTableViewCell";

// The result of the colour parser is dereferenced unchecked, so the literal must stay one that it
// can read.
platform::Color background() { return *colorWithHexString("#f5f5f5"); }

}  // namespace

void ReportViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    typeRow_ = -1;
    typeString_.clear();
    setTitleLabelString("举报");
    // The titles come first because loadData takes its count from titleArray_.
    titleArray_.assign(suggest_report::reportReasons().begin(), suggest_report::reportReasons().end());
    loadData();
    view()->setBackgroundColor(background());

    // The notification handlers hold the controller weakly: registering them does not keep the
    // screen alive, and a notice that arrives after it is gone does nothing.
    std::weak_ptr<ReportViewController> weak = std::static_pointer_cast<ReportViewController>(shared_from_this());
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::Keyboard::install();
    center.addObserver(notificationOwner(), platform::KeyboardWillShowNotification,
                       [weak](const platform::Notification& note) {
                           if (auto self = weak.lock()) self->changeframe(note.userInfo);
                       });
    center.addObserver(notificationOwner(), platform::KeyboardWillHideNotification,
                       [weak](const platform::Notification&) {
                           if (auto self = weak.lock()) self->changeframeHide();
                       });
    // This call is made for its effect: it fills reportTableView_, which the next line adds to the
    // view.
    reportTableView();
    view()->addSubview(reportTableView_);
}

void ReportViewController::loadData() {
    // Each row gets a record of its own, so marking one leaves the others alone, and index i means
    // the same row in titleArray_ and modelArray_. The loop appends, so it counts on modelArray_
    // being empty when it starts.
    for (std::size_t i = 0; i < titleArray_.size(); ++i) modelArray_.push_back(std::make_shared<BaseModel>());
}

platform::TableView& ReportViewController::reportTableView() {
    if (reportTableView_) return *reportTableView_;
    const auto screen = platform::Screen::main().bounds().size;
    reportTableView_ = platform::View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height));
    reportTableView_->setBackgroundColor(background());
    reportTableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    reportTableView_->registerClass<ReportTableView1Cell>(kReuseIdentifier);
    // shared_from_this needs a controller already owned by a shared_ptr, so the list cannot be
    // built from a constructor. The controller owns the table, and the table gets weak pointers
    // back, which avoids an ownership cycle.
    auto self = std::static_pointer_cast<ReportViewController>(shared_from_this());
    reportTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    reportTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    // The footer is built here, which also creates samtextView_; before this point the description
    // field is null.
    reportTableView_->setTableFooterView(creatTextFieldAndButton());
    return *reportTableView_;
}

std::shared_ptr<platform::View> ReportViewController::creatTextFieldAndButton() {
    const double width = platform::Screen::main().bounds().width();
    auto footer = platform::View::make(Rect(0, 0, width, 200));
    footer->setBackgroundColor(background());
    std::weak_ptr<ReportViewController> weak = std::static_pointer_cast<ReportViewController>(shared_from_this());
    // A tap on the footer closes the keyboard. The controller owns the footer through the table,
    // so the handler captures it weakly.
    addEndEditingTap(*footer, [weak] {
        if (auto self = weak.lock()) self->hideKeyBoard();
    });

    auto box = platform::View::make(Rect(0, 10, width, 105));
    box->setBackgroundColor(platform::Color::whiteColor());
    footer->addSubview(box);
    // The field fills the box down to its lower edge: 10 + 95 = 105, the y at which the grey line
    // is placed.
    samtextView_ = platform::View::make<platform::PlaceholderTextView>(Rect(6, 10, width - 10, 95));
    samtextView_->setFont(platform::Font::system(16));
    samtextView_->setPlaceholder("我要举报TA");
    samtextView_->setDelegate(std::weak_ptr<platform::TextViewDelegate>(
        std::static_pointer_cast<ReportViewController>(shared_from_this())));
    box->addSubview(samtextView_);
    auto line = platform::View::make(Rect(0, 105, width, 1));
    line->setBackgroundColor(*colorWithHexString("#d2d2d2"));
    box->addSubview(line);

    // The button's top follows the box's bottom edge, so a taller box pushes it down; the footer's
    // height is a separate fixed number and has to be adjusted by hand.
    auto submit = platform::View::make<platform::Button>(Rect(30, box->frame().maxY() + 50, width - 60, 40),
                                                         platform::ButtonType::Custom);
    submit->setTitle("提交");
    submit->setBackgroundColor(*colorWithHexString("#7ecef4"));
    submit->setClipsToBounds(true);
    submit->setCornerRadius(6);
    submit->titleLabel().setFont(platform::Font::system(16));
    submit->addTarget(weak, &ReportViewController::submitButtonAction, platform::ControlEventTouchUpInside);
    footer->addSubview(submit);
    return footer;
}

// The section is ignored, so the same count is given for whichever section is asked about.
int ReportViewController::numberOfRows(platform::TableView&, int) { return static_cast<int>(titleArray_.size()); }

std::shared_ptr<platform::TableViewCell> ReportViewController::cellForRow(platform::TableView& tableView,
                                                                          platform::IndexPath indexPath) {
    // The unchecked cast holds because reportTableView registers ReportTableView1Cell under this
    // same identifier. Registering another class there would break it.
    auto cell = std::static_pointer_cast<ReportTableView1Cell>(tableView.dequeueReusableCell(kReuseIdentifier, indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A reused cell still carries the title and mark of its former row, so both are set on each
    // pass. at() throws on a row outside the arrays instead of reading past them.
    cell->nameLabel->setText(titleArray_.at(row));
    cell->setModel(modelArray_.at(row));
    return cell;
}

double ReportViewController::heightForRow(platform::TableView&, platform::IndexPath) { return kReportRowHeight; }

void ReportViewController::didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) {
    // Drops the table's own highlight; the lasting mark is the radio image, drawn from the record.
    tableView.deselectRow(indexPath, true);
    view()->endEditing(true);
    // The rule for moving or clearing the choice lives in afterTap, which gets the old choice and
    // the tapped row. With row 2 chosen, a tap on row 2 gives row -1 and an empty title; a tap on
    // row 4 gives row 4 and its title.
    const auto choice = suggest_report::afterTap({.row = typeRow_, .title = typeString_}, indexPath.row);
    typeRow_ = choice.row;
    typeString_ = choice.title;
    for (std::size_t i = 0; i < modelArray_.size(); ++i) {
        // Rewriting each record keeps at most one selected. When typeRow_ is -1 no index matches,
        // so the whole list ends up unmarked.
        modelArray_[i]->isSelected = static_cast<int>(i) == typeRow_;
        // Where the table hands back no cell, the cast yields null and just the record changes;
        // cellForRow reads that record when the row is next built.
        if (auto* cell = dynamic_cast<ReportTableView1Cell*>(
                tableView.cellForRow(platform::IndexPath{indexPath.section, static_cast<int>(i)}))) {
            cell->setModel(modelArray_[i]);
        }
    }
}

void ReportViewController::changeframe(const platform::Json& userInfo) {
    // The observers are registered before the list is made, so a notice may find no list yet.
    if (!reportTableView_) return;
    const double keyboardHeight = platform::keyboardFrame(userInfo, platform::KeyboardFrameEndUserInfoKey).height();
    // The duration is looked up in an object alone, and a value that is not a number is replaced
    // too, so a notice without usable timing still animates with the keyboard's default.
    const auto durationValue = userInfo.is_object() ? userInfo.value(platform::KeyboardAnimationDurationUserInfoKey,
                                                                     platform::Json(platform::Keyboard::animationDuration))
                                                    : platform::Json(platform::Keyboard::animationDuration);
    const double duration = durationValue.is_number() ? durationValue.get<double>() : platform::Keyboard::animationDuration;
    auto table = reportTableView_;
    // Read before the counter goes up and captured by value, so the animation block acts on the
    // state at the time of this notice. The first show sees 0 and lifts the list; a second show
    // without a hide sees 1 and leaves it where it is.
    const bool resting = aaa_ == 0;
    platform::View::animate(duration, [table, resting, keyboardHeight] {
        if (!resting) return;
        auto center = table->center();
        // Moving the centre shifts the list without resizing it. A keyboard 300 points high lifts
        // it by 300 - 50 = 250 points.
        center.y -= keyboardHeight - kKeyboardAllowance;
        table->setCenter(center);
    });
    ++aaa_;
}

void ReportViewController::changeframeHide() {
    // Without this reset the next show would find a count above 0 and leave the list down. It
    // comes before the null check, so the count restarts even when there is no list.
    aaa_ = 0;
    if (!reportTableView_) return;
    const auto screen = platform::Screen::main().bounds().size;
    // Sets the full resting frame instead of adding the lift back, so the result does not depend
    // on how far the list was moved.
    reportTableView_->setFrame(Rect(0, 0, screen.width, screen.height));
}

void ReportViewController::hideKeyBoard() { view()->endEditing(true); }

void ReportViewController::submitButtonAction() {
    platform::logLine("提交");
    view()->endEditing(true);
    // A field that has not been built counts as an empty description.
    const std::string description = samtextView_ ? samtextView_->text() : std::string();
    if (!suggest_report::reportHasContent(typeString_, description)) {
        platform::Toast::show(*view(), suggest_report::kReportEmpty, kMessageSeconds);
        return;
    }
    // postData does not check the content itself, so it relies on the test above having passed.
    postData();
}

void ReportViewController::postData() {
    const std::string description = samtextView_ ? samtextView_->text() : std::string();
    // The same copy of the token goes into the query and into the log filter below, so the filter
    // looks for the value that was sent.
    const auto token = UserPersonalInfo::instance()->token;
    auto request = platform::http::Request::get(APIBaseURL() + suggest_report::kReportPath);
    for (auto& [key, value] : suggest_report::reportQuery(description, userId_, typeString_, token)) {
        request->setField(key, value);
    }
    std::weak_ptr<ReportViewController> weak = std::static_pointer_cast<ReportViewController>(shared_from_this());
    const std::string secret = token.value_or("");
    // Both endings of the request share this handler. It captures its own copy of the token and a
    // weak controller, because the reply can come after the screen has closed; the log line is
    // then still written, but nothing is shown.
    auto settle = [weak, secret](RequestOutcome outcome, const std::string& logged) {
        platform::logf("{}: {}", suggest_report::kReportPath, suggest_report::withoutSecret(logged, secret));
        auto self = weak.lock();
        if (!self) return;
        if (!outcome.accepted()) {
            // A refusal without a text is passed over silently. Either way the function returns
            // before the pop, so the form stays open for another try.
            const auto text = outcome.status().errDesc.value_or("");
            if (!text.empty()) platform::Toast::show(*self->view(), text, kMessageSeconds);
            return;
        }
        // The success mark is given no view, unlike the toasts, which are placed in this screen's
        // view, and the screen is popped right after it.
        platform::StatusHUD::showSuccess("提交成功", kMessageSeconds);
        if (auto* navigation = self->navigationController()) navigation->popViewController(true);
    };
    request->setCompletion([settle](const platform::http::Response& response) {
        settle(RequestOutcome::fromBody(response.body), response.bodyText());
    });
    request->setFailure([settle](const platform::http::Failure& failure) {
        // A cancelled request ends here, with neither a log line nor a message.
        if (failure.kind == platform::http::FailureKind::Cancelled) return;
        settle(RequestOutcome::unreachable(), "no reply");
    });
    request->start();
}

platform::Size ReportViewController::labelAutoCalculateRectWith(const std::string& text, double fontSize,
                                                                platform::Size maxSize) {
    // Fractions are rounded up so that the text still fits: 100.2 by 18.1 becomes 101 by 19.
    const Rect rect = platform::boundingRect(text, maxSize, platform::Font::system(fontSize));
    return {std::ceil(rect.width()), std::ceil(rect.height())};
}

}  // namespace muyou
