/*
 * Loads one post, skill or demand, each time the screen appears, and shows its nine fields and,
 * while it is open, a second section. Replies fill the model and the value texts; orders are split
 * into three lists, of which the chosen tab shows one. The table reads only these members, so each
 * change is followed by a reload, and by setTheInterface, which derives the closed mark and the
 * close button from the model again. With a userId set, the second section offers two answer
 * buttons instead of orders, and closing is unavailable.
 */
#include "posts/SkillsDetailsViewController.h"

#include <utility>

#include "chat/friendVerifyViewController.h"
#include "home/UserViewController.h"
#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/media/Image.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "posts/ListOfSkillsDetailsTableViewCell.h"
#include "posts/RequirementSkillPublishController.h"
#include "posts/SkillsDetailsTableViewCell.h"
#include "posts/publicDemandOrderViewController.h"

namespace muyou {

using platform::Font;
using platform::IndexPath;
using platform::Json;
using platform::Rect;
using platform::View;

namespace {

constexpr double kDetailToastSeconds = 0.5;
// Must equal the number of titles and values SkillsDetailsModel returns, since rows index both
// lists with at().
constexpr int kFieldCount = 9;
constexpr double kFieldRowHeight = 40, kOrdersHeaderHeight = 54;
constexpr const char* kTabColour = "7ecef4";
constexpr const char* kTabTitles[3] = {"待确认", "进行中", "已完成"};

// A GET of the post detail: `fields` go out percent-encoded in the query. The log names the
// path and the post only, never the token. `done` gets the decoded reply, or the text to show
// when the exchange failed or the body is no JSON object.
void detailQuery(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                 std::function<void(const std::optional<Json>& reply, const std::string& failure)> done) {
    auto request = platform::http::Request::get(APIBaseURL() + path);
    for (const auto& [name, value] : fields) {
        request->setField(name, value);
        if (name == "_id") platform::logf("post detail: GET {} _id={}", path, value);
    }
    // Both handlers hold their own copy of `done`, so it outlives this call's parameters.
    request->setCompletion([done](const platform::http::Response& response) {
        auto reply = platform::JSONObject(response.body);
        // Any JSON object counts as a reply here, even one carrying an error code; judging that
        // code is left to the callers.
        if (reply && reply->is_object()) {
            done(reply, {});
        } else {
            done(std::nullopt, RequestOutcome::fromBody(response.body).status().errDesc.value_or(""));
        }
    });
    request->setFailure([done](const platform::http::Failure&) {
        done(std::nullopt, RequestOutcome::unreachable().status().errDesc.value_or(""));
    });
    request->start();
}

// The member `key` of the reply's "data", or null.
Json dataMember(const Json& reply, const char* key) {
    // Each step is checked, so a reply without "data", or with a "data" that is no object, ends as
    // null instead of an error. The member is returned as a copy and does not depend on the
    // reply's lifetime.
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) return nullptr;
    const auto member = data->find(key);
    return member == data->end() ? Json(nullptr) : *member;
}

// Returns the line so that the tab underlines can be kept and toggled; callers that drop the
// result rely on the parent holding it.
std::shared_ptr<View> detailHairline(View& parent, Rect frame, const char* colour) {
    auto line = std::make_shared<View>(frame);
    line->setBackgroundColor(hexColor(colour));
    parent.addSubview(line);
    return line;
}

}  // namespace

SkillsDetailsViewController::SkillsDetailsViewController() = default;
SkillsDetailsViewController::~SkillsDetailsViewController() {
    // The dimming view sits in the window, not in this screen's view, so it would stay on display
    // if the screen went away while the alert was up.
    if (menuView_) menuView_->removeFromSuperview();
}

std::shared_ptr<SkillsDetailsViewController> SkillsDetailsViewController::self() {
    // Needs the screen to be owned by a shared_ptr already, so it cannot be used in the
    // constructor or the destructor.
    return std::static_pointer_cast<SkillsDetailsViewController>(shared_from_this());
}

