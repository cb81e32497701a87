/*
 * Runs named requests against a local HTTP server and compares three records of each: what the
 * server received, what was logged and what the handler was given. A table row states a call with
 * its path, form fields, file parts, log lines and handler shape, and one test takes each row
 * through four outcomes: accepted, refused, undecodable and unreachable. The fixture points the
 * base URL at the server, and send() waits for the request's service to go before the result is
 * read. The tests after that look closer at a skipped request, the multipart contents and uploads
 * that cannot be prepared.
 */
#include "net/NamedRequests.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"

namespace muyou {
namespace {

namespace fs = std::filesystem;
using platform::Json;
using platform::test::Reply;
using Fields = std::vector<std::pair<std::string, std::string>>;
using Text = NamedRequests::Text;

// Expected as errDesc when no connection can be made; it is compared character for character.
constexpr const char* kTransportFailureText = "当前网络不好，请稍后再试一试";
// The two tokens differ so that a form field shows which source its token came from.
constexpr const char* S = "session-token-1";   // the signed-in session's token
constexpr const char* A = "argument-token-2";  // a token handed as an argument

// What a handler was given.
struct Received {
    // Counted rather than flagged, so that a handler called twice fails as surely as one not
    // called.
    int calls = 0;
    std::optional<Json> given;            // data or reply, for the shapes that take one
    std::optional<StatusManager> status;  // for the shapes that take one
};

// Recording handlers of each shape.
struct Handler {
    // Refers to the Received of the running send(), which must outlive each handler made from
    // here.
    Received& r;
    CommonRequestHandle dataStatus() const {
        // Captures the Received itself and not this: send() passes a temporary Handler, which is
        // gone by the time a reply arrives, and a captured this would then dangle.
        return [&r = r](const std::optional<Json>& given, const StatusManager& status) {
            ++r.calls;
            r.given = given;
            r.status = status;
        };
    }
    // The two shapes have the same signature; only the meaning of the first argument differs, so
    // one recorder serves both.
    CommonRequestReplyStatusHandle replyStatus() const { return dataStatus(); }
    CommonRequestReplyHandle reply() const {
        return [&r = r](const std::optional<Json>& reply) {
            ++r.calls;
            r.given = reply;
        };
    }
    CommonRequestStatusHandle status() const {
        return [&r = r](const StatusManager& status) {
            ++r.calls;
            r.status = status;
        };
    }
};

// What a request hands its handler, by shape.
enum class Receives {
    Data,           // (data, status): the reply's "data" when accepted
    Place,          // (data, status): the member "place" of the reply's "data" when accepted
    Status,         // (status)
    Reply,          // (reply): the whole reply when accepted
    ReplyStatus,    // (reply, status): the whole reply when accepted
    // Differs from Reply in one outcome: on a refusal the handler gets the refusing reply instead
    // of none.
    Decoded,        // (reply): the whole reply whenever it decodes
    DecodedStatus,  // (reply, status): the whole reply whenever it decodes
    Silent,         // (reply) when accepted; not called otherwise
};

// Silent counts as taking a reply; the outcomes in which it is not called are handled before this
// is asked.
bool takesReply(Receives r) { return r != Receives::Status; }
// For the shapes excluded here the test demands that Received::status stays unset.
bool takesStatus(Receives r) {
    return r != Receives::Reply && r != Receives::Decoded && r != Receives::Silent;
}

using ReplyKind = RequestOutcome::Kind;

// "count" sits beside "place" so that handing over the whole "data" and handing over only its
// "place" give different values.
const char* kAccepted = R"({"errorCode": 0, "errormsg": "好", "data": {"place": ["p1"], "count": 5}})";
// Carries "data" although it refuses, so a request that passed the data on without looking at
// errorCode would be caught.
const char* kRefused = R"({"errorCode": 3, "errormsg": "token错误", "data": {"place": ["p1"]}})";

// A file of the caller's, as the path uploads take them.
std::string callerFile(const std::string& name) {
    // Written to the documents folder, where temporaryImages() does not look, so the caller's own
    // files never count as leftovers.
    const auto path = platform::Sandbox::documents() / name;
    // The name is part of the content, which lets a test match a sent part to its file. The stream
    // is a temporary and closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << "\xff\xd8\xff\xe0 caller image " << name;
    return path.string();
}

// One image three times is enough for the table, which compares only the names of the parts; the
// order of different images has its own test.
NamedRequests::Images threeImages() {
    auto image = platform::Image::solid(platform::Color::red(), {40, 30});
    return {image, image, image};
}

// Image files left in the temporary folder.
int temporaryImages() {
    int count = 0;
    // Adds 1 for each match, since the comparison yields a bool. The iterator does not descend
    // into subfolders and throws if the temporary folder is missing.
    for (const auto& entry : fs::directory_iterator(platform::Sandbox::tmp())) count += entry.path().extension() == ".jpg";
    return count;
}

// What a request logs: its lines before sending ("{}" stands for its URL), and whether a refusal
// adds "webservice error!" and "st error msg:<errormsg>".
struct Logged {
    // Format patterns, filled in when a row is run; a line without "{}" comes out as it stands.
    std::vector<std::string> sent;
    bool refusal;
};

// These four must stay above kCases: objects of one source file are initialized in the order of
// their definitions, and the table copies them. The newline belongs to the logged text.
const Logged Standard{{"url={}\n"}, true};
const Logged UrlOnly{{"url={}\n"}, false};
const Logged RefusalsOnly{{}, true};
const Logged NoLines{{}, false};

struct Case {
    const char* name;
    // The row picks the handler shape itself by calling h.dataStatus(), h.reply() and so on, and
    // that choice has to agree with receives below.
    std::function<void(NamedRequests&, const Handler&)> call;
    const char* path;
    // Order counts, because the whole list is compared with the received form.
    Fields fields;  // as the server sees them, "token" included where it goes
    Receives receives;
    Logged logged;
    // Empty for a request that sends no files.
    std::vector<std::string> parts = {};  // names of the file parts, in order
    // When false, the row runs with the session cleared and no token set.
    bool signedIn = true;
};

using N = NamedRequests&;
using H = const Handler&;
using R = Receives;

// Fields stand in the order sent, which need not be the order of the arguments:
// getQQLoginWithToken takes the access token first but sends openid first. Keys are compared
// letter for letter, so spellings such as isSingn and jsonObejct belong to the expected form. An
// argument given as std::nullopt leaves its field out altogether. Signed out, login still sends a
// token field while updateUserInfo drops it, so the two cannot share one rule for the session
// token.
const Case kCases[] = {
    // Account, sign-in and profile: token from the session.
    {"getPhoneCode for sign-up", [](N n, H h) { n.getPhoneCode("13800000000", true, h.dataStatus()); },
     "user/getphonecode", {{"token", S}, {"phone", "13800000000"}, {"isSingn", "1"}}, R::Data, Standard},
    {"getPhoneCode for a lost password", [](N n, H h) { n.getPhoneCode("13800000000", false, h.dataStatus()); },
     "user/getphonecode", {{"token", S}, {"phone", "13800000000"}}, R::Data, Standard},
    {"signup", [](N n, H h) { n.signup("13800000000", "pw1", "1234", h.dataStatus()); }, "user/signup",
     {{"token", S}, {"phone", "13800000000"}, {"pwd", "pw1"}, {"phoneCode", "1234"}}, R::Data, Standard},
    {"login", [](N n, H h) { n.login("13800000000", "pw1", h.dataStatus()); }, "user/login",
     {{"token", S}, {"phone", "13800000000"}, {"pwd", "pw1"}}, R::Data, Standard},
    {"login signed out", [](N n, H h) { n.login("13800000000", "pw1", h.dataStatus()); }, "user/login",
     {{"token", ""}, {"phone", "13800000000"}, {"pwd", "pw1"}}, R::Data, Standard, {}, false},
    {"changepassword", [](N n, H h) { n.changepassword("old1", "new1", h.dataStatus()); }, "user/updatePassword",
     {{"token", S}, {"oldPwd", "old1"}, {"pwd", "new1"}}, R::Data, Standard},
    {"losepassword", [](N n, H h) { n.losepassword("13800000000", "1234", "pw1", h.dataStatus()); }, "user/findPwd",
     {{"token", S}, {"phone", "13800000000"}, {"phoneCode", "1234"}, {"pwd", "pw1"}}, R::Data, Standard},
    {"queryPersonalfind", [](N n, H h) { n.queryPersonalfind("21", "r1", "2", "1", "10", h.dataStatus()); },
     "queryPersonalfind2.do",
     {{"token", S}, {"area", "21"}, {"rentalrange", "r1"}, {"gender", "2"}, {"pageNum", "1"}, {"pageSize", "10"}},
     R::Data, Standard},
    {"queryPersonalfind without range and gender",
     [](N n, H h) { n.queryPersonalfind("21", std::nullopt, std::nullopt, "1", "10", h.dataStatus()); },
     "queryPersonalfind2.do", {{"token", S}, {"area", "21"}, {"pageNum", "1"}, {"pageSize", "10"}}, R::Data,
     Standard},
    {"updateUserInfo (QQ grant)", [](N n, H h) { n.updateUserInfo("{\"qq\":1}", h.reply()); }, "QQGrant.do",
     {{"token", S}, {"jsonObejct", "{\"qq\":1}"}}, R::Reply, UrlOnly},
    {"updateUserInfo signed out", [](N n, H h) { n.updateUserInfo("{\"qq\":1}", h.reply()); }, "QQGrant.do",
     {{"jsonObejct", "{\"qq\":1}"}}, R::Reply, UrlOnly, {}, false},
    {"getQQLoginWithToken", [](N n, H h) { n.getQQLoginWithToken("at1", "oid1", h.reply()); }, "QQLogin.do",
     {{"openid", "oid1"}, {"accessToken", "at1"}}, R::Reply, UrlOnly},
    {"wechatGrantService", [](N n, H h) { n.wechatGrantService("{\"wx\":1}", h.reply()); }, "wechatGrant.do",
     {{"token", S}, {"jsonObejct", "{\"wx\":1}"}}, R::Reply, UrlOnly},
    {"wechatLoginServiceWithAccessToken",
     [](N n, H h) { n.wechatLoginServiceWithAccessToken("at1", "oid1", h.reply()); }, "wechatLogin.do",
     {{"accessToken", "at1"}, {"openid", "oid1"}}, R::Reply, UrlOnly},
    {"sinaGrantService", [](N n, H h) { n.sinaGrantService("{\"wb\":1}", h.reply()); }, "xinLangGrant.do",
     {{"token", S}, {"jsonObejct", "{\"wb\":1}"}}, R::Decoded, UrlOnly},
    {"sinaLoginServiceWithOpenid", [](N n, H h) { n.sinaLoginServiceWithOpenid("oid1", "at1", h.reply()); },
     "xinLangLogin.do", {{"accessToken", "at1"}, {"openid", "oid1"}}, R::Reply, UrlOnly},
    {"getPersonalInfo", [](N n, H h) { n.getPersonalInfo("42", h.dataStatus()); }, "letoneself/getRentoutUserInfo",
     {{"token", S}, {"rentoutid", "42"}}, R::Data, Standard},
    {"postUpdatePersonalInfo",
     [](N n, H h) {
         // The dictionary is the whole form: its own "token" is sent although a session is signed
         // in, and the number 20 arrives as the text "20".
         n.postUpdatePersonalInfo({{"price", "30"}, {"token", "own"}, {"age", 20}}, h.status());
     },
     "updateRentInfo.do", {{"price", "30"}, {"token", "own"}, {"age", "20"}}, R::Status, RefusalsOnly},
    {"queryInviteList", [](N n, H h) { n.queryInviteList("1", "10", h.dataStatus()); }, "queryPlace.do",
     {{"token", S}, {"pageNum", "1"}, {"pageSize", "10"}}, R::Place, Standard},
    {"queryRentOutList", [](N n, H h) { n.queryRentOutList("1", "10", h.dataStatus()); }, "queryPlaceY.do",
     {{"token", S}, {"pageNum", "1"}, {"pageSize", "10"}}, R::Place, Standard},
    {"queryInviteOrRentOutList yes", [](N n, H h) { n.queryInviteOrRentOutList(true, "1", "10", h.dataStatus()); },
     "queryPlace.do", {{"token", S}, {"pageNum", "1"}, {"pageSize", "10"}}, R::Place, Standard},
    {"queryInviteOrRentOutList no", [](N n, H h) { n.queryInviteOrRentOutList(false, "1", "10", h.dataStatus()); },
     "queryPlaceY.do", {{"token", S}, {"pageNum", "1"}, {"pageSize", "10"}}, R::Place, Standard},
    {"queryInviteInfoById", [](N n, H h) { n.queryInviteInfoById("7", "42", h.dataStatus()); }, "queryPlaceId.do",
     {{"token", S}, {"_id", "7"}, {"userId", "42"}}, R::Data, Standard},
    {"queryRentOutInfoById", [](N n, H h) { n.queryRentOutInfoById("7", "42", h.dataStatus()); },
     "queryPlaceIdY.do", {{"token", S}, {"_id", "7"}, {"userId", "42"}}, R::Data, Standard},
    {"getQueryPhotoAlbum", [](N n, H h) { n.getQueryPhotoAlbum("42", h.dataStatus()); }, "queryPhotoAlbum.do",
     {{"token", S}, {"user", "42"}}, R::Data, {{"url={}\n", "userid:42"}, true}},
    {"getQueryPhotoAlbum without user", [](N n, H h) { n.getQueryPhotoAlbum(std::nullopt, h.dataStatus()); },
     "queryPhotoAlbum.do", {{"token", S}}, R::Data, {{"url={}\n", "userid:(null)"}, true}},
    {"handleBtnClickById", [](N n, H h) { n.handleBtnClickById("7", "42", "1", h.dataStatus()); },
     "setPlaceStatus.do", {{"token", S}, {"_id", "7"}, {"userId", "42"}, {"status", "1"}}, R::Data,
     {{"url={}\n", "_id = 7 \n userId = 42  status = 1"}, true}},
    {"getQueryRealnameHandle", [](N n, H h) { n.getQueryRealnameHandle(h.dataStatus()); }, "queryRealname.do",
     {{"token", S}}, R::Data, Standard},
    {"UpdateUserHeadPhoto", [](N n, H h) { n.UpdateUserHeadPhoto(callerFile("head.jpg"), h.replyStatus()); },
     "user/updatePersonHeardPhoto", {{"token", S}}, R::ReplyStatus, RefusalsOnly, {"headPhoto"}},
    {"UpdateUserPersonalImage",
     [](N n, H h) { n.UpdateUserPersonalImage(callerFile("me.jpg"), h.replyStatus()); }, "user/updatePersonalimage",
     {{"token", S}}, R::ReplyStatus, RefusalsOnly, {"photo"}},
    {"RealnameInsert",
     [](N n, H h) {
         // The three paths become parts in argument order. Only the part names are compared here;
         // which file lands in which part is checked by the file upload test further down.
         n.RealnameInsert(callerFile("a.jpg"), callerFile("b.jpg"), callerFile("c.png"), "张三", "110", h.status());
     },
     "RealnameInsert.do", {{"token", S}, {"realname", "张三"}, {"idnumber", "110"}}, R::Status, RefusalsOnly,
     {"identitycard", "identitycardnegative", "personalphoto"}},
    {"postAccreditationData",
     [](N n, H h) {
         // Unlike the album requests, which take the list and name each part "photo", this one
         // takes three separate images and gives each part its own name.
         auto i = threeImages();
         n.postAccreditationData(i[0], i[1], i[2], "张三", "110", h.status());
     },
     "realname/updateRealPhoto", {{"token", S}, {"realname", "张三"}, {"idnumber", "110"}}, R::Status,
     {{"{}"}, true}, {"identitycard", "identitycardnegative", "personalphoto"}},
    {"addPhotoAlbumcab", [](N n, H h) { n.addPhotoAlbumcab("cab", threeImages(), h.replyStatus()); },
     "photo/updateWasPhoto", {{"token", S}}, R::DecodedStatus, {{"url:{}"}, true}, {"photo", "photo", "photo"}},
    {"addPersonalImages", [](N n, H h) { n.addPersonalImages("cab", threeImages(), h.replyStatus()); },
     "letoneself/updateLetphoto", {{"token", S}}, R::DecodedStatus, {{"url:{}"}, true},
     {"photo", "photo", "photo"}},
    {"addAccreditationPhotoAlbumcab",
     [](N n, H h) { n.addAccreditationPhotoAlbumcab("cab", threeImages(), h.replyStatus()); },
     "realname/uploadRealname", {{"token", S}}, R::DecodedStatus, {{"url:{}"}, true}, {"photo", "photo", "photo"}},

    // Friends, followers and wallet: token as the first argument.
    {"getChatInfo", [](N n, H h) { n.getChatInfo({{"token", A}, {"pensonChatIds", "a1,b2,"}}, h.dataStatus()); },
     "friendlist/friendXX", {{"token", A}, {"personChatId", "a1,b2,"}}, R::Data, NoLines},
    {"applyFriend", [](N n, H h) { n.applyFriend(A, "42", "你好", h.dataStatus()); },
     "addfriendlist/addfriendlistsave", {{"token", A}, {"friendid", "42"}, {"friendname", "你好"}}, R::Data,
     NoLines},
    {"applyFriend without a text", [](N n, H h) { n.applyFriend(A, "42", std::nullopt, h.dataStatus()); },
     "addfriendlist/addfriendlistsave", {{"token", A}, {"friendid", "42"}}, R::Data, NoLines},
    {"applicationListWithToken", [](N n, H h) { n.applicationListWithToken(A, h.reply()); },
     "addfriendlist/findfriendList", {{"token", A}}, R::Silent, RefusalsOnly},
    {"agreeApplicationWithToken", [](N n, H h) { n.agreeApplicationWithToken(A, "42", "c9", h.dataStatus()); },
     "addchatFriend.do", {{"token", A}, {"cuserId", "42"}, {"chatIdf", "c9"}}, R::Data, NoLines},
    {"rejectApplicationWithToken", [](N n, H h) { n.rejectApplicationWithToken(A, "42", h.dataStatus()); },
     "addfriendlist/addfriendlistupdate", {{"token", A}, {"cuserId", "42"}}, R::Data, NoLines},
    {"myfansListWithToken", [](N n, H h) { n.myfansListWithToken(A, h.dataStatus()); }, "attentionlist.do",
     {{"token", A}}, R::Data, NoLines},
    {"myAttentionsListWithToken", [](N n, H h) { n.myAttentionsListWithToken(A, h.dataStatus()); }, "attention.do",
     {{"token", A}}, R::Data, NoLines},
    {"myFriendListWithToken", [](N n, H h) { n.myFriendListWithToken(A, h.dataStatus()); },
     "friendlist/friendList", {{"token", A}}, R::Data, {{"{}"}, false}},
    {"getMyWalletCountWithToken", [](N n, H h) { n.getMyWalletCountWithToken(A, h.dataStatus()); },
     "queryUserBalance.do", {{"token", A}}, R::Data, NoLines},
    {"setPayPassWordWithToken", [](N n, H h) { n.setPayPassWordWithToken(A, "123456", h.dataStatus()); },
     "setPayPwd.do", {{"token", A}, {"payPwd", "123456"}}, R::Data, NoLines},
    {"changePayPassWordWithToken",
     [](N n, H h) { n.changePayPassWordWithToken(A, "111111", "222222", h.dataStatus()); }, "updatePayPwd.do",
     {{"token", A}, {"newPayPwd", "222222"}, {"oldPaypwd", "111111"}}, R::Data, NoLines},
    {"WeChatgetMoneyOutWithToken",
     [](N n, H h) { n.WeChatgetMoneyOutWithToken(A, "1000", "王五", "IOS微信提现", "123456", h.dataStatus()); },
     "UserWechartGetMoney.do",
     {{"token", A}, {"amount", "1000"}, {"re_user_name", "王五"}, {"desc", "IOS微信提现"}, {"payPwd", "123456"}},
     R::Data, NoLines},
    {"WeChatOrderNumberWithToken", [](N n, H h) { n.WeChatOrderNumberWithToken(A, "2", h.dataStatus()); },
     "getTradeNo.do", {{"token", A}, {"iosOrAd", "2"}}, R::Data, NoLines},

    // Orders, demands, skills and payment.
    {"acceptOrderWithoutPayByToken", [](N n, H h) { n.acceptOrderWithoutPayByToken(A, "o1", h.dataStatus()); },
     "acceptDateOrder.do", {{"token", A}, {"orderId", "o1"}}, R::Data, NoLines},
    {"rejectOrderWithoutPayByToken", [](N n, H h) { n.rejectOrderWithoutPayByToken(A, "o1", h.dataStatus()); },
     "rejectDateOrder.do", {{"token", A}, {"orderId", "o1"}}, R::Data, NoLines},
    {"acceptOrderPaidByToken", [](N n, H h) { n.acceptOrderPaidByToken(A, "o1", h.dataStatus()); },
     "confirmDateOrder.do", {{"token", A}, {"orderId", "o1"}}, R::Data, NoLines},
    {"rejectOrderPaidByToken", [](N n, H h) { n.rejectOrderPaidByToken(A, "o1", h.dataStatus()); },
     "endRejectDateOrder.do", {{"token", A}, {"orderId", "o1"}}, R::Data, NoLines},
    {"scanToWithdrawByCode", [](N n, H h) { n.scanToWithdrawByCode("c1", h.dataStatus()); }, "endTheOder.do",
     {{"code", "c1"}}, R::Data, NoLines},
    {"getDemandListWithcuserByToken", [](N n, H h) { n.getDemandListWithcuserByToken(A, h.dataStatus()); },
     "querydemand.do", {{"token", A}}, R::Data, NoLines},
    {"getDemandDetailByToken", [](N n, H h) { n.getDemandDetailByToken(A, "d1", h.dataStatus()); },
     "querydemandask.do", {{"token", A}, {"_id", "d1"}}, R::Data, NoLines},
    {"payEarnestMoneyWithToken",
     [](N n, H h) { n.payEarnestMoneyWithToken(A, "o1", "l1", "123456", "500", h.dataStatus()); },
     "payDateOrder.do", {{"token", A}, {"orderId", "o1"}, {"lentId", "l1"}, {"payPwd", "123456"}, {"amount", "500"}},
     R::Data, NoLines},
    {"getPayCodeWithToken", [](N n, H h) { n.getPayCodeWithToken(A, "o1", h.dataStatus()); }, "getPayCode.do",
     {{"token", A}, {"orderId", "o1"}}, R::Data, NoLines},
    {"getOtherDemandListWithCuserid", [](N n, H h) { n.getOtherDemandListWithCuserid("42", h.dataStatus()); },
     "demand.do", {{"cuserId", "42"}}, R::Data, NoLines},
    {"getSkillCardsBycuserId", [](N n, H h) { n.getSkillCardsBycuserId("42", h.dataStatus()); }, "spelling.do",
     {{"cuserId", "42"}}, R::Data, NoLines},
    {"publishDemandOrSkillWithToken",
     [](N n, H h) {
         // The short values are all different, so two swapped arguments would show in the form.
         // "ad" is passed right after "st" but is sent last, as address.
         n.publishDemandOrSkillWithToken(A, "pr", "dt", "tq", "ph", "wx", "rr", "va", "ge", "ag", "ob", "as", "st",
                                         "ad", "ji", "jl", "sd", "sti", h.dataStatus());
     },
     "applyRequire.do",
     {{"token", A}, {"price", "pr"}, {"datetime", "dt"}, {"timequantum", "tq"}, {"phone", "ph"}, {"wechat", "wx"},
      {"rentalrange", "rr"}, {"validity", "va"}, {"gender", "ge"}, {"age", "ag"}, {"obtype", "ob"}, {"ask", "as"},
      {"struts", "st"}, {"jid", "ji"}, {"jlendId", "jl"}, {"specialDate", "sd"}, {"specialTime", "sti"},
      {"address", "ad"}},
     R::Data, NoLines},
    {"publishDemandOrSkillWithToken without WeChat",
     [](N n, H h) {
         // The expected form has no wechat field here, and the remaining fields keep their order.
         n.publishDemandOrSkillWithToken(A, "pr", "dt", "tq", "ph", "", "rr", "va", "ge", "ag", "ob", "as", "st", "ad",
                                         "ji", "jl", "sd", "sti", h.dataStatus());
     },
     "applyRequire.do",
     {{"token", A}, {"price", "pr"}, {"datetime", "dt"}, {"timequantum", "tq"}, {"phone", "ph"},
      {"rentalrange", "rr"}, {"validity", "va"}, {"gender", "ge"}, {"age", "ag"}, {"obtype", "ob"}, {"ask", "as"},
      {"struts", "st"}, {"jid", "ji"}, {"jlendId", "jl"}, {"specialDate", "sd"}, {"specialTime", "sti"},
      {"address", "ad"}},
     R::Data, NoLines},
    {"getActionCountByToken", [](N n, H h) { n.getActionCountByToken(A, h.dataStatus()); },
     "friendlist/findfriendListcount", {{"token", A}}, R::Data, NoLines},
};

class NamedRequestsTest : public platform::test::Fixture {
protected:
    // The session and the base URL are global state, so both are set afresh for each test; a token
    // left from an earlier test would otherwise turn up in the forms.
    void SetUp() override {
        Fixture::SetUp();
        UserPersonalInfo::instance()->clearData();
        platform::Settings::set("APIBaseURL", server.baseUrl());
    }

