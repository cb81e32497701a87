#include "standin/StandinService.h"

#include <httplib.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/ResourceFolder.h"
#include "platform/core/Settings.h"
#include "standin/StandinHome.h"
#include "standin/StandinIM.h"
#include "standin/StandinPeople.h"
#include "standin/StandinUserPictures.h"
#include "standin/StandinDiary.h"
#include "standin/StandinRecords.h"
#include "standin/StandinRentout.h"
#include "standin/StandinUploads.h"
#include "standin/StandinServer.h"
#include "standin/StandinSocial.h"
#include "standin/StandinState.h"
#include "standin/StandinThumbnails.h"
#include "standin/StandinAlipay.h"
#include "standin/StandinWeChatPay.h"

namespace muyou::standin {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The GET handler cuts this prefix off and looks the rest up as a bare file name. The URL builders
// write "/standin/" and then a name that begins with kPhotoFolder, so the two together must spell
// this prefix: "photos/a.jpg" goes out as ".../standin/photos/a.jpg" and comes back as "a.jpg".
constexpr const char* kPhotoPath = "/standin/photos/";
constexpr const char* kPhotoFolder = "photos/";  // photo names relative to the served folder
// The icon the skill-tag chooser shows for its own category, on the picture host.
constexpr const char* kSpecialSkillIcon = "/image/skillimg1/jinengdaren.png";
// The open platforms' OAuth endpoints.
constexpr const char* kWeChatPath = "/wechat/";
constexpr const char* kQQPath = "/qq/";
constexpr const char* kWeiboPath = "/weibo/";

// Six random digits, from the system's random source: a code nobody can work out in advance.
std::string randomSmsCode() {
    // Requests for codes run on several server threads at once, and one std::random_device may not
    // be called by two threads together, so the static source has its own lock. It is separate
    // from the service's mutex, which is not held here.
    static std::mutex mutex;
    static std::random_device source;
    std::lock_guard lock(mutex);
    // Both bounds are included, and the width of six pads with zeros, so a draw of 42 becomes
    // "000042" and the code has six characters whatever the draw.
    return fmt::format("{:06}", std::uniform_int_distribution<int>(0, 999'999)(source));
}
// Stands in the envelope's "errorCode"; the places that use it set the HTTP status to 404 beside
// it.
constexpr int kUnknownPathCode = 404;
// The user agreement the sign-up screen links to, under the API base.
constexpr const char* kAgreementPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>沐柚用户协议</title></head>"
    "<body><h1>沐柚用户协议</h1><p>这是测试服务提供的协议页面。</p></body></html>\n";
constexpr int kInternalErrorCode = 500;
constexpr int kScriptedRefusalCode = 1;  // the "errorCode" of a refusal scripted for a path
constexpr const char* kJson = "application/json; charset=utf-8";

// The envelope of a refusal at the edge, by HTTP status: the status is its "errorCode".
struct EdgeRefusal {
    int status;
    const char* message;
};
// errorReply() looks a status up here and falls back to the first row's text when it finds none,
// so the 400 row has to stay first. A status such as 405 would be answered with that general text,
// but with 405 as its "errorCode".
constexpr EdgeRefusal kEdgeRefusals[] = {
    {.status = 400, .message = "请求无效"},
    {.status = 404, .message = "接口不存在"},
    {.status = 408, .message = "请求超时"},
    {.status = 413, .message = "请求内容过大"},
    {.status = 431, .message = "请求头过大"},
    {.status = 500, .message = "服务器内部错误"},
};

// Both failures become a std::runtime_error that names the file. loadSeed() calls this from the
// constructor, so a seed file that is missing or malformed stops the service from being built
// instead of surfacing later in a request.
json readJsonFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("cannot read {}", path.string()));
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(fmt::format("{} is not JSON: {}", path.string(), e.what()));
    }
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an exception, unlike readJsonFile().
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Whether `text` is UTF-8: no stray or missing continuation byte, no overlong form, no surrogate
// and nothing above U+10FFFF.
bool isUtf8Text(std::string_view text) {
    // The bytes are read as unsigned, since plain char may be signed: a lead byte such as 0xE4
    // would then be negative and pass the test for ASCII below.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) continue;
        int more = 0;
        char32_t point = 0, least = 0;
        // The lead byte gives the number of continuation bytes, its own payload bits and the least
        // code point that needs this length. For E4 BD A0 the point starts at 0x4, becomes 0x13D
        // after BD and 0x4F60 after A0, which is above the least value 0x800. C0 and C1 are left
        // out because they could begin nothing but overlong forms; 80 to BF cannot lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1, point = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, point = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, point = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before the loop, which therefore
        // reads no byte past `end`.
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
            point = (point << 6) | (*p & 0x3F);
        }
        // Catches what the byte patterns alone let through. E0 80 AF decodes to 0x2F, below 0x800,
        // so it is overlong; ED A0 80 gives 0xD800, a surrogate; F4 90 80 80 gives 0x110000,
        // beyond the last code point.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    }
    return true;
}

// Whether every field of the request (a query's, a form's, a multipart form's parts) has a UTF-8
// name and value. The bytes of an uploaded file are not text; its part's name and file name are.
bool fieldsAreText(const httplib::Request& request) {
    for (const auto& [name, value] : request.params) {
        if (!isUtf8Text(name) || !isUtf8Text(value)) return false;
    }
    for (const auto& [name, part] : request.files) {
        if (!isUtf8Text(name) || !isUtf8Text(part.filename)) return false;
        // A part without a file name is an ordinary form field, so its content has to be text as
        // well. A part with a file name may hold image bytes and is let through even on a route
        // that later takes it as a field.
        if (part.filename.empty() && !isUtf8Text(part.content)) return false;
    }
    return true;
}

// Serialises without indentation. The `replace` handler puts U+FFFD in place of bytes that are not
// UTF-8, where the library's default would throw, so building a reply does not fail on old or odd
// text in the data. A null `data` still appears, as "data": null, so clients find the same three
// keys in a refusal as in a success.
std::string envelope(int code, const std::string& message, json data) {
    json reply = {{"errorCode", code}, {"errormsg", message}, {"data", std::move(data)}};
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

// What a path answers: an outcome, and on success a confirmation text and the payload.
struct Answer {
    // Starting as Ok lets a default Answer mean "nothing wrong so far": checkRequired() returns
    // one to let the handler run, and accepted() need not set it.
    Outcome outcome = Outcome::Ok;
    std::string message;
    json data = nullptr;
};

// Leaves the message empty on purpose of its callers: answer() and answerEnginePage() take a
// refusal's text from refusalText(), so a message set here would not be shown.
Answer refused(Outcome outcome) {
    Answer answer;
    answer.outcome = outcome;
    return answer;
}

// The outcome stays at its default, Ok. Without a payload the envelope carries "data": null.
Answer accepted(std::string message, json data = nullptr) {
    Answer answer;
    answer.message = std::move(message);
    answer.data = std::move(data);
    return answer;
}

// A number or a text as the form would carry it.
std::string textOf(const json& value) {
    // A string is returned without the quotes dump() would add, so the numbers 2 and the text "2"
    // in JSON both compare equal to a form's "2". Null, booleans, lists and objects give an empty
    // text, which grant() treats as a missing member.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    return {};
}

// Goes by the end of the name alone, without looking at the bytes, and tells upper from lower
// case: "a.PNG" is sent as application/octet-stream.
std::string contentTypeOf(const std::string& name) {
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".jpg") || name.ends_with(".jpeg")) return "image/jpeg";
    return "application/octet-stream";
}

}  // namespace

// With glibc, a block of at least this size gets its own memory mapping, which goes back to the
// system when the block is freed instead of staying in the heap. Where the macro is not defined,
// the function does nothing.
void giveLargeBlocksBack() {
#ifdef M_MMAP_THRESHOLD
    // A threshold set is fixed: the C library no longer raises it as blocks are freed.
    ::mallopt(M_MMAP_THRESHOLD, int(kLargeBlockBytes));
#endif
}

fs::path StandinOptions::defaultSeedDir() { return platform::resourceFolder() / "standin"; }