// The single place that maps the tab number to a list: 0 waiting, 1 under way, 2 completed. Row
// count, cells and taps all go through it and so agree with each other.
const SkillsDetailsViewController::Orders& SkillsDetailsViewController::orderArray() const {
    switch (shownTab_) {
        case 1: return underWayOrder_;
        case 2: return completedOrder_;
        default: return waitForConfirmOrder_;
    }
}

void SkillsDetailsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The titles and the empty values come first: the table may ask for its rows at once.
    dataArray_ = SkillsDetailsModel::rowTitles();
    // Nine empty strings keep at() in range for rows drawn before the first reply.
    conterArray_ = std::vector<std::string>(kFieldCount);
    // Creates the table, which the reply handlers use without a null check, so it has to run
    // before the first request goes out in viewWillAppear.
    setTheInterface();
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    setEdgesForExtendedLayout(platform::RectEdgeNone);
}

void SkillsDetailsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Asked again at every appearance, so coming back from a user page or a form shows the post's
    // present state.
    setRequest();
}

// A skill takes two requests, the post and then its orders; a demand gets both in one reply. The
// callbacks hold the screen weakly and do nothing once it is gone, so a slow reply does not keep
// it alive.
void SkillsDetailsViewController::setRequest() {
    std::weak_ptr<SkillsDetailsViewController> weak = self();
    if (isSkillDetail) {
        setTitle("技能详情");
        detailQuery("spellingask.do", {{"_id", _id}}, [weak](const std::optional<Json>& reply, const std::string& failure) {
            auto screen = weak.lock();
            if (!screen) return;
            if (!reply) return screen->postFailed(failure, false);
            // A reply without an errorCode counts as a success. The last argument tells a refusal
            // by the server (true) from a failed exchange (false), which postFailed treats
            // differently.
            if (kv::integerAt(*reply, "errorCode").value_or(0) != 0) {
                return screen->postFailed(kv::textAt(*reply, "errormsg").value_or(""), true);
            }
            screen->postReplied(*reply);
        });
        return;
    }
    setTitle("需求详情");
    NamedRequests().getDemandDetailByToken(
        CommonRequestService::sessionToken(), _id, [weak](const std::optional<Json>& data, const StatusManager& status) {
            auto screen = weak.lock();
            if (!screen) return;
            if (status.networkStatus != 0) return screen->postFailed(status.errDesc.value_or(""), true);
            const Json body = data.value_or(Json::object());
            // Without a usable "demand" object the post already shown stays, while the orders
            // below are still replaced.
            if (const auto demand = body.find("demand"); demand != body.end() && demand->is_object()) {
                screen->detailModel_ = std::make_shared<SkillsDetailsModel>();
                screen->detailModel_->setValuesForKeysWithDictionary(*demand);
                screen->conterArray_ = screen->detailModel_->rowValues();
                screen->loadFailed_ = false;
            }
            // Anything but an array of users empties the three lists.
            screen->sortOrders(body.is_object() && body.contains("users") ? body["users"] : Json(nullptr));
            screen->tableView_->reloadData();
            // Runs after the model is replaced, because the closed mark and the close button are
            // worked out from it.
            screen->setTheInterface();
        });
}

// A refusal is told whatever is shown; a failed exchange only while no post is shown (a post
// already shown stays, silently). With no post, the screen shows nothing of one.
void SkillsDetailsViewController::postFailed(const std::string& text, bool refused) {
    if (detailModel_) {
        if (refused) showToast(text);
        return;
    }
    // Read by numberOfRows, which then gives no field rows, and by setTheInterface, which then
    // hides the closed mark. The next post that arrives clears it.
    loadFailed_ = true;
    showToast(text);
    tableView_->reloadData();
    setTheInterface();
}

void SkillsDetailsViewController::postReplied(const Json& reply) {
    const Json spell = dataMember(reply, "spell");
    // Without a post in the reply, the screen stays as it was and no orders are asked for.
    if (!spell.is_array() || spell.empty()) return;
    // One post is asked for; of several, the last one stands, and its orders are asked once.
    detailModel_ = std::make_shared<SkillsDetailsModel>();
    detailModel_->setValuesForKeysWithDictionary(spell.back());
    conterArray_ = detailModel_->rowValues();
    loadFailed_ = false;
    requestOrders();
    setTheInterface();
    // The fields show as soon as the post arrives, whatever becomes of its orders request.
    tableView_->reloadData();
}