    // The HTTP client is shared as well. Exchanges are cancelled first, so that one left by a
    // failed test does not run on while the session is cleared and the base fixture is taken down.
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        UserPersonalInfo::instance()->clearData();
        Fixture::TearDown();
    }

    // Sets the token alone; clear the data first where other values might remain.
    static void signIn(const std::string& token) {
        UserPersonalInfo::instance()->setValuesForKeysWithDictionary({{"token", token}});
    }

    // Runs one request on a fresh service that nobody else keeps, until the exchange has ended
    // (the service goes once its request lets go of it) and what it posted has run.
    Received send(const std::function<void(NamedRequests&, const Handler&)>& call) {
        // Declared before the request because the handlers write into it by reference.
        Received received;
        // A weak pointer observes the service without keeping it alive; a shared one here would
        // make the wait below run until it fails.
        std::weak_ptr<CommonRequestService> service;
        {
            // The inner block ends the test's own hold on the service, so after it only a running
            // exchange can keep the service alive. A request that sends nothing lets it go at
            // once.
            NamedRequests requests;
            service = requests.service();
            call(requests, Handler{received});
        }
        // If the service does not go, this records a failure and carries on, so the caller still
        // gets what was received so far.
        EXPECT_TRUE(runUntil([&] { return service.expired(); }));
        // Callbacks may still be queued when the service has gone. They must run before the
        // return, since they write into a local that ends with this function.
        loop().runUntilIdle();
        return received;
    }