// Reads a list of the form "path=text;path=text". The split is at the first '=', so the text may
// contain more of them, and an entry with no '=' or nothing before it is skipped; for a path named
// twice the later entry wins. "user/login=busy;oops" gives one refusal, "busy" for user/login.
// Paths are relative to the base path, as answer() looks them up.
std::map<std::string, std::string> StandinOptions::defaultRefusedPaths() {
    std::map<std::string, std::string> refused;
    std::stringstream list(platform::Settings::string("StandinRefusedPaths"));
    std::string entry;
    while (std::getline(list, entry, ';')) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        refused[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return refused;
}

std::string StandinOptions::defaultSmsCode() { return platform::Settings::string("StandinSmsCode", ""); }

// The setting counts days and may be a fraction: "1.5" gives 129,600 seconds. A missing setting
// means 30 days without a warning; one that cannot be used means 30 days with one, so a typing
// error does not stop the service.
platform::Duration StandinOptions::defaultSessionLifetime() {
    constexpr double kDefaultDays = 30;
    const auto text = platform::Settings::string("StandinSessionDays");
    double days = kDefaultDays;
    if (!text.empty()) {
        char* end = nullptr;
        days = std::strtod(text.c_str(), &end);
        // strtod() stops at the first character it cannot use, so `end` must have reached the
        // terminator: "7d" is refused here. The test is written as !(days > 0) so that NaN, which
        // compares false with everything, is refused along with zero and negative numbers;
        // infinity is caught by isfinite().
        if (*end != '\0' || !(days > 0) || !std::isfinite(days)) {
            platform::logWarning("standin: StandinSessionDays is not a number of days above 0; sessions last {} days", kDefaultDays);
            days = kDefaultDays;
        }
    }
    return platform::Duration(days * 24 * 3600);
}

platform::Duration StandinOptions::defaultCodeInterval() {
    return platform::Duration(double(platform::Settings::positiveNumber("StandinCodeIntervalSeconds", 60)));
}

// The cap is applied while the number is still unsigned, so a huge setting becomes 2,147,483,647
// and cannot turn negative in the conversion to a signed type.
std::int64_t StandinOptions::defaultCodesPerDay() {
    return std::int64_t(std::min<std::uint64_t>(platform::Settings::positiveNumber("StandinCodesPerDay", 10), INT32_MAX));
}

namespace {

// The setting `key` in seconds, `fallback` when missing or not a whole number above 0; an hour at
// most.
std::chrono::milliseconds secondsSetting(const std::string& key, std::uint64_t fallback) {
    // The cap comes before the conversion to milliseconds, which multiplies by 1000: at most 3600
    // s, or 3,600,000 ms, results, and a huge setting cannot overflow.
    return std::chrono::seconds(std::min<std::uint64_t>(platform::Settings::positiveNumber(key, fallback), 3600));
}

}  // namespace

std::chrono::milliseconds StandinOptions::defaultHeaderTimeLimit() { return secondsSetting("StandinHeaderSeconds", 10); }

std::chrono::milliseconds StandinOptions::defaultRequestTimeLimit() { return secondsSetting("StandinRequestSeconds", 30); }

std::chrono::milliseconds StandinOptions::defaultAnswerTimeLimit() { return secondsSetting("StandinAnswerSeconds", 60); }

// Holds the data and one member function per API path, all with the signature Handler, so that the
// route table can store them as member pointers. `options` must stay declared before `server`:
// members are initialised in the order of declaration, and the server's limits are read from the
// options.
struct StandinService::Impl {
    using Fields = std::multimap<std::string, std::string>;
    using Handler = Answer (Impl::*)(const Fields&);

    // One row per API path: the fields it needs (absent or empty is refused before the handler
    // runs; a missing "token" counts as a refused session) and its handler.
    struct Route {
        // Relative to the base path, without a slash in front; it is compared whole, so there are
        // no patterns or path parameters.
        const char* path;
        // Checked in this order, and the first field missing decides the refusal. With "token"
        // first, a request that lacks everything is told that its session is bad, not that a field
        // is missing.
        std::vector<const char*> required;
        Handler handler;
        // A page of the older request engine: answered to GETs, in that engine's shape
        // {"code": 200, "msg", "result"} (a refusal: its error code and text), not the envelope.
        bool enginePage = false;
        bool query = false;  // answers a GET with its fields in the query, not a form POST
        bool files = false;  // takes the multipart file parts as fields of their part names
    };

    StandinOptions options;
    // It is not recursive. refusalOf(), isSessionOf(), imPasswordOf() and the handlers that use
    // the state lock it themselves, so code that already holds it must not call them, or the
    // thread waits for itself.
    mutable std::mutex mutex;  // guards state, the hook and the scripted refusals
    std::unique_ptr<StandinState> state;
    // The seed's lists and the photos below are filled by loadSeed() in the constructor and only
    // read afterwards, which is why handlers use them without the mutex. Changing one while the
    // server runs would need a lock in those handlers.
    json cities, industries, horoscopes, skillTags;
    StandinState::TagNames tagNames;  // the standard tags' names by id, from skillTags
    json skillClasses;  // the home list's class strip
    std::map<std::string, std::string> photos;  // file name -> bytes
    // Optional because its folder lies beside the state's file, whose path is known only once
    // loadSeed() has opened the state. From then on it is set, and handlers dereference it without
    // asking.
    std::optional<UploadedPictures> uploads;     // people's uploads, served with the photos
    // The GET handler uses it on the server's threads without taking `mutex`.
    ThumbnailCache thumbnails;                   // their thumbnail forms, made when asked for
    std::vector<Route> routes;
    // The table below points at these three members, so an Impl has to stay at one address;
    // StandinService keeps it behind a pointer. What they issue is guarded by `mutex` like the
    // state: answerOpenPlatform(), grant() and socialLogin() hold it around their calls.
    WeChatOpenPlatform wechat;
    QQOpenPlatform qq;
    WeiboOpenPlatform weibo;
    // The open platforms by their path prefix.
    const std::pair<const char*, OpenPlatform*> platforms[3] = {{kWeChatPath, &wechat}, {kQQPath, &qq}, {kWeiboPath, &weibo}};

    std::unique_ptr<StandinIM> im;   // the IM service under "/im/" (standin/StandinIM.h), on the state's file
    // Atomic because setFriendActivityCount() writes it from the owner's thread without the mutex
    // while a handler may be reading it.
    std::atomic<std::int64_t> activityCount{0};   // "friendlist/findfriendListcount"
    StandinServer server;
    // Joinable from a successful start() until stop() has joined it, and isRunning() asks nothing
    // else. A listening loop that ended by itself thus still counts as running until stop() is
    // called.
    std::thread thread;
    // Written by start() before the listening thread is created, so handlers read it without a
    // lock. The URLs in replies are built from it for each answer, since a start on port 0 may get
    // another port than the last one.
    int port = 0;

    // The order matters: the clock first, because the IM service is given a copy of it, then the
    // seed, because the IM store uses the path of the state opened there. An exception from any
    // step leaves no service behind.
    explicit Impl(StandinOptions opts)
        : options(std::move(opts)),
          server(ServerLimits{.headerTimeLimit = options.headerTimeLimit,
                              .requestTimeLimit = options.requestTimeLimit,
                              .maxBodyBytes = options.maxBodyBytes,
                              .maxConnections = options.maxConnections,
                              .answerTimeLimit = options.answerTimeLimit}) {
        // An empty std::function throws when called, so a default is put in when the caller gave
        // no clock. The system clock may tick finer than WallTime, and floor() brings it down to
        // that resolution without ever moving into the future.
        if (!options.clock) options.clock = [] { return std::chrono::floor<platform::WallTime::duration>(std::chrono::system_clock::now()); };
        loadSeed();
        // The IM service asks for passwords through imPasswordOf(), which locks `mutex`; a call
        // into it that may need a password must therefore be made without that lock. A quarter of
        // the pool's connections is passed as its share of waiting log-ins: 64 connections give
        // 16, and the integer division gives 0 for fewer than four.
        im = std::make_unique<StandinIM>(StandinIMOptions{
            .passwordOf = [this](const std::string& imId) { return imPasswordOf(imId); },
            .loginsWaitingOnThreads = options.maxConnections / 4,
            .store = StandinIMStore::inFile(state->file(), options.dataDir.has_value()),
            .clock = options.clock});
        // Found by exact path and by the `query` flag together, so a path marked `query` answers a
        // GET and is unknown to a POST, and the other way round. The field names are the keys
        // clients send, odd spellings included, and must match what the handler reads:
        // "jsonObejct" here is the same key grant() looks up. A handler may rely on its required
        // fields being present and not empty; whatever else it reads may be an empty text.
        routes = {
            {.path = "city/findcitylist", .required = {}, .handler = &Impl::findCityList},
            {.path = "cacheData/getIndustryList", .required = {}, .handler = &Impl::industryList},
            {.path = "cacheData/getHoroscopeList", .required = {}, .handler = &Impl::horoscopeList},
            {.path = "cacheData/getSkillTagList", .required = {}, .handler = &Impl::skillTagList},
            {.path = "cacheData/getHomePageSkillClassList", .required = {}, .handler = &Impl::skillClassList},
            {.path = "user/getphonecode", .required = {"phone"}, .handler = &Impl::getPhoneCode},
            {.path = "user/signup", .required = {"phone", "pwd", "phoneCode"}, .handler = &Impl::signUp},
            {.path = "user/login", .required = {"phone", "pwd"}, .handler = &Impl::login},
            {.path = "user/homepage", .required = {"from", "pageSize"}, .handler = &Impl::homePage},
            {.path = "user/findPwd", .required = {"phone", "phoneCode", "pwd"}, .handler = &Impl::findPwd},
            {.path = "user/updatePassword", .required = {"token", "oldPwd", "pwd"}, .handler = &Impl::updatePassword},
            {.path = "user/updateUserInfoNoPhoto", .required = {"token", "nickname"}, .handler = &Impl::updateUserInfoNoPhoto},
            // Social grants (binding with a session token) and sign-ins.
            {.path = "QQGrant.do", .required = {"jsonObejct"}, .handler = &Impl::qqGrant},
            {.path = "wechatGrant.do", .required = {"jsonObejct"}, .handler = &Impl::wechatGrant},
            {.path = "xinLangGrant.do", .required = {"jsonObejct"}, .handler = &Impl::xinLangGrant},
            {.path = "QQLogin.do", .required = {"openid", "accessToken"}, .handler = &Impl::qqLogin},
            {.path = "wechatLogin.do", .required = {"openid", "accessToken"}, .handler = &Impl::wechatLogin},
            {.path = "xinLangLogin.do", .required = {"openid", "accessToken"}, .handler = &Impl::xinLangLogin},
            // The template set's feedback page (FeedbackViewController), a GET of the older engine.
            {.path = "feedback/page", .required = {"desc"}, .handler = &Impl::templateFeedback, .enginePage = true},
            // Feedback and reports on users.
            {.path = "feedback/findfeedbacksave", .required = {"token", "title", "detail"}, .handler = &Impl::saveFeedback},
            {.path = "complain/findcomplainsave", .required = {"token", "beComplainUser"}, .handler = &Impl::saveComplaint,
             .query = true},
            // Orders: booking by form, the two lists and the moves by GET, the two details by form.
            {.path = "queryUserBalance.do", .required = {"token"}, .handler = &Impl::wallet},
            {.path = "setPayPwd.do", .required = {"token", "payPwd"}, .handler = &Impl::setPayPassword},
            {.path = "updatePayPwd.do", .required = {"token", "newPayPwd", "oldPaypwd"}, .handler = &Impl::changePayPassword},
            {.path = "getTradeNo.do", .required = {"token", "iosOrAd"}, .handler = &Impl::tradeNumber},
            {.path = "UserWechartGetMoney.do", .required = {"token", "amount", "payPwd"}, .handler = &Impl::withdraw},
            {.path = "order/insertOrder", .required = {"token", "lenId", "jid"}, .handler = &Impl::insertOrder},
            {.path = "queryPlaceInsert.do", .required = {"token", "yid"}, .handler = &Impl::requestMeeting},
            {.path = "order/queryYueOrder", .required = {"token"}, .handler = &Impl::bookedOrders, .query = true},
            {.path = "order/queryZuOrder", .required = {"token"}, .handler = &Impl::ordersForMe, .query = true},
            {.path = "order/queryYueOrderDetail", .required = {"token", "orderid"}, .handler = &Impl::bookedOrder},
            {.path = "order/queryZuOrderDetail", .required = {"token", "orderid"}, .handler = &Impl::orderForMe},
            {.path = "order/updateOrderStatus", .required = {"token", "status", "orderid"}, .handler = &Impl::answerOrder,
             .query = true},
            {.path = "order/cancelOrder", .required = {"token", "orderid", "type"}, .handler = &Impl::cancelOrder,
             .query = true},
            {.path = "order/delOrder", .required = {"token", "type", "orderid"}, .handler = &Impl::deleteOrder,
             .query = true},
            // People's pages (standin/StandinPeople.h).
            {.path = "letoneself/getRentoutUserInfo", .required = {"token", "rentoutid"}, .handler = &Impl::rentoutUserInfo},
            {.path = "friendlist/friendList", .required = {"token"}, .handler = &Impl::friendList},
            {.path = "friendlist/friendXX", .required = {"token"}, .handler = &Impl::peersByImId},
            {.path = "friendlist/findfriendListcount", .required = {"token"}, .handler = &Impl::friendActivityCount},
            {.path = "user/queryUserInfoByUser", .required = {"token", "personId"}, .handler = &Impl::queryUserInfoByUser},
            {.path = "friendlist/delFriendSInOut", .required = {"token", "friendId"}, .handler = &Impl::delFriend},
            // Friend requests: sent, listed to the person asked, answered.
            {.path = "addfriendlist/addfriendlistsave", .required = {"token", "friendid"}, .handler = &Impl::saveFriendRequest},
            {.path = "addfriendlist/findfriendList", .required = {"token"}, .handler = &Impl::friendRequests},
            {.path = "addfriendlist/addfriendlistupdate", .required = {"token", "personChatId", "id", "friendid", "status"},
             .handler = &Impl::answerFriendRequest},
            // The rent-out form (standin/StandinRentout.h).
            {.path = "letoneself/letsave", .required = {"token"}, .handler = &Impl::letSave},
            {.path = "letoneself/updateLetphoto", .required = {"token", "photos"}, .handler = &Impl::updateLetphoto, .files = true},
            // The user's head and personal image (standin/StandinUserPictures.h).
            {.path = "user/updatePersonHeardPhoto", .required = {"token"}, .handler = &Impl::updateUserPicture, .files = true},
            {.path = "user/updatePersonalimage", .required = {"token"}, .handler = &Impl::updateUserPicture, .files = true},
            // Real-name accreditation (StandinRealname.cpp): the photos, then the application.
            {.path = "realname/uploadRealname", .required = {"token", "photos"}, .handler = &Impl::uploadRealname, .files = true},
            {.path = "realname/realnameInsert",
             .required = {"token", "realname", "idnumber", "identitycard", "identitycardnegative", "personalphoto"},
             .handler = &Impl::realnameInsert},
            // The user's own offers (standin/StandinRecords.h).
            {.path = "letoneself/findletlist", .required = {"token"}, .handler = &Impl::findLetList},
            {.path = "letoneself/letdel", .required = {"token", "id"}, .handler = &Impl::deleteLet},
            // Mood diaries (standin/StandinDiary.h).
            {.path = "photo/findPhotoList", .required = {"token"}, .handler = &Impl::findPhotoList},
            {.path = "photo/readCount", .required = {"token", "id"}, .handler = &Impl::likeDiaryPost},
            {.path = "photo/readCountdel", .required = {"token", "id"}, .handler = &Impl::unlikeDiaryPost},
            // A post's views, counted when a photo viewer opens on it (standin/StandinDiary.h).
            {.path = "addReadCount.do", .required = {"token"}, .handler = &Impl::countPostView},
            {.path = "photo/photodel", .required = {"token", "id"}, .handler = &Impl::deleteDiaryPost},
            {.path = "photo/updateWasPhoto", .required = {"token", "photos"}, .handler = &Impl::uploadDiaryPhotos, .files = true},
            {.path = "photo/photosave", .required = {"token"}, .handler = &Impl::saveDiaryPost},
            {.path = "friendlist/findfriendList", .required = {"token"}, .handler = &Impl::findFriendPosts},
            // Follow relations (standin/StandinFollows.cpp).
            {.path = "attention.do", .required = {"token"}, .handler = &Impl::attention},
            {.path = "attentionlist.do", .required = {"token"}, .handler = &Impl::attentionList},
            // Skill and demand posts of the post form (StandinPosts.cpp).
            {.path = "updateRentInfo2.do", .required = {"token", "struts"}, .handler = &Impl::publishPostOfForm},
            // Orders on skill and demand posts (StandinPostOrders.cpp).
            {.path = "applyRequire.do", .required = {"token", "jlendId"}, .handler = &Impl::applyRequire},
            // The detail of a skill or demand post with its orders, and closing it
            // (StandinPostDetail.cpp).
            {.path = "spellingask.do", .required = {"_id"}, .handler = &Impl::skillPost, .query = true},
            {.path = "querySpellingask.do", .required = {"token", "_id"}, .handler = &Impl::skillPostOrders, .query = true},
            {.path = "querydemandask.do", .required = {"token", "_id"}, .handler = &Impl::demandPostWithOrders},
            {.path = "letonclose.do", .required = {"token", "_id"}, .handler = &Impl::closePost, .query = true},
        };
    }

    // Runs in the constructor and throws when a JSON file is missing, malformed or of the wrong
    // outer type. The state must be opened before `uploads` is made, since that folder is derived
    // from the state's path.
    void loadSeed() {
        const auto& seed = options.seedDir;
        cities = readJsonFile(seed / "cities.json");
        industries = readJsonFile(seed / "industries.json");
        horoscopes = readJsonFile(seed / "horoscopes.json");
        skillTags = readJsonFile(seed / "skilltags.json");
        skillClasses = readJsonFile(seed / "skillclasses.json");
        // The handlers loop over these values without testing their type again, so the shape is
        // settled here, once.
        if (!skillClasses.is_array()) throw std::runtime_error("skillclasses.json is not a list");
        if (!cities.is_array()) throw std::runtime_error("cities.json is not a list");
        if (!industries.is_object() || !horoscopes.is_object() || !skillTags.is_object()) {
            throw std::runtime_error("industries.json, horoscopes.json and skilltags.json must be objects");
        }
        // Flattens the classes into one map from tag id to text, which insertOrder() passes on to
        // the state. A class {"tagList": [{"_id": 12, "tag": "x"}]} gives tagNames[12] = "x". Tags
        // without an integer id or a text are left out, and an id that occurs twice keeps the last
        // text.
        for (const auto& [className, record] : skillTags.items()) {
            if (!record.is_object()) continue;
            for (const auto& tag : record.value("tagList", json::array())) {
                if (tag.is_object() && tag.contains("_id") && tag["_id"].is_number_integer() && tag.contains("tag") &&
                    tag["tag"].is_string()) {
                    tagNames[tag["_id"].get<std::int64_t>()] = tag["tag"].get<std::string>();
                }
            }
        }
        // With an error code given, a "photos" folder that does not exist yields an empty
        // iteration instead of an exception, so a seed without photos still starts.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(seed / "photos", ec)) {
            // The key is the bare file name, as the GET handler has it after cutting off the
            // prefix; the whole file is kept in memory. Folders inside are not followed.
            if (entry.is_regular_file()) photos[entry.path().filename().string()] = readBytes(entry.path());
        }
        state = StandinState::open({.dataDir = options.dataDir,
                                    .sessionLifetime = options.sessionLifetime,
                                    .codeLimits = {.interval = options.codeInterval, .perDay = options.codesPerDay}},
                                   readJsonFile(seed / "users.json"), readJsonFile(seed / "pages.json"));
        // The pictures lie in a folder beside the state's file, so that the two stay together
        // wherever the data directory is.
        uploads.emplace(state->file().parent_path() / "uploads");
    }

    // An absent field and an empty one look the same to the caller. saveFriendRequest(), where the
    // difference counts, searches the map itself. When a name was sent more than once, one of its
    // values is returned.
    std::string field(const Fields& fields, const std::string& name) const {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    }

    // Relative photo names of a record become URLs of this server.
    json withPhotoUrls(json record) const {
        for (const char* key : {"headPhotoUrl", "personalimages"}) {
            auto it = record.find(key);
            if (it == record.end() || !it->is_string()) continue;
            const auto value = it->get<std::string>();
            if (!value.empty() && !value.starts_with("http://") && !value.starts_with("https://")) {
                *it = fmt::format("http://127.0.0.1:{}/standin/{}", port, value);
            }
        }
        return record;
    }

    Answer findCityList(const Fields& fields) {
        const auto level = field(fields, "level");
        json list = json::array();
        for (const auto& city : cities) {
            // Without a "level" the whole list is returned. textOf() makes a level stored as a
            // number match the form's text, 2 against "2"; a city that has no level compares as
            // empty and so appears only in the unfiltered list.
            if (level.empty() || textOf(city.value("level", json())) == level) list.push_back(city);
        }
        return accepted({}, std::move(list));
    }
    Answer industryList(const Fields&) { return accepted({}, industries); }
    Answer horoscopeList(const Fields&) { return accepted({}, horoscopes); }
    Answer skillTagList(const Fields&) {
        json tags = json::object();
        // The class names stay the keys of the reply; just the icon inside each record changes, on
        // a copy.
        for (const auto& [name, record] : skillTags.items()) tags[name] = withIconUrl(record);
        return accepted({}, std::move(tags));
    }

    // A record's relative "imgurl" as a URL of this server.
    json withIconUrl(json record) const {
        // find() on a value that is not an object gives end(), so such a record passes through
        // unchanged; loadSeed() allows them in the tag list. The test here is on "http" alone,
        // which covers both schemes.
        auto icon = record.find("imgurl");
        if (icon != record.end() && icon->is_string() && !icon->get<std::string>().empty() &&
            !icon->get<std::string>().starts_with("http")) {
            *icon = fmt::format("http://127.0.0.1:{}/standin/{}", port, icon->get<std::string>());
        }
        return record;
    }

    // The classes of the home list's strip, their relative icon names made URLs of this server.
    Answer skillClassList(const Fields&) {
        json list = json::array();
        for (const json& record : skillClasses) list.push_back(withIconUrl(record));
        return accepted({}, std::move(list));
    }

    Answer getPhoneCode(const Fields& fields) {
        const auto phone = field(fields, "phone");
        const auto now = options.clock();
        // The code's lifetime is converted to the ticks of WallTime, since the sum has to be a
        // time point of the same clock the state compares with later.
        const auto expires = now + std::chrono::duration_cast<platform::WallTime::duration>(options.codeLifetime);
        // A code set in the options is used for everyone; otherwise one is drawn per request. This
        // happens before the lock, so the random source is not read while other requests wait for
        // the state.
        const std::string code = options.smsCode.empty() ? randomSmsCode() : options.smsCode;
        std::lock_guard lock(mutex);
        // The state decides whether a code may be issued and keeps it with its expiry; when it
        // refuses, the code drawn above is dropped and not logged. "isSingn" counts as set for "1"
        // alone, so leaving it out is the same as any other value.
        const auto outcome = state->requestCode(phone, field(fields, "isSingn") == "1", code, now, expires);
        if (outcome != Outcome::Ok) return refused(outcome);
        platform::logNotice("standin: SMS code {} sent to {}", code, phone);
        return accepted("验证码已发送，请注意查收");
    }

    Answer signUp(const Fields& fields) {
        AccountCreated created;
        std::function<void(const AccountCreated&)> hook;
        {
            std::lock_guard lock(mutex);
            const auto outcome = state->signUp(field(fields, "phone"), field(fields, "pwd"), field(fields, "phoneCode"),
                                               options.clock(), &created);
            if (outcome != Outcome::Ok) return refused(outcome);
            // The hook is copied while the lock is held, as setAccountCreatedHook() may replace it
            // at the same moment, but it is called after the block has released the mutex. A hook
            // that asks the service for accounts() would otherwise lock the mutex a second time
            // and hang.
            hook = options.onAccountCreated;
        }
        platform::logf("standin: account {} created for {}", created.id, created.phone);
        if (hook) hook(created);
        return accepted("注册成功");
    }

    Answer login(const Fields& fields) {
        json record;
        std::lock_guard lock(mutex);
        // The state fills `record` only for the caller to finish: the photo names in it are
        // relative and become URLs before they leave.
        const auto outcome = state->login(field(fields, "phone"), field(fields, "pwd"), options.clock(), &record);
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("登录成功", withPhotoUrls(std::move(record)));
    }

    Answer findPwd(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome = state->resetPassword(field(fields, "phone"), field(fields, "phoneCode"),
                                                  field(fields, "pwd"), options.clock());
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("密码已重置");
    }

    Answer updatePassword(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome =
            state->changePassword(field(fields, "token"), field(fields, "oldPwd"), field(fields, "pwd"), options.clock());
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("密码修改成功");
    }

    // The profile editor's save (StandinProfile.cpp); the reply's data is not read.
    Answer updateUserInfoNoPhoto(const Fields& fields) {
        std::lock_guard lock(mutex);
        // The whole form goes along, not a list of chosen fields, so a new profile field needs no
        // change here.
        const auto outcome = state->updateProfile(field(fields, "token"), fields, options.clock());
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("保存成功");
    }

    // --- Social grants and sign-ins: the account logic is StandinState's (StandinSocial.cpp);
    // access tokens must be ones this service's open platform issued for the open id. ---

    Answer grant(const Fields& fields, const std::string& recordKey, const std::string& idField,
                 const OpenPlatform& openPlatform) {
        // Parsing without exceptions turns bad JSON into a discarded value, which is not an
        // object; `member` then gives empty texts and the request ends as BadGrant instead of an
        // internal error.
        const auto info = json::parse(field(fields, "jsonObejct"), nullptr, false);
        // Ids may come as JSON numbers: {"uid": 123} gives "123", the form in which the platform
        // compares it.
        const auto member = [&](const std::string& key) {
            return info.is_object() && info.contains(key) ? textOf(info[key]) : std::string();
        };
        if (member("access_token").empty() || member(idField).empty()) return refused(Outcome::BadGrant);
        std::lock_guard lock(mutex);
        // The platform is asked before the state is touched, so a token it did not issue for this
        // id leaves the accounts unchanged. Both steps run under one lock, so nothing can alter
        // either between them.
        if (!openPlatform.isValid(member("access_token"), member(idField), options.clock())) {
            return refused(Outcome::SocialTokenInvalid);
        }
        // The routes of the grants do not require "token", so an empty session token can arrive
        // here; socialGrant() is the one to judge it.
        const auto outcome = state->socialGrant(recordKey, idField, info, field(fields, "token"), options.clock());
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("授权成功");
    }
    // The three differ in the key under which the state files the id, the member of the JSON that
    // carries it ("uid" for Weibo, "openid" for the others) and the platform asked about the
    // token. The sign-ins further down pass the same three keys; a key changed in one place must
    // change in the other.
    Answer qqGrant(const Fields& fields) { return grant(fields, "qqOpenid", "openid", qq); }
    Answer wechatGrant(const Fields& fields) { return grant(fields, "wechatOpenid", "openid", wechat); }
    Answer xinLangGrant(const Fields& fields) { return grant(fields, "xinLangUid", "uid", weibo); }

    Answer socialLogin(const Fields& fields, const std::string& recordKey, const OpenPlatform& openPlatform) {
        const auto openid = field(fields, "openid");
        json record;
        std::lock_guard lock(mutex);
        // The token is checked before any account is looked up. Unlike login(), the answer wraps
        // the record in an object under "user".
        if (!openPlatform.isValid(field(fields, "accessToken"), openid, options.clock())) {
            return refused(Outcome::SocialTokenInvalid);
        }
        const auto outcome = state->socialSignIn(recordKey, openid, options.clock(), &record);
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("登录成功", json{{"user", withPhotoUrls(std::move(record))}});
    }
    Answer qqLogin(const Fields& fields) { return socialLogin(fields, "qqOpenid", qq); }
    Answer wechatLogin(const Fields& fields) { return socialLogin(fields, "wechatOpenid", wechat); }
    Answer xinLangLogin(const Fields& fields) { return socialLogin(fields, "xinLangUid", weibo); }

    // An open platform's answer to a request under its prefix, with the query or form fields;
    // a field that is not UTF-8 text is refused before the platform looks at it.
    void answerOpenPlatform(const std::string& prefix, OpenPlatform& openPlatform, const httplib::Request& request,
                            httplib::Response& response) {
        // The platform sees the path without its prefix: "/qq/a/b" is answered as "a/b".
        const auto path = request.path.substr(prefix.size());
        std::optional<OpenPlatform::Answer> answer;
        if (!fieldsAreText(request)) {
            response.status = 400;
            answer = openPlatform.refusal(errorCode(Outcome::NotText), "invalid text", path);
        } else {
            std::lock_guard lock(mutex);
            answer = openPlatform.answer(path, OpenPlatform::Query(request.params.begin(), request.params.end()),
                                     options.clock());
        }
        // An empty answer means that the platform does not know the path; its own refusal shape is
        // used for the 404 as well, so a client of the platform finds an error it can parse and
        // not the API's envelope.
        if (!answer) {
            response.status = 404;
            answer = openPlatform.refusal(404, "not found", path);
        }
        StandinServer::noteOutcome(fmt::format("error {}", answer->error));
        response.set_content(answer->body.dump(), kJson);
    }

    // The open platform whose prefix `path` starts with, and the prefix.
    std::pair<const char*, OpenPlatform*> openPlatformOf(const std::string& path) const {
        // The prefix is returned with the platform because the caller has to cut it off the path.
        // Both are null when no platform matches.
        for (const auto& entry : platforms) {
            if (path.starts_with(entry.first)) return entry;
        }
        return {nullptr, nullptr};
    }

    // --- The wallet (StandinWallet.cpp); WeChat Pay under "/wxpay/" (StandinWeChatPay.h) ---
    Answer wallet(const Fields& fields) {
        json data;
        std::lock_guard lock(mutex);
        const auto outcome = state->walletOf(field(fields, "token"), options.clock(), &data);
        return outcome == Outcome::Ok ? accepted("成功", std::move(data)) : refused(outcome);
    }
    Answer setPayPassword(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome = state->setPayPassword(field(fields, "token"), field(fields, "payPwd"), options.clock());
        return outcome == Outcome::Ok ? accepted("设置成功") : refused(outcome);
    }
    Answer changePayPassword(const Fields& fields) {
        std::lock_guard lock(mutex);
        // The old password goes before the new one, although the route names them the other way
        // round. Both are plain strings, so a swap would compile unnoticed.
        const auto outcome = state->changePayPassword(field(fields, "token"), field(fields, "oldPaypwd"),
                                                      field(fields, "newPayPwd"), options.clock());
        return outcome == Outcome::Ok ? accepted("修改成功") : refused(outcome);
    }
    Answer tradeNumber(const Fields& fields) {
        std::string number;
        std::lock_guard lock(mutex);
        const auto outcome = state->issueTradeNumber(field(fields, "token"), options.clock(), &number);
        return outcome == Outcome::Ok ? accepted("成功", json{{"out_trade_no", number}}) : refused(outcome);
    }

    Answer withdraw(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome = state->withdrawToWeChat(field(fields, "token"), field(fields, "amount"),
                                                     field(fields, "payPwd"), options.clock());
        return outcome == Outcome::Ok ? accepted("提现成功") : refused(outcome);
    }

    // --- Orders (StandinOrders.cpp); "endtime" follows the service's clock. ---
    Answer insertOrder(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome = state->insertOrder(field(fields, "token"), fields, tagNames, options.clock());
        return outcome == Outcome::Ok ? accepted("预约成功") : refused(outcome);
    }
    Answer requestMeeting(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome = state->requestMeeting(field(fields, "token"), fields, options.clock());
        return outcome == Outcome::Ok ? accepted("预约请求已发送") : refused(outcome);
    }
    // A paging field ("from", "pageSize") of up to nine digits; none when absent or not one.
    std::optional<std::int64_t> pagingNumber(const Fields& fields, const char* name) const {
        const auto text = field(fields, name);
        // Nine digits reach 999,999,999 at most, so an offset and a page size can be added without
        // coming near an overflow. A longer text counts as no number at all.
        return text.size() > 9 ? std::nullopt : naturalNumberOf(text);
    }
    // One body serves both lists: `booker` tells the state which side of the orders the session's
    // account is on. A missing "from" starts at 0, while a missing "pageSize" is passed on as none
    // and left to the state.
    Answer orderList(const Fields& fields, bool booker) {
        const auto number = [&](const char* name) { return pagingNumber(fields, name); };
        json list;
        std::lock_guard lock(mutex);
        const auto outcome =
            state->ordersOf(field(fields, "token"), booker, number("from").value_or(0), number("pageSize"), options.clock(), &list);
        if (outcome != Outcome::Ok) return refused(outcome);
        // The list is this request's own, filled by the state, so names can be turned into URLs in
        // place.
        for (auto& order : list) order = withPhotoUrls(std::move(order));
        return accepted("成功", std::move(list));
    }
    Answer bookedOrders(const Fields& fields) { return orderList(fields, true); }
    Answer ordersForMe(const Fields& fields) { return orderList(fields, false); }
    Answer orderDetail(const Fields& fields, bool booker) {
        json user;
        std::lock_guard lock(mutex);
        const auto outcome =
            state->orderDetail(field(fields, "token"), booker, field(fields, "orderid"), options.clock(), &user);
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("成功", json{{"user", withPhotoUrls(std::move(user))}});
    }
    Answer bookedOrder(const Fields& fields) { return orderDetail(fields, true); }
    Answer orderForMe(const Fields& fields) { return orderDetail(fields, false); }
    Answer answerOrder(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome = state->answerOrder(field(fields, "token"), field(fields, "status"), field(fields, "orderid"),
                                                field(fields, "sendId"), options.clock());
        return outcome == Outcome::Ok ? accepted("操作成功") : refused(outcome);
    }
    Answer cancelOrder(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome =
            state->cancelOrder(field(fields, "token"), field(fields, "orderid"), field(fields, "type"), options.clock());
        return outcome == Outcome::Ok ? accepted("取消成功") : refused(outcome);
    }
    Answer deleteOrder(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome =
            state->deleteOrder(field(fields, "token"), field(fields, "type"), field(fields, "orderid"), options.clock());
        return outcome == Outcome::Ok ? accepted("删除成功") : refused(outcome);
    }

    // --- The home list (standin/StandinHome.h) ---
    // The snapshot of people is read without the state's lock: a sign-up in progress does not
    // hold up the list.
    Answer homePage(const Fields& fields) {
        // Keeping the snapshot in a local holds it for as long as the list is being built, even if
        // the state moves on to a newer one meanwhile.
        const auto people = state->people();
        const auto origin = fmt::format("http://127.0.0.1:{}/standin/", port);
        // Lets full URLs through, unlike photoUrl() below, which puts the origin in front of
        // whatever name it gets. Capturing `origin` by reference is enough because the lambda is
        // not used after this call.
        const auto photoUrl = [&origin](const std::string& name) {
            return name.starts_with("http://") || name.starts_with("https://") ? name : origin + name;
        };
        return accepted({}, standin::homePage(*people, fields, photoUrl));
    }

    // --- People's pages (standin/StandinPeople.h) ---
    Answer peopleAnswer(PeopleAnswer answer) {
        // Turns the result of the free functions into the type the routes use. Success carries no
        // confirmation text, so the envelope's "errormsg" is empty for these paths.
        return answer.outcome == Outcome::Ok ? accepted({}, std::move(answer.data)) : refused(answer.outcome);
    }
    PhotoUrl photoUrl() const {
        // The origin is captured by value, since the function returned is used after this one has
        // ended. It prefixes without looking, so names passed to it must be relative.
        return [origin = fmt::format("http://127.0.0.1:{}/standin/", port)](const std::string& name) { return origin + name; };
    }
    Answer rentoutUserInfo(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::rentoutUserInfo(*state, field(fields, "token"), field(fields, "rentoutid"),
                                                     options.clock(), photoUrl()));
    }
    Answer saveFriendRequest(const Fields& fields) {
        // Looked up directly rather than with field(), because the state is to see a difference
        // between no "friendname" at all (none) and one sent empty (an empty text).
        const auto message = fields.find("friendname");
        std::lock_guard lock(mutex);
        const auto outcome = state->saveFriendRequest(
            field(fields, "token"), field(fields, "friendid"),
            message == fields.end() ? std::nullopt : std::optional<std::string>(message->second), options.clock());
        return outcome == Outcome::Ok ? accepted("申请发送成功") : refused(outcome);
    }
    Answer friendRequests(const Fields& fields) {
        json list;
        std::lock_guard lock(mutex);
        const auto outcome = state->friendRequestsOf(field(fields, "token"), pagingNumber(fields, "from").value_or(0),
                                                     pagingNumber(fields, "pageSize"), options.clock(), &list);
        if (outcome != Outcome::Ok) return refused(outcome);
        for (auto& entry : list) entry = withPhotoUrls(std::move(entry));
        return accepted({}, std::move(list));
    }
    Answer answerFriendRequest(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome =
            state->answerFriendRequest(field(fields, "token"), field(fields, "personChatId"), field(fields, "id"),
                                       field(fields, "friendid"), field(fields, "status"), options.clock());
        return outcome == Outcome::Ok ? accepted("操作成功") : refused(outcome);
    }
    Answer friendList(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::friendList(*state, field(fields, "token"), options.clock(), photoUrl()));
    }
    Answer delFriend(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::delFriend(*state, field(fields, "token"), field(fields, "friendId"), options.clock()));
    }
    Answer peersByImId(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::peersByImId(*state, field(fields, "token"), field(fields, "personChatId"),
                                                 options.clock(), photoUrl()));
    }
    Answer friendActivityCount(const Fields& fields) {
        std::lock_guard lock(mutex);
        // The session is checked, but the number is the same for whoever asks: it is one counter,
        // set from outside through setFriendActivityCount().
        if (!state->sessionAccount(field(fields, "token"), options.clock())) return refused(Outcome::BadToken);
        return accepted({}, json{{"count", activityCount.load()}});
    }
    Answer findFriendPosts(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::findFriendPosts(*state, fields, options.clock(), photoUrl()));
    }
    Answer queryUserInfoByUser(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::queryUserInfoByUser(*state, field(fields, "token"), field(fields, "personId"),
                                                         options.clock(), photoUrl()));
    }

    // --- Follow relations (standin/StandinFollows.cpp) ---
    Answer attention(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::attention(*state, field(fields, "token"), options.clock(), photoUrl()));
    }
    Answer attentionList(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::attentionList(*state, field(fields, "token"), options.clock(), photoUrl()));
    }

    // --- The user's own offers (standin/StandinRecords.h) ---
    Answer findLetList(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::findLetList(*state, field(fields, "token"), options.clock(), photoUrl()));
    }
    Answer deleteLet(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::deleteLet(*state, field(fields, "token"), field(fields, "id"), options.clock()));
    }

    // --- Mood diaries (standin/StandinDiary.h) ---
    Answer findPhotoList(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::findPhotoList(*state, fields, options.clock()));
    }
    Answer likeDiaryPost(const Fields& fields) {
        std::lock_guard lock(mutex);
        // Liking and taking a like back are one function of the diary; the flag, true here and
        // false in the next handler, tells them apart.
        return peopleAnswer(standin::likeDiaryPost(*state, fields, true, options.clock()));
    }
    Answer unlikeDiaryPost(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::likeDiaryPost(*state, fields, false, options.clock()));
    }
    Answer deleteDiaryPost(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::deleteDiaryPost(*state, fields, options.clock()));
    }
    Answer uploadDiaryPhotos(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::uploadDiaryPhotos(*state, *uploads, fields, options.clock(), photoUrl()));
    }
    Answer saveDiaryPost(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::saveDiaryPost(*state, fields, options.clock()));
    }

    // --- A post's views (standin/StandinDiary.h) ---
    Answer countPostView(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::countPostView(*state, fields, options.clock()));
    }

    // --- The rent-out form (standin/StandinRentout.h) ---
    Answer letSave(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::publishOffer(*state, fields, options.clock()));
    }
    Answer updateLetphoto(const Fields& fields) {
        std::lock_guard lock(mutex);
        auto kept = uploads->keep(*state, field(fields, "token"), field(fields, "photos"), options.clock(), "offer");
        // keep() leaves the stored file's bare name in `data`, and only on success. It becomes a
        // URL in two steps: "x.jpg", then "photos/x.jpg", then the full address, which the GET
        // handler later takes apart again. On a refusal `data` is left alone and peopleAnswer()
        // passes the outcome on.
        if (kept.outcome == Outcome::Ok) kept.data = photoUrl()(fmt::format("{}{}", kPhotoFolder, kept.data.get<std::string>()));
        return peopleAnswer(std::move(kept));
    }

    Answer updateUserPicture(const Fields& fields) {
        std::lock_guard lock(mutex);
        return peopleAnswer(standin::updateUserPicture(*state, *uploads, fields, options.clock(), photoUrl()));
    }

    // --- Real-name accreditation: an identity photo is kept like an offer's picture, under a
    // private name that only its owner's session fetches ---
    Answer uploadRealname(const Fields& fields) {
        std::lock_guard lock(mutex);
        // The kind given last is what sets this apart from an offer's picture. The GET handler
        // recognises a private name with privateOwner() and asks for the owner's session before it
        // sends the file or a thumbnail of it.
        auto kept = uploads->keep(*state, field(fields, "token"), field(fields, "photos"), options.clock(), "realname");
        if (kept.outcome == Outcome::Ok) kept.data = photoUrl()(fmt::format("{}{}", kPhotoFolder, kept.data.get<std::string>()));
        return peopleAnswer(std::move(kept));
    }
    Answer realnameInsert(const Fields& fields) {
        std::lock_guard lock(mutex);
        const RealnameApplication application{.realname = field(fields, "realname"),
                                              .idnumber = field(fields, "idnumber"),
                                              .identitycard = field(fields, "identitycard"),
                                              .identitycardnegative = field(fields, "identitycardnegative"),
                                              .personalphoto = field(fields, "personalphoto")};
        const auto outcome = state->applyForRealname(field(fields, "token"), application, options.clock());
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("提交成功,请等待审核");
    }

    // --- Skill and demand posts: a post of the form is kept, open, and answered with its id ---
    Answer publishPostOfForm(const Fields& fields) {
        std::lock_guard lock(mutex);
        // The state writes the id of the new post here; it is read on success alone, so the 0 does
        // not reach a client.
        std::int64_t id = 0;
        const auto outcome = state->savePostOfForm(field(fields, "token"), fields, options.clock(), &id);
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("成功", json{{"_id", id}});
    }

    // --- Orders on skill and demand posts (StandinPostOrders.cpp) ---
    Answer applyRequire(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome = state->applyToPost(field(fields, "token"), fields, options.clock());
        return outcome == Outcome::Ok ? accepted("发布成功") : refused(outcome);
    }

    // --- The detail of a skill or demand post: the post alone (anyone may read it), its orders
    // (its owner only; anyone else gets none) and closing it (its owner only) ---
    enum class PostReply { Spell, Users, Demand };
    // The post "_id" in the shape of one of the three reads: "spell" (the post, read by anyone,
    // no session needed), "users" (its orders) or "demand" and "users" (the post with them).
    Answer postDetail(const Fields& fields, PostReply shape) {
        std::lock_guard lock(mutex);
        std::optional<json> post;
        std::vector<json> users;
        // A token sent along with the public read is dropped, so the state treats everyone alike
        // there, whether the caller's session is valid, expired or absent.
        const std::string token = shape == PostReply::Spell ? std::string() : field(fields, "token");
        const auto outcome = state->postWithOrders(token, field(fields, "_id"), options.clock(), &post, &users);
        if (outcome != Outcome::Ok) return refused(outcome);
        switch (shape) {
            // A post that is not there is refused, as the demand post is, so the detail can say so.
            case PostReply::Spell:
                if (!post) return refused(Outcome::NoSuchSkillPost);
                return accepted("成功", json{{"spell", json::array({*post})}});
            case PostReply::Users: return accepted("成功", json{{"users", users}});
            // Leaves the switch for the demand reply below it, which carries both the post and its
            // orders.
            case PostReply::Demand: break;
        }
        if (!post) return refused(Outcome::NoSuchSkillPost);
        return accepted("成功", json{{"demand", *post}, {"users", users}});
    }
    Answer skillPost(const Fields& fields) { return postDetail(fields, PostReply::Spell); }
    Answer skillPostOrders(const Fields& fields) { return postDetail(fields, PostReply::Users); }
    Answer demandPostWithOrders(const Fields& fields) { return postDetail(fields, PostReply::Demand); }
    Answer closePost(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome = state->closePost(field(fields, "token"), field(fields, "_id"), options.clock());
        return outcome == Outcome::Ok ? accepted("操作成功") : refused(outcome);
    }

    // --- The template set's feedback page: it takes the opinion ("desc") and answers in the older
    // engine's shape. What was sent is not kept. ---
    Answer templateFeedback(const Fields&) { return accepted("提交成功"); }

    const Route* enginePage(const std::string& path) const {
        // Pages of the older engine are found here and ordinary paths in answer(), which skips
        // these rows; a null result is what sends the GET handler on to the next branch. The
        // pointer stays valid because the table is not changed after the constructor.
        const auto route = std::find_if(routes.begin(), routes.end(),
                                        [&](const Route& r) { return r.enginePage && path == r.path; });
        return route == routes.end() ? nullptr : &*route;
    }

    void answerEnginePage(const Route& route, const httplib::Request& request, httplib::Response& response) {
        // Takes the query's fields alone, without multipart parts, and goes straight to the
        // checks: a refusal scripted with refusePath() is looked up in answer() and has no effect
        // on these pages.
        const Fields fields(request.params.begin(), request.params.end());
        Answer result;
        try {
            result = fieldsAreText(request) ? checkRequired(route, fields) : refused(Outcome::NotText);
            if (result.outcome == Outcome::Ok) result = (this->*(route.handler))(fields);
        } catch (const std::exception& e) {
            platform::logError("standin: {} failed: {}", route.path, e.what());
            response.set_content(json{{"code", kInternalErrorCode}, {"msg", "服务器内部错误"}}.dump(), "application/json; charset=utf-8");
            return;
        }
        StandinServer::noteOutcome(fmt::format("code {}", errorCode(result.outcome)));
        // In this shape success is code 200, not 0, and a refusal has no "result" key at all.
        const json reply = result.outcome == Outcome::Ok
                               ? json{{"code", 200}, {"msg", result.message}, {"result", result.data}}
                               : json{{"code", errorCode(result.outcome)}, {"msg", refusalText(result.outcome)}};
        response.set_content(reply.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
    }

    // --- Feedback and reports (StandinForms.cpp) ---
    Answer saveFeedback(const Fields& fields) {
        std::lock_guard lock(mutex);
        const auto outcome =
            state->saveFeedback(field(fields, "token"), field(fields, "title"), field(fields, "detail"), options.clock());
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("提交成功");
    }
    Answer saveComplaint(const Fields& fields) {
        std::lock_guard lock(mutex);
        // "reason" and "descript" are not required by the route, so they arrive here as empty
        // texts when the client left them out.
        const auto outcome = state->saveComplaint(field(fields, "token"), field(fields, "beComplainUser"),
                                                  field(fields, "reason"), field(fields, "descript"), options.clock());
        if (outcome != Outcome::Ok) return refused(outcome);
        return accepted("举报成功");
    }

    // Answers one API path (relative to the base path) with the envelope: a POST the routes
    // with a form, a GET (`query`) those with a query.
    void answer(const std::string& path, const httplib::Request& request, httplib::Response& response,
                bool query = false) {
        // The steps have a fixed order: unknown path, scripted refusal, text check, required
        // fields, handler. An engine page asked for by POST, or a path asked for with the wrong
        // method, ends here as unknown, with 404.
        const auto route = std::find_if(routes.begin(), routes.end(),
                                        [&](const Route& r) { return !r.enginePage && path == r.path && r.query == query; });
        if (route == routes.end()) {
            response.status = 404;
            response.set_content(envelope(kUnknownPathCode, "接口不存在", nullptr), "application/json; charset=utf-8");
            return;
        }
        // Comes before the checks, so a scripted path is refused whatever the request holds, even
        // without a session. refusalOf() has released the mutex by the time it returns, which the
        // handler further down needs in order to lock it.
        if (const auto refusal = refusalOf(path)) {
            StandinServer::noteOutcome(fmt::format("errorCode {} (scripted)", kScriptedRefusalCode));
            response.set_content(envelope(kScriptedRefusalCode, *refusal, nullptr), kJson);
            return;
        }
        Fields fields(request.params.begin(), request.params.end());
        for (const auto& [name, part] : request.files) {
            // Text parts of a multipart form count as fields on every route; a part with a file
            // name does so only where the route takes files. Elsewhere it is dropped, and a
            // required field sent as a file is then reported as missing. emplace() adds to the
            // multimap, so a part does not replace a query field of the same name.
            if (part.filename.empty() || route->files) fields.emplace(name, part.content);
        }
        Answer result;
        try {
            // The text check comes first, so handlers get no field that is not UTF-8, apart from
            // the contents of uploaded files. An Ok from checkRequired() is merely permission to
            // go on and is replaced by the handler's own result.
            result = fieldsAreText(request) ? checkRequired(*route, fields) : refused(Outcome::NotText);
            if (result.outcome == Outcome::Ok) result = (this->*(route->handler))(fields);
        } catch (const std::exception& e) {
            // What went wrong is written to the log; the client gets the general text. A handler's
            // lock_guard has already released the mutex while the exception unwound, so later
            // requests are not held up.
            platform::logError("standin: {} failed: {}", path, e.what());
            response.set_content(envelope(kInternalErrorCode, "服务器内部错误", nullptr), "application/json; charset=utf-8");
            return;
        }
        StandinServer::noteOutcome(fmt::format("errorCode {}", errorCode(result.outcome)));
        // A refusal's text comes from its outcome, not from the Answer, so the same refusal reads
        // the same on every path.
        const auto message = result.outcome == Outcome::Ok ? result.message : refusalText(result.outcome);
        response.set_content(envelope(errorCode(result.outcome), message, std::move(result.data)),
                             "application/json; charset=utf-8");
    }

    // The text a path is refused with while a refusal is scripted for it.
    std::optional<std::string> refusalOf(const std::string& path) const {
        // Returns a copy of the text, since refusePath() may change or erase the entry as soon as
        // the lock is gone.
        std::lock_guard lock(mutex);
        const auto it = options.refusedPaths.find(path);
        if (it == options.refusedPaths.end()) return std::nullopt;
        return it->second;
    }

    static Answer checkRequired(const Route& route, const Fields& fields) {
        for (const char* name : route.required) {
            const auto it = fields.find(name);
            // A field that is there but empty is treated like one that is absent.
            if (it != fields.end() && !it->second.empty()) continue;
            // `name` is a plain C string, so it is wrapped in a string_view to compare the
            // characters; == on the pointers would compare addresses. A wallet request without a
            // token gives BadToken, a log-in without a phone MissingField.
            return refused(std::string_view(name) == "token" ? Outcome::BadToken : Outcome::MissingField);
        }
        return {};
    }

    // The envelope of an error no path answered: an unknown method or path, or a refusal of the
    // server's limits.
    static void errorReply(const httplib::Request&, httplib::Response& response) {
        // A handler that set a status and a body of its own, such as the 404 of answer(), keeps
        // them.
        if (!response.body.empty()) return;
        const auto* refusal = std::find_if(std::begin(kEdgeRefusals), std::end(kEdgeRefusals),
                                           [&](const EdgeRefusal& r) { return r.status == response.status; });
        const char* message = refusal == std::end(kEdgeRefusals) ? kEdgeRefusals[0].message : refusal->message;
        response.set_content(envelope(response.status, message, nullptr), kJson);
    }

    // The IM password of the account with this IM id, none when there is none.
    std::optional<std::string> imPasswordOf(const std::string& imId) {
        std::lock_guard lock(mutex);
        return state->imPasswordOf(imId);
    }

    // Whether the request carries, in its header "token", a session of `account`: what a
    // private upload is fetched with (a header, so that the token stays out of URLs and logs).
    bool isSessionOf(const httplib::Request& request, std::int64_t account) const {
        // A request without the header is turned away before the lock is taken, so plain requests
        // for private names do not wait for the state.
        const auto token = request.get_header_value("token");
        if (token.empty()) return false;
        std::lock_guard lock(mutex);
        // sessionAccount() gives none for a session it does not accept, and none is not equal to
        // any account number.
        return state->sessionAccount(token, options.clock()) == account;
    }

    void installRoutes() {
        const auto& base = options.basePath;
        // One pattern catches all POSTs, and the branches run from the special to the general.
        // That order is needed: with "/" as the base path, which the constructor accepts, every
        // path starts with the base, and the prefixes would be swallowed if the base were tested
        // first.
        server.Post(".*", [this, base](const httplib::Request& request, httplib::Response& response) {
            if (request.path.starts_with(StandinIM::kPath)) {
                // No lock is held around this call; the IM service fetches passwords through a
                // callback that takes the mutex itself.
                im->answer(request.path.substr(std::string_view(StandinIM::kPath).size()), request, response);
                return;
            }
            if (request.path.starts_with(StandinWeChatPay::kPath)) {
                // The payment object is built for one request and keeps nothing of its own between
                // two; it is handed the mutex, which is not locked here.
                StandinWeChatPay(*state, mutex)
                    .answer(request.path.substr(std::string_view(StandinWeChatPay::kPath).size()), request, response);
                return;
            }
            // The notification address lies under the base path but has no row in the route table,
            // so it has to be caught before answer(), which would reply 404. The same holds for
            // the other payment service below.
            if (request.path == base + StandinWeChatPay::kNotifyPath) {
                StandinWeChatPay(*state, mutex).notify(request, response);
                return;
            }
            if (request.path.starts_with(StandinAlipay::kPath)) {
                StandinAlipay(*state, mutex)
                    .answer(request.path.substr(std::string_view(StandinAlipay::kPath).size()), request, response);
                return;
            }
            if (request.path == base + StandinAlipay::kNotifyPath) {
                StandinAlipay(*state, mutex).notify(request, response);
                return;
            }
            if (const auto [prefix, openPlatform] = openPlatformOf(request.path); openPlatform != nullptr) {
                answerOpenPlatform(prefix, *openPlatform, request, response);
                return;
            }
            if (!request.path.starts_with(base)) {
                response.status = 404;
                response.set_content(envelope(kUnknownPathCode, "接口不存在", nullptr), "application/json; charset=utf-8");
                return;
            }
            answer(request.path.substr(base.size()), request, response);
        });
        // The branches go from open platforms over engine pages and the agreement to API queries,
        // and whatever lies outside the base path is treated as a picture.
        server.Get(".*", [this, base](const httplib::Request& request, httplib::Response& response) {
            if (const auto [prefix, openPlatform] = openPlatformOf(request.path); openPlatform != nullptr) {
                answerOpenPlatform(prefix, *openPlatform, request, response);
                return;
            }
            // Asked before answer(), which leaves engine pages out and would report them as
            // unknown.
            if (const auto* page = request.path.starts_with(base) ? enginePage(request.path.substr(base.size())) : nullptr) {
                answerEnginePage(*page, request, response);
                return;
            }
            // Has no row in the route table either, so it must stand before the general branch for
            // the base path.
            if (request.path == base + "porweb.html") {
                response.set_content(kAgreementPage, "text/html; charset=utf-8");
                return;
            }
            if (request.path.starts_with(base)) {
                answer(request.path.substr(base.size()), request, response, true);
                return;
            }
            const std::string prefix = kPhotoPath;
            // A path outside the photo prefix leaves the name empty. It then matches no seed
            // photo, since those are keyed by real file names, and the request ends in the 404
            // below.
            auto name = request.path.starts_with(prefix) ? request.path.substr(prefix.size()) : std::string();
            // A thumbnail form ("user1.jpg@!p640x") is made from the photo (StandinThumbnails.h).
            std::string form;
            // The form is copied before the name is shortened, since both come from the same
            // string: "user1.jpg@!p640x" gives the form "p640x", two characters past the '@', and
            // the name "user1.jpg".
            if (const auto suffix = name.find("@!"); suffix != std::string::npos) {
                form = name.substr(suffix + 2);
                name.resize(suffix);
            }
            if (request.path == kSpecialSkillIcon) name = "tagclass8.png";  // the tag chooser's own category
            // Must stand before any upload is sent, and after the form has been cut off, so that
            // asking for a thumbnail of a private picture meets the same check. The reply is the
            // one for a picture that does not exist, so a stranger does not learn that it does.
            if (const auto owner = UploadedPictures::privateOwner(name); owner && !isSessionOf(request, *owner)) {
                response.status = 404;
                response.set_content(envelope(kUnknownPathCode, "接口不存在", nullptr), "application/json; charset=utf-8");
                return;
            }
            // An upload is sent from its file as the client takes it, never read whole; only a
            // thumbnail is made from its bytes, once.
            if (!form.empty() && uploads->has(name)) {
                // The bytes are fetched through a callback, when the cache needs them. If no
                // thumbnail results, the code goes on and sends the picture itself.
                if (const auto thumbnail = thumbnails.thumbnail(name, form, [&] { return uploads->find(name); })) {
                    response.set_content(*thumbnail, "image/jpeg");
                    return;
                }
            }
            // Uploads are tried before the seed's photos. When the name is no upload, or its file
            // cannot be opened, the response is still untouched and the search goes on.
            if (const auto file = uploads->fileOf(name); file && StandinServer::answerFile(response, *file, contentTypeOf(name))) {
                return;
            }
            // A URL with a query carries the form at the query's end ("icon_logo.jpg?t1.4.1@!p8080").
            for (const auto& [key, value] : request.params) {
                // A query without '=' arrives as a key with an empty value, so the text is then
                // the key: "?t1.4.1@!p8080" gives the form "p8080". A form found here replaces one
                // from the path, and with several parameters the last one that has it wins.
                // Uploads have been answered by now, so this affects the seed's photos.
                const auto& text = value.empty() ? key : value;
                if (const auto suffix = text.find("@!"); suffix != std::string::npos) form = text.substr(suffix + 2);
            }
            const auto photo = photos.find(name);
            if (photo == photos.end()) {
                response.status = 404;
                response.set_content(envelope(kUnknownPathCode, "接口不存在", nullptr), "application/json; charset=utf-8");
                return;
            }
            const auto seeded = [&] { return std::optional(photo->second); };
            // Without a form nothing is made, and with one that yields no thumbnail the original
            // is sent under its own content type. Thumbnails are sent as JPEG whatever the photo's
            // type.
            if (const auto thumbnail = form.empty() ? nullptr : thumbnails.thumbnail(name, form, seeded)) {
                response.set_content(*thumbnail, "image/jpeg");
                return;
            }
            response.set_content(photo->second, contentTypeOf(name));
        });
        server.setErrorReply(errorReply);
        // In seconds: a connection that stays silent between two requests is closed after one
        // second instead of the server's default of five.
        server.set_keep_alive_timeout(1);
    }
};

