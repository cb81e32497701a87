/*
 * Turns a tap on a share target into a message for that target, and keeps track of the sheet the
 * tap came from. A tap enters through clicked(), which starts the sheet closing and passes the
 * target to sendServiceShare(). The WeChat and Weibo shares first fetch a picture and are sent
 * from the fetch's callback, after the tap has returned; the QQ shares and the copy are done
 * within the call. The sheet itself lives in shown_, which open(), close() and drop() share and
 * which outlasts the closing slide.
 */
#include "home/ServiceShare.h"

#include <fmt/format.h>
#include <functional>

#include "account/WeChatOAuth.h"

#include "net/AliImageFile.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/core/Pasteboard.h"
#include "platform/views/overlays/Toast.h"

namespace muyou {

namespace kits = platform::kits;

namespace {

// Fetches `url` without holding the loop and hands its bytes (empty on any failure) to `done`.
void fetchSharePicture(const std::string& url, std::function<void(std::string bytes)> done) {
    // Both handlers need `done`, so it moves once into a shared holder; moving it into one handler
    // would leave the other with an empty function.
    auto request = platform::http::Request::get(url);
    auto shared = std::make_shared<std::function<void(std::string)>>(std::move(done));
    request->setCompletion([shared](const platform::http::Response& response) {
        // A 200 without a body, or a 404 delivered here, hands on an empty string, so the share
        // still goes out, without its picture.
        const bool ok = response.status >= 200 && response.status < 300 && !response.body.empty();
        (*shared)(ok ? std::string(response.body.begin(), response.body.end()) : std::string());
    });
    request->setFailure([shared](const platform::http::Failure& failure) {
        platform::logf("the logo could not be fetched: {}", failure.message);
        (*shared)(std::string());
    });
    platform::http::Client::shared().start(request);
}

void sendWechat(bool moments, ShareOrigin origin) {
    // Worked out before the fetch and captured by value, because this function has returned by the
    // time the picture arrives.
    const bool titleBreak = moments && origin == ShareOrigin::PersonPage;
    fetchSharePicture(AliImageFile::getSmallThumbnail(UserPageShare::shareLogoURL()), [moments, titleBreak](std::string thumbnail) {
        kits::wechat::WebPageMessage message{
            .title = std::string(UserPageShare::kTitle) + (titleBreak ? "\n" : ""),
            .description = UserPageShare::kDescription,
            .thumbData = std::move(thumbnail),
            .webpageUrl = UserPageShare::serviceHomePageURL(),
        };
        kits::WeChatKit::sendReq(kits::wechat::SendMessageRequest{
            .message = std::move(message), .scene = moments ? kits::wechat::Scene::Timeline : kits::wechat::Scene::Session});
    });
}

// Nothing is fetched here: the message carries the thumbnail's address instead of its bytes.
void sendQQAndQZone(bool qzone) {
    const kits::qq::NewsObject news{
        .url = UserPageShare::serviceHomePageURL(),
        .title = UserPageShare::kTitle,
        .description = UserPageShare::kDescription,
        .previewImageURL = AliImageFile::getSmallThumbnail(UserPageShare::shareLogoURL()),
    };
    if (qzone) kits::QQKit::sendNewsToQZone(news);
    else kits::QQKit::sendNews(news);
}

void sendXweibo(ShareOrigin origin) {
    fetchSharePicture(UserPageShare::shareLogoURL(), [origin](std::string logo) {
        kits::weibo::Message message{.text = fmt::format("{} {}", UserPageShare::kDescription, UserPageShare::serviceHomePageURL()),
                                     .imageObject = std::nullopt};
        // An empty string means the fetch failed; imageObject then stays unset instead of holding
        // an image without data.
        if (!logo.empty()) message.imageObject = kits::weibo::ImageObject{.imageData = std::move(logo)};
        kits::WeiboKit::sendRequest(kits::weibo::SendMessageRequest{
            .message = std::move(message),
            .userInfo = origin == ShareOrigin::PersonalCenter ? UserPageShare::personalCenterWeiboInfo() : platform::Json(),
            .authRequest = kits::weibo::AuthorizeRequest{.redirectURI = UserPageShare::weiboRedirectURI(), .scope = "all", .userInfo = nullptr},
            .accessToken = {}});
    });
}

}  // namespace

// Each of these addresses is looked up on every call, so a changed setting applies from the next
// share on.
std::string UserPageShare::serviceHomePageURL() {
    return platform::Settings::string("ServiceHomePageURL", "https://www.muyou.example.com/");
}
std::string UserPageShare::shareLogoURL() {
    return platform::Settings::string("ShareLogoURL", "https://img.muyou.example.com/icon_logo.jpg?t1.4.1");
}
std::string UserPageShare::weiboRedirectURI() {
    return platform::Settings::string("WeiboRedirectURI", kits::weibo::kDefaultRedirectURI);
}
std::string UserPageShare::defaultHeadImageURL() {
    return platform::Settings::string("DefaultHeadImageURL", "https://img.muyou.example.com/image/vedirezezerErozavuvo.vav");
}

std::string UserPageShare::qqAppId() { return WeChatOAuth::qqAppId(); }
std::string UserPageShare::userPageQQAppId() { return platform::Settings::string("UserPageQQAppId", "1637205948"); }

platform::Json UserPageShare::personalCenterWeiboInfo() {
    return platform::Json{{"ShareMessageFrom", "PersonalCenterViewController"},
                          {"Other_Info_1", 123},
                          {"Other_Info_2", platform::Json::array({"obj1", "obj2"})},
                          {"Other_Info_3", {{"key1", "obj1"}, {"key2", "obj2"}}}};
}

// `page` serves the copy toast alone and is not handed to the fetching shares, so a picture that
// arrives late does not depend on the page still existing. Any value without a case falls to the
// default and sends nothing.
void sendServiceShare(int buttonType, platform::View& page, ShareOrigin origin) {
    switch (buttonType) {
    case kShareWechatSession: sendWechat(false, origin); return;
    case kShareWechatTimeline: sendWechat(true, origin); return;
    case kShareQQ: sendQQAndQZone(false); return;
    case kShareQZone: sendQQAndQZone(true); return;
    case kShareSinaWeibo: sendXweibo(origin); return;
    case kShareCopyURL:
        platform::Pasteboard::general().setString(UserPageShare::serviceHomePageURL());
        platform::Toast::show(page, "已复制", 3.0, platform::ToastPosition::Bottom);
        return;
    default: return;
    }
}

ServiceShareSheet::~ServiceShareSheet() { drop(); }

// The views are tested one by one because a finished close() empties both pointers while shown_
// still holds the presentation.
void ServiceShareSheet::drop() {
    if (!shown_) return;
    if (shown_->cover) shown_->cover->removeFromSuperview();
    if (shown_->sheet) shown_->sheet->removeFromSuperview();
    shown_.reset();
}

void ServiceShareSheet::open(std::weak_ptr<shareWechatMenuViewDelegate> delegate) {
    drop();
    // A tap on the cover closes the sheet (presentShareSheet); the next opening drops it.
    shown_ = presentShareSheet(std::move(delegate));
}

// shown_ stays set during the slide, so a new open() or the destructor can still take the views
// off midway. The callback holds the presentation weakly: if drop() has let go of the last
// reference, it does nothing; otherwise it clears both views, and sheet() and cover() return null
// from then on.
void ServiceShareSheet::close() {
    if (!shown_) return;
    const auto closing = shown_;
    const std::weak_ptr<ShareSheetPresentation> weakClosing = closing;
    closeShareSheet(closing, [weakClosing] {
        if (const auto closed = weakClosing.lock()) closed->sheet.reset(), closed->cover.reset();
    });
}

void ServiceShareSheet::clicked(int buttonType, platform::View& page, ShareOrigin origin) {
    // This test must come before close(), or the sheet would slide away for a target that sends
    // nothing.
    if (buttonType == kShareTencentWeibo) return;
    close();
    sendServiceShare(buttonType, page, origin);
}

}  // namespace muyou