    // Each test gets a new fixture object and with it a new server, so routes and records do not
    // carry over between tests.
    platform::test::LoopbackServer server;
};

// Every named request against the server's record, the log and its handler in each of the four
// outcomes.
TEST_F(NamedRequestsTest, everyRequestSendsItsFieldsLogsItsLinesAndHandsItsShapeInEachOutcome) {
    // Kept for the whole test, since each row sends to its address once, in the Unreachable
    // outcome.
    const platform::test::ClosedPort closed;
    const std::string unreachable = closed.baseUrl();
    platform::LogCapture log;
    for (const Case& c : kCases) {
        // Cleared before the sign-in so that a signed-out row does not inherit the token of the
        // row before it.
        UserPersonalInfo::instance()->clearData();
        if (c.signedIn) signIn(S);
        for (ReplyKind outcome : {ReplyKind::Accepted, ReplyKind::Refused, ReplyKind::Undecodable, ReplyKind::Unreachable}) {
            // Names the row and the outcome in each failure message, without which a failing line
            // in this loop would not tell which request it concerns.
            SCOPED_TRACE(::testing::Message() << c.name << ", outcome " << static_cast<int>(outcome));
            // Both records grow with each request, so they are emptied for each outcome; the count
            // of exactly one request and the full log comparison below depend on it.
            server.clearRecord();
            log.clear();
            const std::string base = outcome == ReplyKind::Unreachable ? unreachable : server.baseUrl();
            platform::Settings::set("APIBaseURL", base);
            // Replaces the route of the previous outcome. In the Unreachable outcome the last
            // branch is set too but not used, because the base URL then leads to the closed port.
            server.route(c.path, outcome == ReplyKind::Accepted  ? Reply::json(kAccepted)
                                 : outcome == ReplyKind::Refused ? Reply::json(kRefused)
                                                               : Reply::text("<html>busy</html>", "text/html"));

            const Received r = send(c.call);

            // What went out.
            if (outcome != ReplyKind::Unreachable) {
                // Exactly one also rules out a repeated send. It is an ASSERT because last() below
                // needs a recorded request.
                ASSERT_EQ(server.requestsTo(c.path).size(), 1u);
                const auto sent = server.last(c.path);
                EXPECT_EQ(sent.method, "POST");
                // Compares names, values and order, so an extra or repeated field fails too.
                EXPECT_EQ(sent.form, c.fields);
                std::vector<std::string> parts;
                for (const auto& part : sent.files) parts.push_back(part.name);
                EXPECT_EQ(parts, c.parts);
            }
            // Checked in each outcome, so temporary image files have to be removed after failures
            // as well as after success.
            EXPECT_EQ(temporaryImages(), 0);

            // What was logged (no expected line holds a token).
            std::vector<std::string> lines;
            // The pattern comes from the table at run time, hence fmt::runtime. The URL is built
            // on this outcome's base, so in the Unreachable outcome the closed port's address is
            // expected in the log.
            for (const auto& line : c.logged.sent) lines.push_back(fmt::format(fmt::runtime(line), base + c.path));
            // Only a reply that decodes and refuses adds lines; the undecodable and unreachable
            // outcomes log nothing beyond the lines before sending.
            if (outcome == ReplyKind::Refused && c.logged.refusal) {
                lines.insert(lines.end(), {"webservice error!", "st error msg:token错误"});
            }
            // The whole capture is compared, so an unexpected extra line fails, as does a changed
            // order.
            EXPECT_EQ(log.lines(), lines);

            // What the handler was given.
            const bool accepted = outcome == ReplyKind::Accepted;
            // Not being called is the expected result here, so the checks on what was given are
            // passed over.
            if (c.receives == R::Silent && !accepted) {
                EXPECT_EQ(r.calls, 0);
                continue;
            }
            ASSERT_EQ(r.calls, 1);
            if (takesReply(c.receives)) {
                // Accepted and refused replies are both valid JSON; the HTML page and the closed
                // port give nothing to decode.
                const bool decoded = outcome == ReplyKind::Accepted || outcome == ReplyKind::Refused;
                const bool wholeOnRefusal = c.receives == R::Decoded || c.receives == R::DecodedStatus;
                // Stays none unless a branch below fills it: for the two outcomes without JSON,
                // and on a refusal for the shapes other than Decoded and DecodedStatus. On
                // kRefused, for example, sinaGrantService hands over the whole reply while
                // wechatGrantService hands over none.
                std::optional<Json> expected;
                // With kAccepted, Data expects the object holding "place" and "count", Place
                // expects just ["p1"], and the remaining shapes expect the full reply with its
                // errorCode.
                if (accepted && c.receives == R::Data) expected = Json::parse(kAccepted)["data"];
                else if (accepted && c.receives == R::Place) expected = Json::parse(kAccepted)["data"]["place"];
                else if (accepted) expected = Json::parse(kAccepted);
                else if (decoded && wholeOnRefusal) expected = Json::parse(kRefused);
                EXPECT_EQ(r.given, expected);
            } else {
                EXPECT_FALSE(r.given);
            }
            if (takesStatus(c.receives)) {
                ASSERT_TRUE(r.status);
                // The three failures share the value 2, so a handler can tell them apart only by
                // errDesc.
                EXPECT_EQ(r.status->networkStatus, accepted ? 0 : 2);
                // An accepted or refused reply passes on the server's own errormsg, an unreachable
                // server gives the fixed text and an undecodable reply gives none. The last branch
                // is written as an optional so that the conditional has a type to which the texts
                // convert.
                const std::optional<std::string> errDesc = outcome == ReplyKind::Accepted    ? "好"
                                                           : outcome == ReplyKind::Refused   ? "token错误"
                                                           : outcome == ReplyKind::Unreachable ? kTransportFailureText
                                                                                             : std::optional<std::string>();
                EXPECT_EQ(r.status->errDesc, errDesc);
            } else {
                EXPECT_FALSE(r.status);
            }
        }
    }
}

TEST_F(NamedRequestsTest, getChatInfoSendsNothingWhenItsSingleIdIsEmpty) {
    // The route would accept the request, so a count of zero shows that nothing was sent and not
    // that nothing answered.
    server.route("friendlist/friendXX", Reply::json(kAccepted));
    Received skipped = send([](N n, H h) {
        n.getChatInfo({{"token", A}, {"pensonChatIds", "a1,"}, {"pensonChatId", ""}}, h.dataStatus());
    });
    // The handler stays silent when the request is skipped, so a caller gets no sign that it will
    // not be answered.
    EXPECT_EQ(skipped.calls, 0);
    EXPECT_EQ(server.requestCount(), 0u);

    Received sent = send([](N n, H h) {
        // The single id only takes part in the decision to send: its "x" is nowhere in the form,
        // where personChatId carries the value given under pensonChatIds.
        n.getChatInfo({{"token", A}, {"pensonChatIds", ""}, {"pensonChatId", "x"}}, h.dataStatus());
    });
    EXPECT_EQ(sent.calls, 1);
    EXPECT_EQ(server.last("friendlist/friendXX").form, (Fields{{"token", A}, {"personChatId", ""}}));
}

// The multipart body as the server reads it: the text fields, then the files in order.
TEST_F(NamedRequestsTest, imageUploadSendsTheTokenThenEachImageAsAJpegPart) {
    signIn(S);
    // A refusal is used because this shape must hand over the reply even then, which the last
    // checks rely on.
    server.route("photo/updateWasPhoto", Reply::json(R"({"errorCode": 4, "errormsg": "满了"})"));
    // Three different sizes let the decoded parts prove their order, and 20 x 10 against 10 x 20
    // also shows that width and height are not swapped.
    NamedRequests::Images images = {platform::Image::solid(platform::Color::red(), {40, 30}),
                                    platform::Image::solid(platform::Color::green(), {20, 10}),
                                    platform::Image::solid(platform::Color::blue(), {10, 20})};
    const Received r = send([&](N n, H h) { n.addPhotoAlbumcab("cab", images, h.replyStatus()); });

    const auto sent = server.last("photo/updateWasPhoto");
    // Only the start is compared, since a multipart content type goes on with its boundary.
    EXPECT_THAT(sent.contentType, ::testing::StartsWith("multipart/form-data"));
    // The token is the only text field; the "cab" argument is not sent.
    EXPECT_EQ(sent.form, (Fields{{"token", S}}));
    ASSERT_EQ(sent.files.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& part = sent.files[i];
        EXPECT_EQ(part.name, "photo");
        // The same name pattern that FileUtil::getImagePath produces.
        EXPECT_THAT(part.fileName, ::testing::MatchesRegex("[0-9]+-?[0-9]+\\.jpg"));
        EXPECT_EQ(part.contentType, "image/jpeg");
        // Views the received characters as bytes without copying them; the view stays valid
        // because sent lives until the test ends.
        const auto decoded = platform::Image::decode(
            std::span(reinterpret_cast<const std::uint8_t*>(part.content.data()), part.content.size()));
        ASSERT_TRUE(decoded);
        // JPEG is lossy, so the size is compared and not the pixels.
        EXPECT_EQ(decoded->size(), images[i]->size());
    }
    // A refusal still hands over the whole reply; the temporary copies are gone.
    ASSERT_EQ(r.calls, 1);
    EXPECT_EQ(r.status->networkStatus, 2);
    EXPECT_EQ(r.status->errDesc, "满了");
    // The reply itself is given, not its "data", which this reply does not have.
    EXPECT_EQ((*r.given)["errorCode"], 4);
    EXPECT_EQ(temporaryImages(), 0);
}

TEST_F(NamedRequestsTest, fileUploadNamesEachPartAfterItsFileAndKeepsTheCallersFiles) {
    signIn(S);
    // No "data" and no errormsg are needed here, because the handler takes only a status.
    server.route("RealnameInsert.do", Reply::json(R"({"errorCode": 0})"));
    const auto front = callerFile("front.jpg"), back = callerFile("back.jpeg"), face = callerFile("face.png");
    send([&](N n, H h) { n.RealnameInsert(front, back, face, "张三", "110", h.status()); });

    const auto sent = server.last("RealnameInsert.do");
    EXPECT_EQ(sent.form, (Fields{{"token", S}, {"realname", "张三"}, {"idnumber", "110"}}));
    ASSERT_EQ(sent.files.size(), 3u);
    // The file name sent is the last component of the caller's path, without its folders.
    EXPECT_EQ(sent.files[0].fileName, "front.jpg");
    EXPECT_EQ(sent.files[1].fileName, "back.jpeg");
    EXPECT_EQ(sent.files[2].fileName, "face.png");
    EXPECT_EQ(sent.files[0].contentType, "image/jpeg");
    // All three files start with the same bytes, so the different type of this one follows from
    // its extension and not from its content.
    EXPECT_EQ(sent.files[2].contentType, "image/png");
    // Compared in full, so the file must go out unchanged; the name at its end shows that the part
    // holds the right file.
    EXPECT_EQ(sent.files[0].content, "\xff\xd8\xff\xe0 caller image front.jpg");
    // These files belong to the caller, so the upload must not remove them as it removes the
    // temporary copies it makes of images.
    EXPECT_TRUE(fs::exists(front) && fs::exists(back) && fs::exists(face));
}

TEST_F(NamedRequestsTest, uploadWhoseFileCannotBeMadeFailsAndSendsNothing) {
    signIn(S);
    // Both routes would accept, so a request sent by mistake would report status 0 below.
    server.route("user/updatePersonHeardPhoto", Reply::json(kAccepted));
    server.route("photo/updateWasPhoto", Reply::json(kAccepted));
    const Received missing = send([&](N n, H h) {
        n.UpdateUserHeadPhoto((platform::Sandbox::documents() / "none.jpg").string(), h.replyStatus());
    });
    const Received noPath = send([](N n, H h) { n.UpdateUserPersonalImage(std::nullopt, h.replyStatus()); });
    auto image = platform::Image::solid(platform::Color::red(), {4, 4});
    // The valid image comes first, so any temporary file already written for it must be removed
    // again when the absent one makes the upload fail.
    const Received absentImage = send([&](N n, H h) { n.addPhotoAlbumcab("cab", {image, nullptr}, h.replyStatus()); });

    for (const Received* r : {&missing, &noPath, &absentImage}) {
        // The handler is still called once, so the caller learns of the failure although nothing
        // was sent.
        ASSERT_EQ(r->calls, 1);
        EXPECT_FALSE(r->given);
        EXPECT_EQ(r->status->networkStatus, 2);
        // Status 2 without a text is the same result as for an undecodable reply; the network text
        // is kept for a failed connection.
        EXPECT_FALSE(r->status->errDesc);
    }
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(temporaryImages(), 0);
}

}  // namespace
}  // namespace muyou