void SkillsDetailsViewController::requestOrders() {
    std::weak_ptr<SkillsDetailsViewController> weak = self();
    detailQuery("querySpellingask.do", {{"_id", _id}, {"token", CommonRequestService::sessionToken()}},
                [weak](const std::optional<Json>& reply, const std::string&) {
                    auto screen = weak.lock();
                    // A failed exchange is silent and leaves the order lists alone; a reply
                    // without a "users" array empties them through sortOrders.
                    if (!screen || !reply) return;
                    screen->sortOrders(dataMember(*reply, "users"));
                    screen->tableView_->reloadData();
                    screen->setTheInterface();
                });
}

// Rebuilds the three lists from scratch, so it can be called for each reply without doubling
// orders. Within a tab, orders keep the reply's sequence.
void SkillsDetailsViewController::sortOrders(const Json& users) {
    waitForConfirmOrder_.clear();
    underWayOrder_.clear();
    completedOrder_.clear();
    if (users.is_array()) {
        for (const Json& element : users) {
            auto order = std::make_shared<OrderDetailsModel>();
            // An element the model does not accept is skipped, and the rest are still listed.
            if (!order->setValuesForKeysWithDictionary(element)) continue;
            const auto tab = order->tab();
            if (!tab) continue;  // a state no tab lists
            switch (*tab) {
                case OrderDetailsModel::Tab::WaitForConfirm: waitForConfirmOrder_.push_back(order); break;
                case OrderDetailsModel::Tab::UnderWay: underWayOrder_.push_back(order); break;
                case OrderDetailsModel::Tab::Completed: completedOrder_.push_back(order); break;
            }
        }
    }
    // Every refresh returns to the first tab, and this call also reloads the table.
    tabAction(0);
}

// Safe to call repeatedly: the table and the mark are created on the first call only, while the
// button and the mark's visibility are worked out anew each time.
void SkillsDetailsViewController::setTheInterface() {
    const auto me = self();
    // Only without a userId is there a close button. It is put up first and taken away further
    // down when the post turns out closed, so that order matters.
    if (!userId) {
        navigationItem().setRightBarButtonItem(platform::BarButtonItem::withTitle(
            "关闭", platform::BarButtonItemStyle::Done, [weak = std::weak_ptr(me)](platform::BarButtonItem&) {
                if (auto screen = weak.lock()) screen->closeAction();
            }));
    } else {
        view()->setBackgroundColor(platform::Color::whiteColor());
    }
    if (!tableView_) {
        const auto screen = platform::Screen::main().points;
        tableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64),
                                                     platform::TableViewStyle::Plain);
        tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
        tableView_->registerClass<SkillsDetailsTableViewCell>(SkillsDetailsTableViewCell::reuseIdentifier);
        tableView_->registerClass<ListOfSkillsDetailsTableViewCell>(ListOfSkillsDetailsTableViewCell::reuseIdentifier);
        // The table gets weak references, because the screen owns the table and strong ones would
        // form a cycle.
        tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(me));
        tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(me));
    }
    if (!stateImg_) {
        stateImg_ = std::make_shared<platform::ImageView>(Rect(210, 10, 100, 100));
        stateImg_->setImage(platform::Image::named("yiguanbi"));
    }
    // No post counts as closed. Until the first reply there is thus no close button and the mark
    // shows; after a failed load the mark is hidden too, as nothing is known of the post.
    const bool closed = !detailModel_ || detailModel_->isClosed();
    stateImg_->setHidden(!closed || (!detailModel_ && loadFailed_));
    if (closed) navigationItem().setRightBarButtonItem(nullptr);
    // Added to the table rather than the screen's view, so it scrolls with the fields; it is then
    // raised above the rows.
    if (!stateImg_->superview()) tableView_->addSubview(stateImg_);
    tableView_->bringSubviewToFront(stateImg_.get());
    if (!tableView_->superview()) view()->addSubview(tableView_);
}

// ---------------------------------------------------------------- the table

