#pragma once
// The kits of the social apps the marketplace talks to: WeChat, QQ and Weibo. Each registers the
// app, says whether its app is installed and supports the kit's interface, sends requests that
// leave the app (authorisation, sharing) and decodes the answer its app sends back as a URL.
//
// A request that leaves the app is handed to the "other app" (OtherApps.h), which decides the
// answer (a test's script, the desktop's dialog, or later by hand) and hands the answer URL to
// the application (platform::Application::handleOpenURL, reaching the app delegate's openURL)
// on the main run loop, never inside the send call. The app delegate then gives the URL back to
// the kit it belongs to (handleOpenURL), which calls the delegate passed with it. The URL forms
// are the kits' own (OtherApps.h builds them, handleOpenURL reads them):
//   WeChat  "<appId>://oauth?code=..&state=..&errCode=..&errStr=.."
//           "<appId>://sendmsg?errCode=..&errStr=.."      "<appId>://pay?errCode=..&errStr=..&returnKey=.."
//   QQ      "tencent<appId>://auth?request=..&result=grant|cancel|fail|nonetwork&access_token=..&openid=..&expires_in=.."
//           "tencent<appId>://share?result=.."
//   Weibo   "wb<appKey>://response?kind=auth|message&statusCode=..&access_token=..&uid=..&expires_in=..&requestUserInfo=<json>"
// with every value percent-encoded.
//
// Every call the app makes is recorded in the KitJournal ("wechat", "qq", "weibo"); tokens,
// codes and image bytes are never recorded in clear (kMasked; a URL's secret query values too).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/PaySignature.h"

namespace platform::kits {

// ---------------------------------------------------------------- WeChat

namespace wechat {

// Where a message goes: a chat the user picks, or the user's moments.
enum class Scene { Session, Timeline };

// Error codes of a WeChat response.
inline constexpr int kSuccess = 0;
inline constexpr int kErrCommon = -1;
inline constexpr int kErrUserCancel = -2;
inline constexpr int kErrSentFail = -3;
inline constexpr int kErrAuthDeny = -4;
inline constexpr int kErrUnsupport = -5;

struct AuthRequest {
    std::string scope;   // e.g. "snsapi_userinfo,snsapi_base"
    std::string state;   // echoed back in the answer
};

struct WebPageMessage {
    std::string title;
    std::string description;
    std::string thumbData;    // image bytes; may be empty
    std::string webpageUrl;
};

struct ImageMessage {
    std::string title;
    std::string description;
    std::string thumbData;    // image bytes; may be empty
    std::string imageData;    // image bytes
};

struct SendMessageRequest {
    std::variant<WebPageMessage, ImageMessage> message;
    Scene scene = Scene::Session;
};

// A payment the user confirms in WeChat: an order placed with WeChat Pay beforehand (its prepay
// id) and signed by the merchant (`sign`, see paySign()).
struct PayRequest {
    std::string openID;      // the app id
    std::string partnerId;   // the merchant id
    std::string prepayId;
    std::string nonceStr;
    std::uint32_t timeStamp = 0;
    std::string package;     // "Sign=WXPay"
    std::string sign;
};

using Request = std::variant<AuthRequest, SendMessageRequest, PayRequest>;

// The WeChat Pay signature (platform/core/PaySignature.h).
using platform::payKeyLess;
inline std::string paySign(const platform::PayParameters& parameters, const std::string& merchantKey,
                           std::string* signedText = nullptr) {
    return platform::weChatPaySign(parameters, merchantKey, signedText);
}

// The setting holding the WeChat Pay merchant key, with which WeChat checks a payment's signature,
// and the base URL of the WeChat Pay service (ending in "/"). When that is set, a payment the payer
// confirms is paid there ("pay/confirm", the payment's fields as a form) and the answer is the
// service's: errCode 0 only when it took the payment, else -1 with its words ("网络连接出错" when
// it cannot be reached).
inline constexpr const char* kPayKeySetting = "WeChatPayKey";
inline constexpr const char* kPayServiceSetting = "WeChatPayURL";

struct Response {
    enum class Kind { SendMessage, Auth, Pay };
    Kind kind = Kind::SendMessage;
    int errCode = kSuccess;
    std::string errStr;
    // Auth: the authorisation code (empty unless errCode is 0) and the request's state.
    std::string code;
    std::string state;
    // Pay: the order's return key.
    std::string returnKey;
};

// What the app delegate passes with each URL.
class ResponseDelegate {
public:
    virtual ~ResponseDelegate() = default;
    virtual void onResp(const Response& response) = 0;
};

}  // namespace wechat

class WeChatKit {
public:
    // Registers the app under its open-platform app id (the answer URLs' scheme). False for an
    // empty id.
    static bool registerApp(const std::string& appId, const std::string& description = {});
    static const std::string& appId();
    static bool isRegistered() { return !appId().empty(); }