StandinService::StandinService(StandinOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    // Both slashes are needed by the way paths are cut and joined. With "/muyou" instead of
    // "/muyou/", cutting the base off "/muyou/user/login" would leave "/user/login", which matches
    // no route, and the agreement page would be looked for at "/muyouporweb.html".
    if (!impl_->options.basePath.starts_with('/') || !impl_->options.basePath.ends_with('/')) {
        throw std::runtime_error("the base path must begin and end with \"/\"");
    }
    impl_->installRoutes();
}

// Destroying a std::thread that is still joinable ends the program, so the listening thread is
// joined first; the handlers use members of Impl as well, which must outlive them.
StandinService::~StandinService() { stop(); }

int StandinService::start(int port) {
    // A second start() changes nothing: the port asked for is ignored and the one in use is
    // returned.
    if (isRunning()) return impl_->port;
    auto& server = impl_->server;
    // Undoes the im->stop() of an earlier stop(), so that the service can be started again. It
    // comes before the port is open, so no request can reach an IM service that is still stopped.
    impl_->im->restart();
    const int bound = server.bindTo("127.0.0.1", port);
    // Thrown before the thread exists, so a failed start leaves the service not running, and
    // start() may be tried again with another port.
    if (bound <= 0) throw std::runtime_error(fmt::format("cannot listen on 127.0.0.1:{}", port));
    impl_->port = bound;
    // Shared with the thread rather than captured by reference: the thread writes it when
    // listening ends, usually long after this function has returned and its locals are gone.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    impl_->thread = std::thread([&server, ended] {
        server.listen_after_bind();
        *ended = true;  // also when it ended at once: start() stops waiting
    });
    // The server only takes a stop once it runs its loop: a stop() before that would be lost
    // and the join would wait for ever. The loop starts within moments.
    while (!server.is_running() && !*ended) std::this_thread::yield();
    platform::logNotice("standin: listening on {}; {}", baseURL(),
                   impl_->options.smsCode.empty() ? "each SMS code is random and printed here as it is sent"
                                                  : "every SMS code is " + impl_->options.smsCode);
    platform::logf("standin: WeChat, QQ and Weibo OAuth at {}, {} and {}", weChatOAuthBaseURL(), qqOAuthBaseURL(),
                   weiboOAuthBaseURL());
    return bound;
}