int SkillsDetailsViewController::numberOfSections(platform::TableView&) {
    // Only a loaded, open post has the second section, so orders and answer buttons vanish
    // together once it is closed.
    return detailModel_ && !detailModel_->isClosed() ? 2 : 1;
}

int SkillsDetailsViewController::numberOfRows(platform::TableView&, int section) {
    if (section == 0) return !detailModel_ && loadFailed_ ? 0 : kFieldCount;
    // With a userId the section has no rows, only the header with the answer buttons.
    return userId ? 0 : int(orderArray().size());
}

std::shared_ptr<platform::TableViewCell> SkillsDetailsViewController::cellForRow(platform::TableView& tableView,
                                                                                 IndexPath indexPath) {
    if (indexPath.section == 0) {
        auto cell = std::static_pointer_cast<SkillsDetailsTableViewCell>(
            tableView.dequeueReusableCell(SkillsDetailsTableViewCell::reuseIdentifier, indexPath));
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->titleLabel->setText(dataArray_.at(std::size_t(indexPath.row)));
        cell->cellSetModel(conterArray_.at(std::size_t(indexPath.row)));
        // Set for every row, not just the last, because a reused cell may come back with its bar
        // hidden.
        cell->view->setHidden(indexPath.row == kFieldCount - 1);
        return cell;
    }
    auto cell = std::static_pointer_cast<ListOfSkillsDetailsTableViewCell>(
        tableView.dequeueReusableCell(ListOfSkillsDetailsTableViewCell::reuseIdentifier, indexPath));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->isSkill = isSkillDetail;
    cell->cellSetModel(orderArray().at(std::size_t(indexPath.row)));
    return cell;
}

double SkillsDetailsViewController::heightForRow(platform::TableView&, IndexPath indexPath) {
    if (indexPath.section == 1) return ListOfSkillsDetailsTableViewCell::rowHeight;
    if (indexPath.row == kFieldCount - 1) {
        // The last field is the free text and the only one whose row grows. A text measured at 44
        // points gives 44 + 20 + 30 = 94; the other field rows stay at 40.
        return SkillsDetailsTableViewCell::heightForCell(conterArray_.at(std::size_t(indexPath.row))) + 30;
    }
    return kFieldRowHeight;
}

double SkillsDetailsViewController::heightForHeader(platform::TableView&, int section) {
    return section == 1 ? kOrdersHeaderHeight : 0;
}

platform::ViewRef SkillsDetailsViewController::viewForHeader(platform::TableView&, int section) {
    if (section != 1) return nullptr;
    // Each header is built once and kept. The table asks again on every reload, and a fresh orders
    // header would lose the marked tab.
    if (userId) {
        if (!answerHeader_) answerHeader_ = makeAnswerHeader();
        return answerHeader_;
    }
    if (!ordersHeader_) ordersHeader_ = makeOrdersHeader();
    return ordersHeader_;
}

platform::ViewRef SkillsDetailsViewController::makeAnswerHeader() {
    const double W = platform::Screen::main().points.width;
    auto header = std::make_shared<View>(Rect(0, 0, W, kOrdersHeaderHeight));
    const auto me = self();
    const auto button = [&](Rect frame, const char* title, void (SkillsDetailsViewController::*action)()) {
        auto b = std::make_shared<platform::Button>(frame);
        b->setTitle(std::string(title));
        b->setTitleColor(platform::Color::whiteColor());
        b->titleLabel().setFont(Font::system(14));
        b->setBackgroundColor(platform::Color::rgb(0, 195, 255));
        b->addTarget(std::weak_ptr(me), action, platform::ControlEventTouchUpInside);
        header->addSubview(b);
    };
    // Inside the header's 54 points, where a finger reaches them.
    button(Rect(0, 7, W / 2, 40), "邀请TA", &SkillsDetailsViewController::inviteAction);
    // Leaves a one-point gap between the buttons: at a width of 320 the first covers 0 to 160 and
    // the second 161 to 320.
    button(Rect(W / 2 + 1, 7, W / 2 - 1, 40), "加为租友", &SkillsDetailsViewController::addFriendAction);
    return header;
}