    // Whether the WeChat app is installed and supports the kit's interface. Both true at first;
    // tests and the desktop set them.
    static bool isWXAppInstalled();
    static bool isWXAppSupportApi();
    static void setWXAppInstalled(bool installed);
    static void setWXAppSupportApi(bool supported);

    // Sends a request to the WeChat app. False (and nothing leaves) when the app is not
    // registered, WeChat is not installed or does not support the interface, or a message
    // request carries no web page URL / no image data.
    static bool sendReq(const wechat::Request& request);

    // A payment request goes out only with every field filled; WeChat answers errCode -1 ("签名错误")
    // when its signature does not match the merchant key of the setting kPayKeySetting.
    // Decodes a URL of the kit's own ("<appId>://...") and calls delegate->onResp with it;
    // true when the URL was the kit's (also when it could not be read: then no call). False for
    // any other URL. A null delegate is allowed: the URL is taken and nothing is called.
    static bool handleOpenURL(const std::string& url, wechat::ResponseDelegate* delegate);

    static void reset();   // unrecorded
};

// ---------------------------------------------------------------- QQ

namespace qq {

// The permissions the app asks for at sign-in.
inline constexpr const char* kGetInfo = "get_info";
inline constexpr const char* kGetUserInfo = "get_user_info";
inline constexpr const char* kGetSimpleUserInfo = "get_simple_userinfo";

// The answer to getUserInfo(): retCode 0 with the user information ("nickname", "gender",
// "figureurl_qq_2", ...) as a JSON object, else an error code and message and a null object.
struct UserInfoResponse {
    int retCode = 0;
    std::string errorMsg;
    Json jsonResponse;
};

// The QQ service's answer to an interface request made through the kit: its return code and
// detail return code (0 and 0: done), its message and its JSON object.
struct APIResponse {
    int retCode = 0;
    int detailRetCode = 0;
    std::string errorMsg;
    Json jsonResponse;
};

// What the auth object tells its delegate (held weakly: a delegate gone hears nothing).
class SessionDelegate {
public:
    virtual ~SessionDelegate() = default;
    // The authorisation succeeded: the auth object now has its access token, open id and expiry.
    virtual void tencentDidLogin() = 0;
    // The authorisation failed; `cancelled` when the user refused it.
    virtual void tencentDidNotLogin(bool cancelled) = 0;
    virtual void tencentDidNotNetWork() = 0;
    virtual void getUserInfoResponse(const UserInfoResponse& response) { (void)response; }
    // The answer to an interface request; a delegate that makes none need not answer.
    virtual void cgiRequest(const APIResponse& response) { (void)response; }
};

// Share results: 0 sent; the others refused before anything left.
enum class SendResult { Sent = 0, QQNotInstalled = 1, QQNotSupportApi = 2, MessageContentInvalid = 3, AppNotRegistered = 4 };

struct NewsObject {
    std::string url;
    std::string title;
    std::string description;
    std::string previewImageURL;
};

}  // namespace qq

// The QQ authorisation object: one per screen that signs in with QQ, created with the QQ app id
// (the answer URLs' scheme is "tencent<appId>") and a delegate. Owned by the screen; the kit
// only keeps a weak reference while an authorisation is pending, so a screen gone before QQ
// answers ends the exchange silently.
class QQAuth : public std::enable_shared_from_this<QQAuth> {
public:
    static std::shared_ptr<QQAuth> create(const std::string& appId, std::weak_ptr<qq::SessionDelegate> delegate);

    const std::string& appId() const { return appId_; }
    const std::weak_ptr<qq::SessionDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<qq::SessionDelegate> delegate) { delegate_ = std::move(delegate); }

    // Asks the QQ app for an authorisation with these permissions (inSafari: through the
    // browser; both roads answer the same way here). False when QQ is not installed or the app
    // id is empty; then nothing is called back.
    bool authorize(const std::vector<std::string>& permissions, bool inSafari = false);
    // Asks the QQ service for the user's information; the answer comes to the delegate's
    // getUserInfoResponse on the main run loop (posted). False without an access token.
    bool getUserInfo();

    // Set by a granted authorisation; empty / none before and after a failed one.
    const std::string& accessToken() const { return accessToken_; }
    const std::string& openId() const { return openId_; }
    std::optional<WallTime> expirationDate() const { return expirationDate_; }
    const std::vector<std::string>& permissions() const { return permissions_; }
    bool isSessionValid() const;

private:
    friend class QQKit;
    friend class OtherApps;
    QQAuth(std::string appId, std::weak_ptr<qq::SessionDelegate> delegate);

