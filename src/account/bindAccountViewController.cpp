/*
 * Lists three social accounts and binds the one the user taps. A tap starts an authorisation or,
 * for WeChat, may go on with stored tokens. The result comes back through a QQ delegate call, a
 * notification or the WeChat steps, and is sent to the service as JSON text. Only an accepted
 * reply updates UserPersonalInfo; the table is then reloaded, and statusOf() reads the row's state
 * from that session. viewDidLoad() has to run first, as it creates the QQ object, the table and
 * the observers.
 */
#include "account/bindAccountViewController.h"

#include <cmath>

#include "account/AccountForms.h"
#include "account/SocialCredentials.h"
#include "account/WeChatOAuth.h"
#include "frame/AppFrame.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

namespace kits = platform::kits;
using platform::Json;

namespace {

constexpr double kResultToast = 0.8;  // the outcome of a binding

}  // namespace

// --- The row ---

bindAccountTableViewCell::bindAccountTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // Only the fixed looks are set here. Texts, the row's picture and the frames wait for
    // layoutSubviews(), as they depend on the row being shown.
    nameLabel = std::make_shared<platform::Label>();
    nameLabel->setFont(platform::Font::system(16));
    nameLabel->setTextColor(*colorWithHexString("#111111"));
    contentView().addSubview(nameLabel);
    statusLabel = std::make_shared<platform::Label>();
    statusLabel->setFont(platform::Font::system(16));
    statusLabel->setTextColor(*colorWithHexString("#b5b5b5"));
    contentView().addSubview(statusLabel);
    arrow = std::make_shared<platform::ImageView>();
    arrow->setImage(platform::Image::named("arrow_right"));
    contentView().addSubview(arrow);
    line = std::make_shared<platform::View>();
    line->setBackgroundColor(colorWithHexString("#d2d2d2"));
    contentView().addSubview(line);
}

// Copies name, status and imgName into the subviews as well as placing them, so a change to these
// fields shows only after another layout pass.
void bindAccountTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double width = platform::Screen::main().bounds().size.width;
    imageView().setFrame({10, 10, 40, 40});
    imageView().setImage(platform::Image::named(imgName));
    // The picture spans y 10 to 50, so this is 30. The name and the arrow are centred on it, which
    // overrides the y in their frames, and the status follows the name.
    const double imageCentreY = imageView().frame().midY();

    nameLabel->setText(name);
    nameLabel->setFrame({imageView().frame().maxX() + 10, 25, 100, 30});
    nameLabel->setCenter({nameLabel->frame().midX(), imageCentreY});

    arrow->setFrame({width - 25, 30, 10, 15});
    arrow->setCenter({arrow->frame().midX(), imageCentreY});

    statusLabel->setText(status);
    const auto measured = StringExtension::sizeWithText(status, platform::Font::system(14), {320, 100});
    const double statusWidth = std::ceil(measured.width);
    // The right edge always falls at width - 25, where the arrow starts. On a 375-point screen
    // with a text 40 wide, the label starts at 290, is 60 wide and ends at 350.
    statusLabel->setFrame({width - statusWidth - 45, nameLabel->frame().origin.y - 15, statusWidth + 20,
                           std::ceil(measured.height)});
    statusLabel->setCenter({statusLabel->frame().midX(), nameLabel->frame().midY()});

    line->setFrame({0, contentView().frame().size.height - 1, width, 1});
}

// --- The screen ---

bindAccountViewController::~bindAccountViewController() {
    // The observers are registered under this object's address, so they have to go before the
    // address can be reused.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::string bindAccountViewController::statusOf(Row row) {
    const auto session = UserPersonalInfo::instance();
    // Stays null for a value outside the three rows, which then reads as not bound.
    const std::optional<std::string>* id = nullptr;
    switch (row) {
        case WeChatRow: id = &session->wechatOpenid; break;
        case WeiboRow: id = &session->xinLangUid; break;
        case QQRow: id = &session->qqOpenid; break;
    }
    // Having an id is what counts, not its content. didSelectRow() compares with this exact text,
    // so the two places must change together.
    return id != nullptr && id->has_value() ? "已绑定" : "绑定";
}

void bindAccountViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // shared_from_this() needs a shared_ptr that already owns the screen, so this cannot move into
    // a constructor.
    auto self = std::static_pointer_cast<bindAccountViewController>(shared_from_this());
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false);
        navigation->navigationBar().setTranslucent(false);
        navigation->navigationBar().setBarTintColor(platform::Color::whiteColor());
    }
    setTitleLabelString("账号绑定");

    // Both arrays follow the order of Row: cellForRow() indexes them with the row number, and
    // statusOf() and didSelectRow() receive the same number cast to Row.
    nameArray = {"微信", "微博", "QQ"};
    imageArray = {"weixinbangding", "weibobangding", "qqbangding"};
    permissions = {kits::qq::kGetInfo, kits::qq::kGetUserInfo, kits::qq::kGetSimpleUserInfo};
    // The screen holds the QQ object and passes itself only weakly, so the two do not keep each
    // other alive.
    qqOAuth = kits::QQAuth::create(WeChatOAuth::qqAppId(), std::weak_ptr<kits::qq::SessionDelegate>(self));
    kits::WeChatKit::registerApp(WeChatOAuth::appId(), "weixin");

    const auto screen = platform::Screen::main().bounds().size;
    tableView = std::make_shared<platform::TableView>(platform::Rect{0, 0, screen.width, screen.height});
    tableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    tableView->setRowHeight(60);
    tableView->registerClass<bindAccountTableViewCell>(bindAccountTableViewCell::reuseIdentifier);
    tableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    view()->addSubview(tableView);

    // The handlers stay registered until the destructor removes them. A strong capture would keep
    // the screen alive, and the destructor would never run.
    std::weak_ptr<bindAccountViewController> weak = self;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, "WeChatBindAccount", [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->wechatBindAccount();
    });
    // The Weibo values travel in the notification itself, whereas the WeChat handler above ignores
    // its notification and takes the code from the store.
    center.addObserver(this, "XLShouquan", [weak](const platform::Notification& n) {
        if (auto screen = weak.lock()) screen->sinaBindAccount(n.userInfo);
    });
}

void bindAccountViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Turns the bar's translucency, which viewDidLoad() switched off, on again for the screen that
    // follows.
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(true);
}

int bindAccountViewController::numberOfRows(platform::TableView&, int) { return static_cast<int>(nameArray.size()); }

