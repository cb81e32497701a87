#pragma once
// Sharing the service's home page from a person's page or a friend's detail: the texts and
// addresses, the share sheet while it is open, and what each of the sheet's targets sends.
//
// Targets: a WeChat chat or the moments get a web-page message (from a person's page the
// moments' title ends in a line break) with the logo's thumbnail, fetched first; QQ and Qzone a news message whose
// preview is the thumbnail's address; Sina Weibo the description, a space and the home page,
// with the logo itself, fetched first, and an authorisation request (the redirect address,
// scope "all") without an access token; "复制链接" puts the home page on the pasteboard and
// shows "已复制" for 3 seconds near the bottom of the page. A picture that cannot be fetched
// leaves the message without it. Every target but Tencent Weibo first closes the sheet;
// Tencent Weibo does nothing and the sheet stays.
//
// From the personal centre (ShareOrigin::PersonalCenter) the same, but both WeChat titles are
// the plain title, and the Weibo message carries the user information of
// kPersonalCenterWeiboInfo.

#include <memory>
#include <string>

#include "app/shareWechatMenuView.h"
#include "platform/core/JsonFwd.h"

namespace platform {
class View;
}

namespace muyou {

// Where a share starts: the texts differ a little (see above).
enum class ShareOrigin { PersonPage, PersonalCenter };

// The share texts and addresses.
struct UserPageShare {
    static constexpr const char* kTitle = "沐柚,时间交易平台!快来出租!";
    static constexpr const char* kDescription = "沐柚,出租你的时间,时间就是金钱!约饭逛街电影K歌聊天伴游想租就租...";
    // The settings "ServiceHomePageURL" (ends in "/"), "ShareLogoURL" and "WeiboRedirectURI".
    static std::string serviceHomePageURL();
    static std::string shareLogoURL();
    static std::string weiboRedirectURI();
    // The setting "DefaultHeadImageURL": the picture host's default head image, which opens no
    // viewer.
    static std::string defaultHeadImageURL();
    // The setting "QQAppId": the app id the QQ shares go under.
    static std::string qqAppId();
    // The setting "UserPageQQAppId" ("1637205948" unless set): the QQ app id a person's page
    // registers its shares under.
    static std::string userPageQQAppId();
    // The user information of the personal centre's Weibo message.
    static platform::Json personalCenterWeiboInfo();
};

// The share sheet of one page: at most one open; a new opening drops the one before at once.
// The page's destructor takes whatever is left off the window.
class ServiceShareSheet {
public:
    ServiceShareSheet() = default;
    ~ServiceShareSheet();
    ServiceShareSheet(const ServiceShareSheet&) = delete;
    ServiceShareSheet& operator=(const ServiceShareSheet&) = delete;

    // Drops any sheet still shown, then presents a new one for `delegate`.
    void open(std::weak_ptr<shareWechatMenuViewDelegate> delegate);
    // Slides the open sheet away; nothing when none is open.
    void close();
    // The sheet's answer for a tapped target: closes the sheet (except for Tencent Weibo) and
    // sends the share; `page` is the view the copy toast shows on.
    void clicked(int buttonType, platform::View& page, ShareOrigin origin = ShareOrigin::PersonPage);

    shareWechatMenuView* sheet() const { return shown_ ? shown_->sheet.get() : nullptr; }
    platform::View* cover() const { return shown_ ? shown_->cover.get() : nullptr; }

private:
    void drop();

    std::shared_ptr<ShareSheetPresentation> shown_;
};

// Sends the share for one target (ShareTarget); Tencent Weibo and "取消" send nothing.
void sendServiceShare(int buttonType, platform::View& page, ShareOrigin origin = ShareOrigin::PersonPage);

}  // namespace muyou