void StandinService::stop() {
    // Makes a second stop(), or one without a start(), do nothing; the destructor relies on it.
    if (!impl_->thread.joinable()) return;
    impl_->im->stop();   // waiting event polls end now rather than at their time-out
    impl_->server.stop();
    // Afterwards the thread is no longer joinable, so isRunning() turns false and start() can be
    // called again.
    impl_->thread.join();
}

bool StandinService::isRunning() const { return impl_->thread.joinable(); }

// The port bound last, which is still reported after stop(); 0 before the first start(). The URLs
// below are built from the same number, so they are useful only once start() has returned.
int StandinService::port() const { return impl_->port; }

std::string StandinService::baseURL() const {
    return fmt::format("http://127.0.0.1:{}{}", impl_->port, impl_->options.basePath);
}

std::string StandinService::weChatOAuthBaseURL() const {
    return fmt::format("http://127.0.0.1:{}{}", impl_->port, kWeChatPath);
}

std::string StandinService::qqOAuthBaseURL() const { return fmt::format("http://127.0.0.1:{}{}", impl_->port, kQQPath); }

std::string StandinService::weiboOAuthBaseURL() const {
    return fmt::format("http://127.0.0.1:{}{}", impl_->port, kWeiboPath);
}

std::string StandinService::imBaseURL() const {
    return fmt::format("http://127.0.0.1:{}{}", impl_->port, StandinIM::kPath);
}

