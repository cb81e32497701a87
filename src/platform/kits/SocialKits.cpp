/*
 * Sends requests to WeChat, QQ and Weibo and turns their answers into delegate calls. A send call
 * journals its arguments, checks that the request can go out and gives OtherApps a closure; the
 * closure turns the user's answer into a URL whose scheme is built from the app's ID. The matching
 * handleOpenURL recognises that scheme, parses the URL and informs the delegate. State is kept per
 * kit for the whole process, and an ID must be set before a request is sent, because both the
 * checks and the answer's scheme depend on it. A WeChat payment can take a longer way, through an
 * HTTP service that decides the final answer.
 */
#include "platform/kits/SocialKits.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/core/RunLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/XmlReader.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/KitUrl.h"
#include "platform/kits/OtherApps.h"

namespace platform::kits {

namespace {

// The appId doubles as the scheme of WeChat's answer URLs. registerApp refuses an empty ID, so an
// empty value here means that nothing has been registered.
struct WeChatState {
    std::string appId;
    std::string description;
    bool installed = true;
    bool supported = true;
};
// Built on first use, so it is ready however early another static object calls a kit. A reset
// assigns into the same object and leaves references to it valid.
WeChatState& wechatState() {
    static WeChatState state;
    return state;
}

struct QQState {
    bool installed = true;
    bool supported = true;
    std::string appId;   // of the last auth object created: the share answers' scheme
    // Number of the next authorisation. Each accepted authorize call takes one, so several
    // requests waiting at once, even from one auth object, can be told apart.
    int nextAuth = 1;
    // Authorisations waiting for QQ's answer, by the number their URL carries.
    std::map<int, std::weak_ptr<QQAuth>> pending;
    // What a granted auth object's getUserInfo answers, set when the grant was decided.
    struct UserInfo {
        Json json;
        int retCode = 0;
    };
    // Filled by the answer closure and emptied by QQKit::handleOpenURL under the same number as
    // `pending`. The user information goes this way because the answer URL does not carry it.
    std::map<int, UserInfo> grantedUserInfo;
};
QQState& qqState() {
    static QQState state;
    return state;
}

struct WeiboState {
    bool debug = false;
    std::string appKey;
};
WeiboState& weiboState() {
    static WeiboState state;
    return state;
}

// Accepts the text only when all of it is a number that fits an int. "-4" gives -4; "12x", "+5",
// an empty string and an overflowing number give nullopt.
std::optional<int> parseInt(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

const char* yesNo(bool on) { return on ? "true" : "false"; }

// Uses the run loop's clock, the one QQAuth::isSessionValid compares against, so both sides agree
// on the time.
WallTime expiryAfter(int seconds) {
    return RunLoop::main().clock().now() + std::chrono::seconds(seconds);
}

// Pays with the WeChat Pay service at `base`, as WeChat does once the payer confirms: the
// payment's fields and signature as a form to "pay/confirm". The app hears the service's answer:
// success only when it answers return_code SUCCESS; a refusal with the service's words, and no
// answer, as a common failure.
void payWithService(const std::string& base, const wechat::PayRequest& pay) {
    // The path is appended to `base` as it stands, so `base` has to end with a slash.
    auto request = http::Request::formPost(base + "pay/confirm");
    // These are the six fields that sendReq put into the expected signature, followed by the
    // signature itself. A name or value that differed between the two places would make the
    // service compute another signature.
    request->setField("appid", pay.openID);
    request->setField("noncestr", pay.nonceStr);
    request->setField("package", pay.package);
    request->setField("partnerid", pay.partnerId);
    request->setField("prepayid", pay.prepayId);
    request->setField("timestamp", std::to_string(pay.timeStamp));
    request->setField("sign", pay.sign);
    // Delivers the URL itself, because the closure given to OtherApps has already returned by the
    // time the service replies. Captures nothing, so the completion and failure handlers can each
    // hold a copy.
    const auto answer = [](int errCode, std::string errStr, std::string returnKey) {
        wechat::Response response;
        response.kind = wechat::Response::Kind::Pay;
        response.errCode = errCode;
        response.errStr = std::move(errStr);
        response.returnKey = std::move(returnKey);
        OtherApps::shared().deliver(weChatAnswerURL(response), std::string(otherAppName(OtherApp::WeChat)));
    };
    // Copies the prepay ID, since `pay` is a reference that need not outlive this function, while
    // the reply comes later.
    request->setCompletion([answer, prepayId = pay.prepayId](const http::Response& response) {
        // With another status or unreadable XML there is no reply, every field reads as empty, and
        // the answer falls through to the refusal below.
        const auto reply = response.status == 200 ? readXmlLeaves(response.bodyText()) : std::nullopt;
        const auto field = [&](const char* name) -> std::string {
            if (!reply) return {};
            const auto it = reply->find(name);
            return it == reply->end() ? std::string() : it->second;
        };
        if (field("return_code") == "SUCCESS") return answer(wechat::kSuccess, "", prepayId);
        logWarning("WeChat: the payment service refused a payment (status {})", response.status);
        const std::string words = field("return_msg");
        // The service's words reach the app only when they take 1 to 200 bytes; otherwise a fixed
        // text replaces them.
        answer(wechat::kErrCommon, words.empty() || words.size() > 200 ? "支付失败" : words, "");
    });
    request->setFailure([answer](const http::Failure& failure) {
        logWarning("WeChat: the payment service could not be reached: {}", failure.message);
        answer(wechat::kErrCommon, "网络连接出错", "");
    });
    request->start();
}

// The code an answer carries: its own, else the kit's code for its kind.
int answerCode(const OtherAppAnswer& answer, int grant, int cancel, int fail, int noNetwork) {
    // An explicit code outranks the kind: a Grant that carries a failure code yields the failure.
    // Callers therefore test the returned code, not the kind, before they add tokens or other
    // success data.
    if (answer.code) return *answer.code;
    switch (answer.kind) {
    case AnswerKind::Grant: return grant;
    case AnswerKind::Cancel: return cancel;
    case AnswerKind::Fail: return fail;
    case AnswerKind::NoNetwork: return noNetwork;
    }
    return fail;
}

std::string orDefault(const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

}  // namespace

// ---------------------------------------------------------------- WeChat

bool WeChatKit::registerApp(const std::string& appId, const std::string& description) {
    KitJournal::shared().record("wechat", "registerApp", {appId});
    // An empty ID leaves an earlier registration in place.
    if (appId.empty()) return false;
    wechatState().appId = appId;
    wechatState().description = description;
    return true;
}

const std::string& WeChatKit::appId() { return wechatState().appId; }

bool WeChatKit::isWXAppInstalled() { return wechatState().installed; }
// An app that is not installed supports nothing, whatever setWXAppSupportApi was told.
bool WeChatKit::isWXAppSupportApi() { return wechatState().installed && wechatState().supported; }
void WeChatKit::setWXAppInstalled(bool installed) { wechatState().installed = installed; }
void WeChatKit::setWXAppSupportApi(bool supported) { wechatState().supported = supported; }

// Returns true once the request has been handed to OtherApps, which says nothing of its outcome;
// that comes back through handleOpenURL. The journal entry is written before the checks, so
// refused requests appear there too.
bool WeChatKit::sendReq(const wechat::Request& request) {
    auto& journal = KitJournal::shared();
    const bool ready = isRegistered() && isWXAppInstalled() && isWXAppSupportApi();
    if (const auto* auth = std::get_if<wechat::AuthRequest>(&request)) {
        journal.record("wechat", "sendReq", {"auth", auth->scope, auth->state});
        if (!ready) return false;
        // The closure keeps its own copy of the request, because the caller's object may be gone
        // when the user answers.
        OtherApps::shared().send(OtherApp::WeChat, "auth", "微信授权", [auth = *auth](const OtherAppAnswer& answer) {
            wechat::Response response;
            response.kind = wechat::Response::Kind::Auth;
            response.errCode = answerCode(answer, wechat::kSuccess, wechat::kErrUserCancel, wechat::kErrAuthDeny,
                                          wechat::kErrCommon);
            response.errStr = answer.errStr;
            // Echoes the state the app sent, so that the app can match the answer to its request,
            // unless the answer brings a state of its own.
            response.state = answer.state.value_or(auth.state);
            if (response.errCode == wechat::kSuccess) response.code = orDefault(answer.authCode, kStandinWeChatCode);
            return weChatAnswerURL(response);
        });
        return true;
    }
    if (const auto* pay = std::get_if<wechat::PayRequest>(&request)) {
        journal.record("wechat", "sendReq", {"pay", pay->partnerId, pay->prepayId, std::to_string(pay->timeStamp)});
        if (!ready || pay->partnerId.empty() || pay->prepayId.empty() || pay->nonceStr.empty() || pay->sign.empty()) {
            return false;
        }
        // Signs the request's own fields with the key from the settings. The signature sent by the
        // app must match exactly, so the names and the timestamp's decimal form have to stay as
        // the app's signer wrote them.
        const std::string expected =
            wechat::paySign({{"appid", pay->openID}, {"noncestr", pay->nonceStr}, {"package", pay->package},
                             {"partnerid", pay->partnerId}, {"prepayid", pay->prepayId},
                             {"timestamp", std::to_string(pay->timeStamp)}},
                            Settings::string(wechat::kPayKeySetting));
        // A wrong signature does not make sendReq return false. The request still goes out, and
        // the app then hears kErrCommon whichever answer the user picks, a cancellation included.
        const bool signedRight = expected == pay->sign;
        OtherApps::shared().send(OtherApp::WeChat, "pay", "微信支付: " + pay->prepayId,
                                 [signedRight, pay = *pay](const OtherAppAnswer& answer) {
            wechat::Response response;
            response.kind = wechat::Response::Kind::Pay;
            if (signedRight) {
                response.errCode = answerCode(answer, wechat::kSuccess, wechat::kErrUserCancel, wechat::kErrCommon,
                                              wechat::kErrCommon);
                response.errStr = answer.errStr;
            } else {
                response.errCode = wechat::kErrCommon;
                response.errStr = "签名错误";
            }
            // Reached with success only for a right signature and a confirmed payment, so
            // cancelled or wrongly signed payments do not get to the payment service.
            if (response.errCode == wechat::kSuccess) {
                const std::string service = Settings::string(wechat::kPayServiceSetting);
                if (!service.empty()) {
                    // The payer confirmed: what the app hears is what the service answers.
                    payWithService(service, pay);
                    // No answer URL exists yet. payWithService delivers one when the service
                    // replies or cannot be reached.
                    return std::string();
                }
                // Without a configured service the confirmation alone counts as payment, and the
                // prepay ID goes back as the return key, as it does after a SUCCESS from the
                // service.
                response.returnKey = pay.prepayId;
            }
            return weChatAnswerURL(response);
        });
        return true;
    }
    // Whatever was not caught above must be a message; std::get throws std::bad_variant_access
    // otherwise. A new kind of request needs its own branch before this line.
    const auto& message = std::get<wechat::SendMessageRequest>(request);
    const char* scene = message.scene == wechat::Scene::Timeline ? "timeline" : "session";
    std::string summary;
    // Records whether the message has the content its kind needs: a link for a web page, bytes for
    // an image. The title may be empty in both cases.
    bool complete = false;
    if (const auto* page = std::get_if<wechat::WebPageMessage>(&message.message)) {
        journal.record("wechat", "sendReq", {"webpage", scene, page->title, page->webpageUrl, page->description,
                                             std::to_string(page->thumbData.size()) + " bytes"});
        complete = !page->webpageUrl.empty();
        summary = page->title;
    } else {
        const auto& image = std::get<wechat::ImageMessage>(message.message);
        journal.record("wechat", "sendReq", {"image", scene, image.title, std::to_string(image.imageData.size()) + " bytes"});
        complete = !image.imageData.empty();
        summary = image.title;
    }
    if (!ready || !complete) return false;
    summary = (message.scene == wechat::Scene::Timeline ? "分享到朋友圈: " : "分享给微信好友: ") + summary;
    OtherApps::shared().send(OtherApp::WeChat, "share", summary, [](const OtherAppAnswer& answer) {
        wechat::Response response;
        response.kind = wechat::Response::Kind::SendMessage;
        response.errCode = answerCode(answer, wechat::kSuccess, wechat::kErrUserCancel, wechat::kErrSentFail,
                                      wechat::kErrCommon);
        response.errStr = answer.errStr;
        return weChatAnswerURL(response);
    });
    return true;
}

bool WeChatKit::handleOpenURL(const std::string& url, wechat::ResponseDelegate* delegate) {
    // URL schemes ignore case, so the ID is lowered before it is compared. False means the URL is
    // not for this kit; past this point the kit claims the URL and returns true even if it cannot
    // use it.
    if (appId().empty() || schemeOf(url) != lowerCase(appId())) return false;
    KitJournal::shared().record("wechat", "handleOpenURL", {maskedUrl(url)});
    const auto parsed = KitUrl::parse(url);
    if (!parsed) return true;
    wechat::Response response;
    if (parsed->host == "oauth") response.kind = wechat::Response::Kind::Auth;
    else if (parsed->host == "sendmsg") response.kind = wechat::Response::Kind::SendMessage;
    else if (parsed->host == "pay") response.kind = wechat::Response::Kind::Pay;
    else return true;
    const auto errCode = parseInt(parsed->value("errCode"));
    // An answer without a readable errCode is dropped and the delegate hears nothing. Falling back
    // to 0 would report a success that nobody sent.
    if (!errCode) return true;
    response.errCode = *errCode;
    response.errStr = parsed->value("errStr").value_or("");
    response.code = parsed->value("code").value_or("");
    response.state = parsed->value("state").value_or("");
    response.returnKey = parsed->value("returnKey").value_or("");
    if (delegate) delegate->onResp(response);
    return true;
}

// Back to unregistered, installed and supported.
void WeChatKit::reset() { wechatState() = {}; }

// The counterpart of WeChatKit::handleOpenURL: the host names the kind, and each parameter added
// here is read there under the same name. An Auth response with code "C1", state "s" and errCode 0
// gives host oauth with code=C1, state=s and errCode=0. Change both functions together.
std::string weChatAnswerURL(const wechat::Response& response) {
    KitUrl url;
    url.scheme = WeChatKit::appId();
    switch (response.kind) {
    case wechat::Response::Kind::Auth:
        url.host = "oauth";
        if (!response.code.empty()) url.add("code", response.code);
        url.add("state", response.state);
        break;
    case wechat::Response::Kind::SendMessage: url.host = "sendmsg"; break;
    case wechat::Response::Kind::Pay:
        url.host = "pay";
        url.add("returnKey", response.returnKey);
        break;
    }
    url.add("errCode", std::to_string(response.errCode));
    if (!response.errStr.empty()) url.add("errStr", response.errStr);
    return url.str();
}

// ---------------------------------------------------------------- QQ

std::shared_ptr<QQAuth> QQAuth::create(const std::string& appId, std::weak_ptr<qq::SessionDelegate> delegate) {
    KitJournal::shared().record("qq", "createAuth", {appId});
    // Sharing has no auth object to take an ID from, so the latest non-empty one is kept for it.
    if (!appId.empty()) qqState().appId = appId;
    // The object has to be owned by a shared_ptr, because authorize and getUserInfo call
    // weak_from_this, which would otherwise give an empty pointer and lose the answer.
    return std::shared_ptr<QQAuth>(new QQAuth(appId, std::move(delegate)));
}

QQAuth::QQAuth(std::string appId, std::weak_ptr<qq::SessionDelegate> delegate)
    : appId_(std::move(appId)), delegate_(std::move(delegate)) {}

// Starts an authorisation and returns true once it is under way. The token, open ID and expiry are
// filled in later by QQKit::handleOpenURL, which finds this object by the number stored in
// `pending`. `inSafari` goes to the journal and has no other effect.
bool QQAuth::authorize(const std::vector<std::string>& permissions, bool inSafari) {
    KitJournal::shared().record("qq", "authorize", {KitJournal::joined(permissions), yesNo(inSafari)});
    if (appId_.empty() || !QQKit::isQQInstalled()) return false;
    permissions_ = permissions;
    auto& state = qqState();
    const int key = state.nextAuth++;
    // Held weakly, so a waiting request does not keep the object alive. If the app drops it, the
    // answer finds an expired pointer and is ignored.
    state.pending[key] = weak_from_this();
    // Captures the number and the ID by value instead of `this`, as the auth object may be
    // destroyed before the user answers.
    OtherApps::shared().send(OtherApp::QQ, "auth", "QQ授权", [key, appId = appId_](const OtherAppAnswer& answer) {
        KitUrl url;
        url.scheme = "tencent" + appId;
        url.host = "auth";
        url.add("request", std::to_string(key));
        // The kind alone decides here; a code set on the answer has no effect on a QQ
        // authorisation.
        switch (answer.kind) {
        case AnswerKind::Grant:
            url.add("result", "grant");
            url.add("access_token", orDefault(answer.accessToken, kStandinQQAccessToken));
            url.add("openid", orDefault(answer.openId, kStandinQQOpenId));
            url.add("expires_in", std::to_string(answer.expiresIn.value_or(kStandinExpiresIn)));
            // Must be stored before the URL is returned, since handleOpenURL picks it up when that
            // URL is opened. A null userInfo is replaced by an object holding a default nickname.
            qqState().grantedUserInfo[key] = {answer.userInfo.is_null() ? Json{{"nickname", kStandinQQNickname}} : answer.userInfo,
                                              answer.userInfoRetCode};
            break;
        case AnswerKind::Cancel: url.add("result", "cancel"); break;
        case AnswerKind::Fail: url.add("result", "fail"); break;
        case AnswerKind::NoNetwork: url.add("result", "nonetwork"); break;
        }
        return url.str();
    });
    return true;
}

// Refuses at once without an access token; otherwise the delegate hears the result in a later turn
// of the main run loop, not inside this call.
bool QQAuth::getUserInfo() {
    KitJournal::shared().record("qq", "getUserInfo", {});
    if (accessToken_.empty()) return false;
    // Captures weakly, so the answer is dropped if the object or its delegate is gone by then. The
    // return code and user information are read when the task runs, not when getUserInfo was
    // called.
    RunLoop::main().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        auto delegate = self->delegate_.lock();
        if (!delegate) return;
        qq::UserInfoResponse response;
        if (self->userInfoRetCode_ != 0) {
            response.retCode = self->userInfoRetCode_;
            response.errorMsg = "user information unavailable";
        } else {
            response.jsonResponse = self->userInfo_;
        }
        delegate->getUserInfoResponse(response);
    });
    return true;
}

bool QQAuth::isSessionValid() const {
    // The expiry must lie strictly in the future: a token granted with expires_in 0 expires at the
    // current moment and is not valid even then.
    return !accessToken_.empty() && expirationDate_ && *expirationDate_ > RunLoop::main().clock().now();
}

bool QQKit::isQQInstalled() { return qqState().installed; }
bool QQKit::isQQSupportApi() { return qqState().installed && qqState().supported; }
void QQKit::setQQInstalled(bool installed) { qqState().installed = installed; }
void QQKit::setQQSupportApi(bool supported) { qqState().supported = supported; }

namespace {

// Shared by both QQ targets, which differ in journal name and in the prefix of the summary. The
// checks run in order, so when several things are wrong the first one decides the result: with QQ
// missing and the URL empty, the caller gets QQNotInstalled.
qq::SendResult sendNewsTo(const char* call, const char* target, const qq::NewsObject& news) {
    KitJournal::shared().record("qq", call, {news.title, news.url, news.description, news.previewImageURL});
    auto& state = qqState();
    if (!state.installed) return qq::SendResult::QQNotInstalled;
    if (!state.supported) return qq::SendResult::QQNotSupportApi;
    if (news.url.empty()) return qq::SendResult::MessageContentInvalid;
    // The ID comes from QQAuth::create, so an auth object with a non-empty ID has to be created
    // before anything can be shared.
    if (state.appId.empty()) return qq::SendResult::AppNotRegistered;
    OtherApps::shared().send(OtherApp::QQ, "share", std::string(target) + news.title,
                             [appId = state.appId](const OtherAppAnswer& answer) {
                                 KitUrl url;
                                 url.scheme = "tencent" + appId;
                                 url.host = "share";
                                 // A grant gives 0, a cancellation -4, and a failure or missing
                                 // network -1, unless the answer has a code of its own.
                                 url.add("result", std::to_string(answerCode(answer, 0, -4, -1, -1)));
                                 return url.str();
                             });
    return qq::SendResult::Sent;
}

}  // namespace

qq::SendResult QQKit::sendNews(const qq::NewsObject& news) { return sendNewsTo("sendNews", "分享到QQ: ", news); }

qq::SendResult QQKit::sendNewsToQZone(const qq::NewsObject& news) {
    return sendNewsTo("sendNewsToQZone", "分享到QQ空间: ", news);
}

bool QQKit::handleOpenURL(const std::string& url) {
    const auto scheme = schemeOf(url);
    // "tencent" has 7 letters, so a scheme of just that length names no app. Any other ID is
    // accepted here and compared with the waiting auth object further down.
    if (!scheme.starts_with("tencent") || scheme.size() == 7) return false;
    KitJournal::shared().record("qq", "handleOpenURL", {maskedUrl(url)});
    const auto parsed = KitUrl::parse(url);
    // A share answer, whose host is "share", ends here: the kit claims it and calls no delegate.
    if (!parsed || parsed->host != "auth") return true;
    auto& state = qqState();
    const auto key = parseInt(parsed->value("request"));
    if (!key) return true;
    const auto found = state.pending.find(*key);
    if (found == state.pending.end()) return true;
    // Lock before erasing, because `found` is invalid afterwards. The entry and its user
    // information are both taken out before any delegate runs, so each number is answered once,
    // and a delegate may start a new authorisation without disturbing this one.
    auto auth = found->second.lock();
    state.pending.erase(found);
    auto granted = state.grantedUserInfo.extract(*key);
    // The answer must carry the ID of the object that asked. On a mismatch the waiting entry is
    // already gone, so the request cannot be answered again.
    if (!auth || "tencent" + lowerCase(auth->appId_) != scheme) return true;

    const auto result = parsed->value("result").value_or("");
    const auto token = parsed->value("access_token").value_or("");
    // A grant without a token is handled as a failed login, through the code below.
    if (result == "grant" && !token.empty()) {
        auth->accessToken_ = token;
        auth->openId_ = parsed->value("openid").value_or("");
        // A missing or unreadable lifetime counts as 0 seconds, which leaves a session that
        // isSessionValid reports as expired.
        auth->expirationDate_ = expiryAfter(parseInt(parsed->value("expires_in")).value_or(0));
        // Empty when nothing was stored under this number; the object then keeps the user
        // information it had.
        if (granted) {
            auth->userInfo_ = granted.mapped().json;
            auth->userInfoRetCode_ = granted.mapped().retCode;
        }
        // Called after all fields are set, so the delegate can call getUserInfo straight from
        // tencentDidLogin.
        if (auto delegate = auth->delegate_.lock()) delegate->tencentDidLogin();
        return true;
    }
    // Every outcome but a grant ends the session, even one still valid from an earlier login. With
    // the token gone, getUserInfo refuses, so the old user information is no longer handed out.
    auth->accessToken_.clear();
    auth->openId_.clear();
    auth->expirationDate_.reset();
    auto delegate = auth->delegate_.lock();
    if (!delegate) return true;
    // The flag tells a cancellation from the rest: "fail", an unknown result and a missing one all
    // give false.
    if (result == "nonetwork") delegate->tencentDidNotNetWork();
    else delegate->tencentDidNotLogin(result == "cancel");
    return true;
}

// Also forgets the waiting authorisations and starts their numbering at 1 again.
void QQKit::reset() { qqState() = {}; }

// ---------------------------------------------------------------- Weibo

void WeiboKit::enableDebugMode(bool on) {
    KitJournal::shared().record("weibo", "enableDebugMode", {yesNo(on)});
    weiboState().debug = on;
}

bool WeiboKit::debugMode() { return weiboState().debug; }

bool WeiboKit::registerApp(const std::string& appKey) {
    KitJournal::shared().record("weibo", "registerApp", {appKey});
    if (appKey.empty()) return false;
    weiboState().appKey = appKey;
    return true;
}

const std::string& WeiboKit::appKey() { return weiboState().appKey; }

// Handles two kinds of request: a bare authorisation, and a message that may bring an
// authorisation along. Both are journalled before they are checked, and both give the request's
// user information back with the answer.
bool WeiboKit::sendRequest(const weibo::Request& request) {
    auto& journal = KitJournal::shared();
    if (const auto* auth = std::get_if<weibo::AuthorizeRequest>(&request)) {
        journal.record("weibo", "sendRequest", {"auth", auth->redirectURI, auth->scope, auth->userInfo.dump()});
        if (!isRegistered()) return false;
        OtherApps::shared().send(OtherApp::Weibo, "auth", "微博授权", [requestInfo = auth->userInfo](const OtherAppAnswer& answer) {
            weibo::Response response;
            response.kind = weibo::Response::Kind::Authorize;
            // A missing network is reported as kSentFail, whereas a refusal during authorisation
            // is kAuthDeny.
            response.statusCode = answerCode(answer, weibo::kSuccess, weibo::kUserCancel, weibo::kAuthDeny, weibo::kSentFail);
            response.requestUserInfo = requestInfo;
            if (response.statusCode == weibo::kSuccess) {
                response.accessToken = orDefault(answer.accessToken, kStandinWeiboAccessToken);
                response.userID = orDefault(answer.openId, kStandinWeiboUid);
                // The lifetime is stored as text because weiboAnswerURL copies string members
                // only; a number would be left out of the URL and the app would get no expiry
                // date.
                response.userInfo = Json{{"access_token", response.accessToken},
                                         {"uid", response.userID},
                                         {"expires_in", std::to_string(answer.expiresIn.value_or(kStandinExpiresIn))}};
            }
            return weiboAnswerURL(response);
        });
        return true;
    }
    const auto& send = std::get<weibo::SendMessageRequest>(request);
    // An absent image and an empty one both count as 0 bytes, so neither makes a message without
    // text worth sending.
    const auto imageBytes = send.message.imageObject ? send.message.imageObject->imageData.size() : 0;
    // Recorded: "message", the text, the image's size; then, when present, "auth" with the
    // authorisation's redirect URI and scope, the access token (masked) and the user information.
    std::vector<std::string> args{"message", send.message.text, std::to_string(imageBytes) + " bytes"};
    if (send.authRequest) args.insert(args.end(), {"auth", send.authRequest->redirectURI, send.authRequest->scope});
    // Shows that a token was given without writing the token itself to the journal.
    if (!send.accessToken.empty()) args.emplace_back(kMasked);
    if (!send.userInfo.is_null()) args.push_back(send.userInfo.dump());
    journal.record("weibo", "sendRequest", std::move(args));
    if (!isRegistered() || (send.message.text.empty() && imageBytes == 0)) return false;
    OtherApps::shared().send(OtherApp::Weibo, "share", "分享到新浪微博: " + send.message.text,
                             [requestInfo = send.userInfo](const OtherAppAnswer& answer) {
                                 weibo::Response response;
                                 response.kind = weibo::Response::Kind::SendMessage;
                                 response.statusCode = answerCode(answer, weibo::kSuccess, weibo::kUserCancel,
                                                                  weibo::kSentFail, weibo::kSentFail);
                                 response.requestUserInfo = requestInfo;
                                 return weiboAnswerURL(response);
                             });
    return true;
}

bool WeiboKit::handleOpenURL(const std::string& url, weibo::ResponseDelegate* delegate) {
    // The scheme is "wb" and the app key, compared in lower case. As with WeChat, false means the
    // URL is for someone else, and later returns of true cover URLs that are claimed but unusable.
    if (appKey().empty() || schemeOf(url) != "wb" + lowerCase(appKey())) return false;
    KitJournal::shared().record("weibo", "handleOpenURL", {maskedUrl(url)});
    const auto parsed = KitUrl::parse(url);
    if (!parsed || parsed->host != "response") return true;
    weibo::Response response;
    const auto kind = parsed->value("kind").value_or("");
    if (kind == "auth") response.kind = weibo::Response::Kind::Authorize;
    else if (kind == "message") response.kind = weibo::Response::Kind::SendMessage;
    else return true;
    const auto status = parseInt(parsed->value("statusCode"));
    // Without a readable status the delegate is not called, as there is no outcome to report.
    if (!status) return true;
    response.statusCode = *status;
    if (const auto info = parsed->value("requestUserInfo"); info && !info->empty()) {
        // Parses without exceptions. Text that is not JSON comes back as a discarded value, which
        // is turned into null so that the delegate gets an ordinary value.
        response.requestUserInfo = Json::parse(*info, nullptr, false);
        if (response.requestUserInfo.is_discarded()) response.requestUserInfo = nullptr;
    }
    const auto token = parsed->value("access_token");
    // Tokens are taken from authorisation answers alone; on a message answer the parameter is
    // ignored.
    if (response.kind == weibo::Response::Kind::Authorize && token && !token->empty()) {
        response.accessToken = *token;
        response.userID = parsed->value("uid").value_or("");
        const auto expiresIn = parsed->value("expires_in").value_or("");
        response.userInfo = Json{{"access_token", response.accessToken}, {"uid", response.userID}, {"expires_in", expiresIn}};
        // userInfo keeps the lifetime as the text received. The date is set only when that text is
        // a whole number, so "abc" leaves expirationDate at its default.
        if (const auto seconds = parseInt(expiresIn)) response.expirationDate = expiryAfter(*seconds);
    }
    if (delegate) delegate->didReceiveWeiboResponse(response);
    return true;
}

void WeiboKit::reset() { weiboState() = {}; }

// The counterpart of WeiboKit::handleOpenURL, which reads the same names back. The scheme uses the
// key registered when the answer is built, and handleOpenURL compares it with the key registered
// when the URL arrives.
std::string weiboAnswerURL(const weibo::Response& response) {
    KitUrl url;
    url.scheme = "wb" + WeiboKit::appKey();
    url.host = "response";
    url.add("kind", response.kind == weibo::Response::Kind::Authorize ? "auth" : "message");
    url.add("statusCode", std::to_string(response.statusCode));
    // Only a granted authorisation fills userInfo, so the token parameters are absent from
    // refusals and from message answers.
    if (response.userInfo.is_object()) {
        for (const char* key : {"access_token", "uid", "expires_in"}) {
            const auto found = response.userInfo.find(key);
            if (found != response.userInfo.end() && found->is_string()) url.add(key, found->get<std::string>());
        }
    }
    // Travels as JSON text and is parsed again on arrival; null is left out, which the reader
    // treats as no information.
    if (!response.requestUserInfo.is_null()) url.add("requestUserInfo", response.requestUserInfo.dump());
    return url.str();
}

}  // namespace platform::kits
