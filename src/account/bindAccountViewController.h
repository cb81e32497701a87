#pragma once
// "账号绑定": a signed-in user binds a WeChat, a Weibo and a QQ account to the service's account.
// Three rows ("微信", "微博", "QQ") show "已绑定" when the session holds the platform's id
// (wechatOpenid, xinLangUid, qqOpenid; an empty text counts as held) and "绑定" otherwise. A tap
// on a bound row does nothing; a tap on an unbound row runs that platform's authorisation, sends
// its user information with the platform's grant (the session token goes along) and, when the
// service accepts, records the id in the session and reloads the rows.
//
// QQ reports to this screen directly; the WeChat and Weibo answers come through the app delegate
// as "WeChatBindAccount" and "XLShouquan", observed from view load until the screen goes away.
// WeChat reuses stored tokens (account/WeChatSignInSteps.h); each authorisation request carries
// a fresh random state, handed to the app delegate, which drops an answer whose state differs. The outcome of each
// binding is a toast on the screen's view: "QQ绑定成功" / "QQ绑定失败", "绑定成功" / "绑定失败",
// "用户取消", "登录失败", "无网络连接，请设置网络", "用户取消绑定".
//
// The platform tokens are kept in the keychain (account/SocialCredentials.h); the QQ nickname,
// token and open id are not stored. Nothing creates this screen in the app's navigation: push it
// on a navigation stack while signed in.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/WeChatSignInSteps.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class bindAccountTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "bindAccountTableViewCell";

    bindAccountTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "bindAccountTableViewCell"; }

    std::string imgName;  // icon name
    std::string name;     // row name
    std::string status;   // "已绑定" or "绑定"

    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> statusLabel;
    std::shared_ptr<platform::ImageView> arrow;
    std::shared_ptr<platform::View> line;

    // Lays the row out from imgName, name and status.
    void layoutSubviews() override;
};

class bindAccountViewController : public BaseViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public platform::kits::qq::SessionDelegate,
                                  public WeChatOAuthValues {
public:
    bindAccountViewController() = default;
    ~bindAccountViewController() override;
    std::string className() const override { return "bindAccountViewController"; }

    enum Row { WeChatRow = 0, WeiboRow = 1, QQRow = 2 };
    // The state text of a row from the session.
    static std::string statusOf(Row row);

    std::vector<std::string> nameArray;   // "微信", "微博", "QQ"
    std::vector<std::string> imageArray;  // "weixinbangding", "weibobangding", "qqbangding"

    std::shared_ptr<platform::kits::QQAuth> qqOAuth;
    std::vector<std::string> permissions;
    std::optional<std::string> openId, token, userName;  // of the last QQ user information
    std::shared_ptr<platform::TableView> tableView;

    // The three bindings (a tap on an unbound row).
    void bindWX();
    void bindXLWB();
    void bindQQ();
    // The answers from the app delegate.
    void wechatBindAccount();
    void sinaBindAccount(const platform::Json& userInfo);

    // The table.
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // The QQ kit's reports.
    void tencentDidLogin() override;
    void tencentDidNotLogin(bool cancelled) override;
    void tencentDidNotNetWork() override;
    void getUserInfoResponse(const platform::kits::qq::UserInfoResponse& response) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    WeChatSignInSteps wechatSteps();
    void sendWeChatAuthRequest();
    void toast(const std::string& text, double seconds = 0.5);

    std::string wechatState_;  // the state of the pending WeChat authorisation
};

}  // namespace muyou