void StandinService::setFriendActivityCount(std::int64_t count) { impl_->activityCount = count; }

std::size_t StandinService::imOfflineCount(const std::string& imId) const { return impl_->im->offlineCount(imId); }

bool StandinService::imLoggedIn(const std::string& imId) const { return impl_->im->isLoggedIn(imId); }

std::uint64_t StandinService::bytesReceived() const { return impl_->server.bytesReceived(); }

// The accessors from here on may be called while requests are being served, so those that read or
// change the state take the handlers' mutex. They return copies, which stay valid after the lock
// is released.
std::map<std::string, IssuedCode> StandinService::issuedCodes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->issuedCodes();
}

std::optional<nlohmann::json> StandinService::postOfForm(std::int64_t id) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->postOfForm(id);
}

std::vector<nlohmann::json> StandinService::ordersOnPost(std::int64_t post) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->ordersOnPost(post);
}

std::vector<nlohmann::json> StandinService::offersOf(std::int64_t userId) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->offersOf(userId);
}

// Goes straight to the state, without a session token: the caller names the account and the
// creation time itself, where a client's form would go through letSave().
std::int64_t StandinService::saveOffer(std::int64_t userId, const nlohmann::json& fields, std::int64_t createTimeMs) {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->saveOffer(userId, fields, createTimeMs);
}