    std::string appId_;
    std::weak_ptr<qq::SessionDelegate> delegate_;
    std::vector<std::string> permissions_;
    std::string accessToken_;
    std::string openId_;
    std::optional<WallTime> expirationDate_;
    Json userInfo_;   // what getUserInfo answers, from the grant
    int userInfoRetCode_ = 0;
};

class QQKit {
public:
    // Whether the QQ app is installed and supports the kit's interface. Both true at first; tests
    // and the desktop set them.
    static bool isQQInstalled();
    static bool isQQSupportApi();
    static bool isQQInstalledAndSupportApi() { return isQQInstalled() && isQQSupportApi(); }
    static void setQQInstalled(bool installed);
    static void setQQSupportApi(bool supported);

    // Shares news to a QQ chat or to Qzone, under the app id of the last QQAuth created (the
    // answer URLs' scheme). The answer, if any, comes back as a URL and is only taken.
    static qq::SendResult sendNews(const qq::NewsObject& news);
    static qq::SendResult sendNewsToQZone(const qq::NewsObject& news);

    // Takes a URL of the kit's own ("tencent<appId>://..."): an authorisation answer finishes the
    // pending authorisation it names and calls that auth object's delegate (nothing when the auth
    // object or its delegate is gone); a share answer is only taken. True for the kit's URLs,
    // false for any other.
    static bool handleOpenURL(const std::string& url);

    static void reset();   // unrecorded
};

// ---------------------------------------------------------------- Weibo

namespace weibo {

// The kit's default redirect page for authorisations.
inline constexpr const char* kDefaultRedirectURI = "https://api.weibo.com/oauth2/default.html";

// Status codes of a Weibo response.
inline constexpr int kSuccess = 0;
inline constexpr int kUserCancel = -1;
inline constexpr int kSentFail = -2;
inline constexpr int kAuthDeny = -3;
inline constexpr int kUserCancelInstall = -4;
inline constexpr int kUnsupport = -99;

struct AuthorizeRequest {
    std::string redirectURI = kDefaultRedirectURI;
    std::string scope;       // e.g. "all"
    Json userInfo;           // handed back in the response's requestUserInfo
};

struct ImageObject {
    std::string imageData;   // image bytes
};

struct Message {
    std::string text;
    std::optional<ImageObject> imageObject;
};

// A message, optionally with the authorisation Weibo asks for when the user has not granted
// one yet (and the access token of an earlier grant, if any).
struct SendMessageRequest {
    Message message;
    Json userInfo;
    std::optional<AuthorizeRequest> authRequest;
    std::string accessToken;
};

using Request = std::variant<AuthorizeRequest, SendMessageRequest>;

struct Response {
    enum class Kind { Authorize, SendMessage };
    Kind kind = Kind::Authorize;
    int statusCode = kSuccess;
    // An authorisation granted: {"access_token", "uid", "expires_in"} (texts). Anything else: an
    // empty object.
    Json userInfo = Json::object();
    Json requestUserInfo;    // the request's userInfo
    // An authorisation granted: the same three, read out.
    std::string accessToken;
    std::string userID;
    std::optional<WallTime> expirationDate;
};

class ResponseDelegate {
public:
    virtual ~ResponseDelegate() = default;
    virtual void didReceiveWeiboRequest(const Json& request) { (void)request; }
    virtual void didReceiveWeiboResponse(const Response& response) = 0;
};

}  // namespace weibo

class WeiboKit {
public:
    static void enableDebugMode(bool on);
    static bool debugMode();
    // Registers the app under its app key (the answer URLs' scheme is "wb<appKey>"). False for an
    // empty key.
    static bool registerApp(const std::string& appKey);
    static const std::string& appKey();
    static bool isRegistered() { return !appKey().empty(); }

    // Sends a request to the Weibo app. False (nothing leaves) when the app is not registered or
    // a message has neither text nor image data.
    static bool sendRequest(const weibo::Request& request);

    // A payment request goes out only with every field filled; WeChat answers errCode -1 ("签名错误")
    // when its signature does not match the merchant key of the setting kPayKeySetting.
    // Decodes a URL of the kit's own and calls delegate->didReceiveWeiboResponse; true when the
    // URL was the kit's (also when it could not be read: then no call).
    static bool handleOpenURL(const std::string& url, weibo::ResponseDelegate* delegate);

    static void reset();   // unrecorded
};

}  // namespace platform::kits