std::shared_ptr<platform::TableViewCell> bindAccountViewController::cellForRow(platform::TableView& table,
                                                                               platform::IndexPath indexPath) {
    // The cast relies on viewDidLoad() having registered this class under the same identifier.
    auto cell = std::static_pointer_cast<bindAccountTableViewCell>(
        table.dequeueReusableCell(bindAccountTableViewCell::reuseIdentifier, indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row);
    // at() throws past the end. numberOfRows() counts nameArray alone, so imageArray has to be at
    // least as long.
    cell->imgName = imageArray.at(row);
    cell->name = nameArray.at(row);
    cell->status = statusOf(static_cast<Row>(indexPath.row));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // A reused cell may already be laid out; without this it could go on showing the previous
    // row's texts.
    cell->setNeedsLayout();
    return cell;
}

double bindAccountViewController::heightForRow(platform::TableView&, platform::IndexPath) { return 60; }

void bindAccountViewController::didSelectRow(platform::TableView&, platform::IndexPath indexPath) {
    const auto row = static_cast<Row>(indexPath.row);
    // A bound row ignores taps, so an account cannot be bound again or released from here.
    if (statusOf(row) == "已绑定") return;
    switch (row) {
        case WeChatRow: bindWX(); break;
        case WeiboRow: bindXLWB(); break;
        case QQRow: bindQQ(); break;
    }
}

void bindAccountViewController::toast(const std::string& text, double seconds) {
    account_forms::toast(*this, text, seconds);
}

// --- QQ ---

void bindAccountViewController::bindQQ() {
    if (qqOAuth) qqOAuth->authorize(permissions, false);
}

void bindAccountViewController::tencentDidLogin() {
    if (!qqOAuth || qqOAuth->accessToken().empty()) return;
    // The grant is stored before the profile is requested, so it stays on the device even if the
    // binding fails later.
    social::storeQQGrant(qqOAuth->accessToken(), qqOAuth->openId(), qqOAuth->expirationDate());
    qqOAuth->getUserInfo();
}

void bindAccountViewController::tencentDidNotLogin(bool cancelled) { toast(cancelled ? "用户取消" : "登录失败"); }

void bindAccountViewController::tencentDidNotNetWork() { toast("无网络连接，请设置网络"); }

void bindAccountViewController::getUserInfoResponse(const kits::qq::UserInfoResponse& response) {
    if (!qqOAuth) return;
    if (response.retCode != 0 || !response.jsonResponse.is_object()) {
        toast("QQ绑定失败", kResultToast);
        return;
    }
    userName = jsonText(response.jsonResponse, "nickname");
    token = qqOAuth->accessToken();
    openId = qqOAuth->openId();
    Json info = response.jsonResponse;
    // The profile lacks the identity the service needs, so it is added from the QQ object. Both
    // optionals were filled just above and hold a value here.
    info["access_token"] = *token;
    info["openid"] = *openId;
    auto self = std::static_pointer_cast<bindAccountViewController>(shared_from_this());
    // The open id is captured by value, so the session receives the one that was sent, even if the
    // member changes before the reply. The strong self keeps the screen until then.
    NamedRequests().updateUserInfo(dictionaryToJson(info), [self, openid = *openId](const std::optional<Json>& reply) {
        if (!socialReplyAccepted(reply)) {
            self->toast("QQ绑定失败", kResultToast);
            return;
        }
        self->toast("QQ绑定成功", kResultToast);
        UserPersonalInfo::instance()->qqOpenid = openid;
        if (self->tableView) self->tableView->reloadData();
    });
}

// --- WeChat ---

WeChatSignInSteps bindAccountViewController::wechatSteps() {
    // The steps own the screen through keepAlive and both functions. They are built anew for each
    // use; storing them in the screen would form a cycle that never frees it.
    auto self = std::static_pointer_cast<bindAccountViewController>(shared_from_this());
    WeChatSignInSteps steps;
    // The screen is itself the set of values the steps fill, which is why the grant below can read
    // WXopenId from it.
    steps.values = this;
    steps.keepAlive = self;
    steps.sendAuthRequest = [self] { self->sendWeChatAuthRequest(); };
    steps.grant = [self](Json profile) {
        const auto openid = self->WXopenId;
        NamedRequests().wechatGrantService(dictionaryToJson(profile), [self, openid](const std::optional<Json>& reply) {
            if (!socialReplyAccepted(reply)) {
                self->toast("绑定失败", kResultToast);
                return;
            }
            // An absent open id becomes an empty text, which statusOf() still counts as present,
            // so an accepted reply always marks the row as bound.
            UserPersonalInfo::instance()->wechatOpenid = openid.value_or("");
            self->toast("绑定成功", kResultToast);
            if (self->tableView) self->tableView->reloadData();
        });
    };
    return steps;
}

void bindAccountViewController::bindWX() {
    auto steps = wechatSteps();
    auto& defaults = platform::UserDefaults::standard();
    AppFrame::armCallback();
    // Set before begin(), which may open WeChat straight away.
    defaults.setString("1", "bindAccount");
    steps.begin();
}

// The qualified name picks the free function over this method. Keeping the state it returns is
// what lets wechatBindAccount() take the answer.
void bindAccountViewController::sendWeChatAuthRequest() { wechatState_ = muyou::sendWeChatAuthRequest(); }

void bindAccountViewController::wechatBindAccount() {
    // When this screen has no request pending, the state is empty and the notification is ignored.
    // Taking the code clears the state, so a repeated notification does not exchange it twice.
    if (const auto code = takeWeChatAnswerCode(wechatState_)) wechatSteps().exchangeCode(*code);
}

// --- Weibo ---

void bindAccountViewController::bindXLWB() {
    kits::WeiboKit::sendRequest(kits::weibo::AuthorizeRequest{
        .redirectURI = kits::weibo::kDefaultRedirectURI,
        .scope = "all",
        .userInfo = weiboRequestUserInfo("bindAccountViewController")});
    platform::UserDefaults::standard().setString("0", "XLlogin");
}

void bindAccountViewController::sinaBindAccount(const Json& userInfo) {
    // An empty answer is treated as a cancellation, and the stored Weibo values are left as they
    // were.
    if (!userInfo.is_object() || userInfo.empty()) {
        toast("用户取消绑定");
        return;
    }
    const auto accessToken = jsonText(userInfo, "access_token");
    const auto uid = jsonText(userInfo, "uid");
    // Stored before the service has replied, and a missing member removes its key. The session
    // gets the values only once the reply is accepted.
    social::setValue("xinLangToken", accessToken);
    social::setValue("xinLangUid", uid);
    Json info = userInfo;
    // The token is added under a second name; the members that came with the answer are sent along
    // unchanged.
    info["token"] = accessToken.value_or("");
    auto self = std::static_pointer_cast<bindAccountViewController>(shared_from_this());
    NamedRequests().sinaGrantService(dictionaryToJson(info), [self, accessToken, uid](const std::optional<Json>& reply) {
        if (!socialReplyAccepted(reply)) {
            self->toast("绑定失败", kResultToast);
            return;
        }
        self->toast("绑定成功", kResultToast);
        const auto session = UserPersonalInfo::instance();
        session->xinLangToken = accessToken;
        // statusOf() goes by this id, not by the token, for the Weibo row, so it has to be set
        // before the reload.
        session->xinLangUid = uid;
        if (self->tableView) self->tableView->reloadData();
    });
}

}  // namespace muyou