platform::ViewRef SkillsDetailsViewController::makeOrdersHeader() {
    const double W = platform::Screen::main().points.width;
    auto header = std::make_shared<View>(Rect(0, 0, W, kOrdersHeaderHeight));
    header->setBackgroundColor(platform::Color::whiteColor());
    detailHairline(*header, Rect(0, 0, W, 7), "f5f5f5");
    const auto me = self();
    // Addresses of the members, so the loop can store each button and underline where tabAction
    // later finds them.
    std::shared_ptr<platform::Button>* buttons[3] = {&confirmBtn_, &ongoingBtn_, &completed_};
    std::shared_ptr<View>* lines[3] = {&lineViewOne_, &lineViewTwo_, &lineViewTheree_};
    for (int i = 0; i < 3; ++i) {
        // Three equal columns: at a width of 375 they start at 0, 125 and 250.
        auto b = std::make_shared<platform::Button>(Rect(W / 3 * i, 7, W / 3, 49));
        b->setTitle(std::string(kTabTitles[i]));
        b->titleLabel().setFont(Font::system(16));
        b->setTitleColor(hexColor(i == 0 ? kTabColour : "111111"));
        // The screen keeps the header and the header its buttons, so a strong capture here would
        // keep the screen alive for good.
        b->addTarget(platform::ControlEventTouchUpInside, [weak = std::weak_ptr(me), i](platform::Control&) {
            if (auto screen = weak.lock()) screen->tabAction(i);
        });
        header->addSubview(b);
        *buttons[i] = b;
        *lines[i] = detailHairline(*header, Rect(W / 3 * i, 7 + 49 - 2, W / 3, 2), kTabColour);
        (*lines[i])->setHidden(i != 0);
        // Separators go before the second and third tab only, centred in the button height: y is 7
        // + 7.5 = 14.5.
        if (i > 0) detailHairline(*header, Rect(W / 3 * i, 7 + (49 - 34) / 2.0, 1, 34), "d2d2d2");
    }
    detailHairline(*header, Rect(0, kOrdersHeaderHeight - 0.5, W, 0.5), "d2d2d2");
    return header;
}

// Switches the list shown and marks its tab. It serves both the buttons and sortOrders.
void SkillsDetailsViewController::tabAction(int tab) {
    shownTab_ = tab;
    platform::Button* buttons[3] = {confirmBtn_.get(), ongoingBtn_.get(), completed_.get()};
    View* lines[3] = {lineViewOne_.get(), lineViewTwo_.get(), lineViewTheree_.get()};
    for (int i = 0; i < 3; ++i) {
        // The buttons and lines are null until the table has asked for the orders header, which
        // may be after the first reply and does not happen with a userId.
        if (buttons[i]) buttons[i]->setTitleColor(hexColor(i == tab ? kTabColour : "111111"));
        if (lines[i]) lines[i]->setHidden(i != tab);
    }
    if (tableView_) tableView_->reloadData();
}

void SkillsDetailsViewController::didSelectRow(platform::TableView& tableView, IndexPath indexPath) {
    tableView.deselectRow(indexPath, true);
    // Field rows do not react to taps, and an index beyond the present list is ignored.
    if (indexPath.section != 1 || std::size_t(indexPath.row) >= orderArray().size()) return;
    // A shared copy, so the order stays valid even if a later reply rebuilds the lists.
    const auto order = orderArray()[std::size_t(indexPath.row)];
    auto page = std::make_shared<UserViewController>();
    page->setUserId(order->_id.value_or(""));
    page->needAccept = order->needAccept == 1;
    page->status = int(order->status);
    page->orderId = order->orderId;
    if (isSkillDetail) {
        page->isPushFromSkills = true;
    } else {
        page->isPushFromDemand = true;
        // Only the demand case hands over the post and the order themselves; for a skill the page
        // gets the ids, the status and the flags set above.
        page->detailModel = detailModel_;
        page->orderModel = order;
    }
    if (auto* navigation = navigationController()) navigation->pushViewController(page, true);
}

// ---------------------------------------------------------------- closing