std::vector<AccountView> StandinService::accounts() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->accounts(impl_->options.clock());
}

std::optional<AccountView> StandinService::account(const std::string& phone) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->account(phone, impl_->options.clock());
}

std::vector<ReceivedFeedback> StandinService::feedbacks() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->feedbacks();
}

std::vector<ReceivedComplaint> StandinService::complaints() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->complaints();
}

std::filesystem::path StandinService::stateFile() const { return impl_->state->file(); }

std::int64_t StandinService::meetingRequestCount(std::int64_t invited) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->state->meetingRequestCount(invited);
}

// `path` is relative to the base path, like the route table's. refusePath("user/login", "busy")
// makes later log-ins answer with kScriptedRefusalCode and the text "busy" until a call without a
// message lifts it; a request already past the check in answer() is not affected. Lifting a path
// that is not refused does nothing.
void StandinService::refusePath(const std::string& path, std::optional<std::string> message) {
    std::lock_guard lock(impl_->mutex);
    if (message) {
        impl_->options.refusedPaths[path] = *message;
    } else {
        impl_->options.refusedPaths.erase(path);
    }
}

// Replaces the hook for later sign-ups. signUp() calls its copy outside the lock, so the old hook
// may still run once after this has returned, and what it refers to has to live until then. An
// empty function switches the calls off.
void StandinService::setAccountCreatedHook(std::function<void(const AccountCreated&)> hook) {
    std::lock_guard lock(impl_->mutex);
    impl_->options.onAccountCreated = std::move(hook);
}

}  // namespace muyou::standin