void SkillsDetailsViewController::closeAction() {
    // Checked again here although the button is normally absent in these cases. The request itself
    // is sent only after the alert is confirmed, in clickedButtonAtIndex.
    if (!detailModel_ || detailModel_->isClosed() || userId) return;
    window_ = platform::Application::shared().keyWindow();
    if (window_) {
        menuView_ = std::make_shared<View>(window_->bounds());
        menuView_->setBackgroundColor(platform::Color::black());
        menuView_->setAlpha(0);
        window_->addSubview(menuView_);
        // Starts invisible and fades to 20% black. The block holds the view itself, so the
        // animation does not depend on the screen.
        View::animate(0.3, [menu = menuView_] { menu->setAlpha(0.2); });
    }
    auto alert = std::make_shared<platform::AlertView>(isSkillDetail ? "是否需要关闭此技能" : "是否需要关闭此需求", "",
                                                       std::weak_ptr<platform::AlertViewDelegate>(self()), "取消",
                                                       std::vector<std::string>{"确定"});
    alert->show();
}

void SkillsDetailsViewController::clickedButtonAtIndex(platform::AlertView& alert, int index) {
    const std::string title = alert.buttonTitleAtIndex(index);
    // The dimming goes whichever button was pressed, so this comes before the title is checked.
    if (menuView_) {
        menuView_->removeFromSuperview();
        menuView_.reset();
    }
    // Buttons are told apart by title, so this text must stay equal to the confirm title given in
    // closeAction.
    if (title != "确定") return;
    std::weak_ptr<SkillsDetailsViewController> weak = self();
    detailQuery("letonclose.do", {{"_id", _id}, {"token", CommonRequestService::sessionToken()}},
                [weak](const std::optional<Json>& reply, const std::string& failure) {
                    auto screen = weak.lock();
                    if (!screen) return;
                    if (!reply) return screen->closeReplied(failure);
                    const auto code = kv::integerAt(*reply, "errorCode").value_or(0);
                    // A refusal and a failed exchange end the same way, with a text; no value at
                    // all means success.
                    if (code != 0) return screen->closeReplied(kv::textAt(*reply, "errormsg").value_or(""));
                    screen->closeReplied(std::nullopt);
                });
    // The post shows closed at once; the reply confirms it or puts the record's state back.
    stateImg_->setHidden(false);
    navigationItem().setRightBarButtonItem(nullptr);
}

// Ends a close request. The model was not touched when the post was marked closed, so on failure
// setTheInterface brings the open state and the button back from it.
void SkillsDetailsViewController::closeReplied(const std::optional<std::string>& failure) {
    if (failure) {
        setTheInterface();
        showToast(*failure);
        return;
    }
    showToast("操作成功");
    // The model still says open; loading the post again brings its new type and drops the second
    // section.
    setRequest();
}

// ---------------------------------------------------------------- answering the post

void SkillsDetailsViewController::inviteAction() {
    auto* navigation = navigationController();
    if (!navigation) return;
    // The back item set on this screen is the one the pushed page shows.
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (isSkillDetail) {
        auto form = std::make_shared<publicDemandOrderViewController>();
        // The post is loaded by now: the button sits in the second section's header, which exists
        // only for an open post.
        form->skillsModel = detailModel_;
        navigation->pushViewController(form, true);
        return;
    }
    // A demand post is answered with a skill post. Pushed over this screen, the form keeps its
    // back item and pops back here once it has published.
    auto form = std::make_shared<RequirementSkillPublishController>();
    form->isPublish = true;
    form->isShowBack = true;
    navigation->pushViewController(form, true);
}

void SkillsDetailsViewController::addFriendAction() {
    auto* navigation = navigationController();
    if (!navigation) return;
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    auto request = std::make_shared<friendVerifyViewController>();
    // The button is offered only when a userId is set, so the empty text is a mere fallback.
    request->setUserId(userId.value_or(""));
    navigation->pushViewController(request, true);
}

void SkillsDetailsViewController::showToast(const std::string& text) {
    // The window is preferred so that the toast is not tied to this screen's view; that view
    // serves only when there is no key window.
    if (auto* window = platform::Application::shared().keyWindow()) {
        platform::Toast::show(*window, text, kDetailToastSeconds);
    } else {
        platform::Toast::show(*view(), text, kDetailToastSeconds);
    }
}

}  // namespace muyou
