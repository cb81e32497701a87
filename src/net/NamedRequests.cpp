#include "net/NamedRequests.h"

#include <filesystem>
#include <string_view>
#include <variant>

#include <fmt/args.h>

#include "net/FileUtil.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/http/HttpClient.h"

namespace muyou {

namespace {

using Text = NamedRequests::Text;
// The handler shapes. A CommonRequestReplyStatusHandle has the type of a CommonRequestHandle:
// the row says whether it is given the data or the whole reply.
using Handle = std::variant<CommonRequestHandle, CommonRequestReplyHandle, CommonRequestStatusHandle>;

// Where the "token" field comes from.
enum class Token {
    Session,     // the session's token, empty when signed out
    IfSignedIn,  // the session's token, only when there is one
    Given,       // the token the caller passes with the call
    None,        // no "token" field
};

// When a field goes out.
enum class Send { Always, IfGiven, IfNotEmpty };

// One field of a request, its name beside its value. A value that is none goes out empty unless
// `send` leaves it out.
struct Field {
    std::string_view name;
    Text value;
    Send send = Send::Always;
};

// What the handler is given besides the status.
enum class Hands {
    Data,          // the reply's "data" when the server accepted; none otherwise
    Place,         // the member "place" of the reply's "data" when the server accepted
    Reply,         // the whole reply when the server accepted; none otherwise
    Decoded,       // the whole reply whenever it decoded, refusals included
    OnlyAccepted,  // the whole reply, and the handler runs only when the server accepted
};

// The lines a request writes to the log.
using Log = RequestLogLines;
using Url = Log::Url;
constexpr Log Standard{};                     // "url=<URL>\n" before sending; the two lines after a refusal
constexpr Log UrlOnly{Url::Equals, false};    // "url=<URL>\n" before sending
constexpr Log RefusalsOnly{Url::None, true};  // the two lines after a refusal
constexpr Log Silent{Url::None, false};       // nothing

// How the request goes out.
enum class Road {
    Post,     // a form (multipart when the row names file parts) of the call's fields
    Forward,  // the call's fields as the parameters of the generic request, after the session token
};

// The policy of one named request; the fields come with each call.
struct Operation {
    std::string_view path;
    Token token;
    // What it logs: by default nothing, as the friend, wallet and order requests. Forwarded
    // requests log as the generic request does.
    Log lines = Silent;
    Hands hands = Hands::Data;
    std::vector<std::string_view> files = {};  // part names; the last one repeats for further files
    // A line after the URL line, with {0}, {1}, ... the call's field values in order; never the token.
    std::string_view fieldsLine = {};
    Road road = Road::Post;
};

constexpr auto Session = Token::Session;
constexpr auto IfSignedIn = Token::IfSignedIn;
constexpr auto Given = Token::Given;
constexpr auto NoToken = Token::None;
constexpr auto Forward = Road::Forward;

// The rows, named as the members that send them.
namespace row {

// --- Account, sign-in and profile ---
const Operation getPhoneCode{.path = "user/getphonecode", .token = Session, .road = Forward};
const Operation signup{.path = "user/signup", .token = Session, .road = Forward};
const Operation login{.path = "user/login", .token = Session, .road = Forward};
const Operation changepassword{.path = "user/updatePassword", .token = Session, .road = Forward};
const Operation losepassword{.path = "user/findPwd", .token = Session, .road = Forward};
const Operation queryPersonalfind{.path = "queryPersonalfind2.do", .token = Session, .road = Forward};
const Operation updateUserInfo{.path = "QQGrant.do", .token = IfSignedIn, .lines = UrlOnly, .hands = Hands::Reply};
const Operation getQQLoginWithToken{.path = "QQLogin.do", .token = NoToken, .lines = UrlOnly, .hands = Hands::Reply};
const Operation wechatGrantService{.path = "wechatGrant.do", .token = IfSignedIn, .lines = UrlOnly,
                                   .hands = Hands::Reply};
const Operation wechatLoginServiceWithAccessToken{.path = "wechatLogin.do", .token = NoToken, .lines = UrlOnly,
                                                  .hands = Hands::Reply};
const Operation sinaGrantService{.path = "xinLangGrant.do", .token = IfSignedIn, .lines = UrlOnly,
                                 .hands = Hands::Decoded};
const Operation sinaLoginServiceWithOpenid{.path = "xinLangLogin.do", .token = NoToken, .lines = UrlOnly,
                                           .hands = Hands::Reply};
const Operation getPersonalInfo{.path = "letoneself/getRentoutUserInfo", .token = Session, .lines = Standard};
const Operation postUpdatePersonalInfo{.path = "updateRentInfo.do", .token = Session, .lines = RefusalsOnly};
const Operation queryInviteList{.path = "queryPlace.do", .token = Session, .lines = Standard, .hands = Hands::Place};
const Operation queryRentOutList{.path = "queryPlaceY.do", .token = Session, .lines = Standard,
                                 .hands = Hands::Place};
const Operation queryInviteInfoById{.path = "queryPlaceId.do", .token = Session, .lines = Standard};
const Operation queryRentOutInfoById{.path = "queryPlaceIdY.do", .token = Session, .lines = Standard};
const Operation getQueryPhotoAlbum{.path = "queryPhotoAlbum.do", .token = Session, .lines = Standard,
                                   .fieldsLine = "userid:{0}"};
const Operation handleBtnClickById{.path = "setPlaceStatus.do", .token = Session, .lines = Standard,
                                   .fieldsLine = "_id = {0} \n userId = {1}  status = {2}"};
const Operation getQueryRealnameHandle{.path = "queryRealname.do", .token = Session, .lines = Standard};
const Operation UpdateUserHeadPhoto{.path = "user/updatePersonHeardPhoto", .token = Session, .lines = RefusalsOnly,
                                    .hands = Hands::Reply, .files = {"headPhoto"}};
const Operation UpdateUserPersonalImage{.path = "user/updatePersonalimage", .token = Session,
                                        .lines = RefusalsOnly, .hands = Hands::Reply, .files = {"photo"}};
const Operation RealnameInsert{.path = "RealnameInsert.do", .token = Session, .lines = RefusalsOnly,
                               .files = {"identitycard", "identitycardnegative", "personalphoto"}};
const Operation postAccreditationData{.path = "realname/updateRealPhoto", .token = Session,
                                      .lines = {Url::Bare, true},
                                      .files = {"identitycard", "identitycardnegative", "personalphoto"}};
const Operation addPhotoAlbumcab{.path = "photo/updateWasPhoto", .token = Session, .lines = {Url::Colon, true},
                                 .hands = Hands::Decoded, .files = {"photo"}};
const Operation addPersonalImages{.path = "letoneself/updateLetphoto", .token = Session,
                                  .lines = {Url::Colon, true}, .hands = Hands::Decoded, .files = {"photo"}};
const Operation addAccreditationPhotoAlbumcab{.path = "realname/uploadRealname", .token = Session,
                                              .lines = {Url::Colon, true}, .hands = Hands::Decoded,
                                              .files = {"photo"}};

// --- Friends, followers and wallet ---
const Operation getChatInfo{.path = "friendlist/friendXX", .token = Given};
const Operation applyFriend{.path = "addfriendlist/addfriendlistsave", .token = Given};
const Operation applicationListWithToken{.path = "addfriendlist/findfriendList", .token = Given,
                                         .lines = RefusalsOnly, .hands = Hands::OnlyAccepted};
const Operation agreeApplicationWithToken{.path = "addchatFriend.do", .token = Given};
const Operation rejectApplicationWithToken{.path = "addfriendlist/addfriendlistupdate", .token = Given};
const Operation myfansListWithToken{.path = "attentionlist.do", .token = Given};
const Operation myAttentionsListWithToken{.path = "attention.do", .token = Given};
const Operation myFriendListWithToken{.path = "friendlist/friendList", .token = Given, .lines = {Url::Bare, false}};
const Operation getMyWalletCountWithToken{.path = "queryUserBalance.do", .token = Given};
const Operation setPayPassWordWithToken{.path = "setPayPwd.do", .token = Given};
const Operation changePayPassWordWithToken{.path = "updatePayPwd.do", .token = Given};
const Operation WeChatgetMoneyOutWithToken{.path = "UserWechartGetMoney.do", .token = Given};
const Operation WeChatOrderNumberWithToken{.path = "getTradeNo.do", .token = Given};

// --- Orders, demands, skills and payment ---
const Operation acceptOrderWithoutPayByToken{.path = "acceptDateOrder.do", .token = Given};
const Operation rejectOrderWithoutPayByToken{.path = "rejectDateOrder.do", .token = Given};
const Operation acceptOrderPaidByToken{.path = "confirmDateOrder.do", .token = Given};
const Operation rejectOrderPaidByToken{.path = "endRejectDateOrder.do", .token = Given};
const Operation scanToWithdrawByCode{.path = "endTheOder.do", .token = NoToken};
const Operation getDemandListWithcuserByToken{.path = "querydemand.do", .token = Given};
const Operation getDemandDetailByToken{.path = "querydemandask.do", .token = Given};
const Operation payEarnestMoneyWithToken{.path = "payDateOrder.do", .token = Given};
const Operation getPayCodeWithToken{.path = "getPayCode.do", .token = Given};
const Operation getOtherDemandListWithCuserid{.path = "demand.do", .token = NoToken};
const Operation getSkillCardsBycuserId{.path = "spelling.do", .token = NoToken};
const Operation publishDemandOrSkillWithToken{.path = "applyRequire.do", .token = Given};
const Operation getActionCountByToken{.path = "friendlist/findfriendListcount", .token = Given};

}  // namespace row

// One call of a named request: the row's fields with their values, and what goes with them.
struct Call {
    Text token = {};  // for rows whose token is Given
    std::vector<Field> fields = {};
    Handle handle = {};
    const Json* entries = nullptr;  // further fields, set as the generic request sets parameters
    std::vector<Text> files = {};   // paths of the file parts; none is a file that could not be made
    bool temporaryFiles = false;    // files written for this upload, removed once it has ended
};

bool sent(const Field& field) {
    switch (field.send) {
        case Send::Always: return true;
        case Send::IfGiven: return field.value.has_value();
        case Send::IfNotEmpty: return field.value && !field.value->empty();
    }
    return true;
}

// The row's own line; a value that is none reads "(null)", as a missing text does in the log.
void writeFieldsLine(const Operation& op, const std::vector<Field>& fields) {
    if (op.fieldsLine.empty()) return;
    fmt::dynamic_format_arg_store<fmt::format_context> values;
    for (const auto& field : fields) values.push_back(field.value.value_or("(null)"));
    platform::logLine(fmt::vformat(op.fieldsLine, values));
}

// A member of an object, moved out; none when absent or null.
std::optional<Json> takeMember(std::optional<Json> object, const char* key) {
    if (!object || !object->is_object()) return std::nullopt;
    const auto it = object->find(key);
    if (it == object->end() || it->is_null()) return std::nullopt;
    return std::move(*it);
}

// Hands the outcome to the handler in its shape, as the row says.
void deliver(Hands hands, const Handle& handle, RequestOutcome outcome) {
    const bool accepted = outcome.accepted();
    if (hands == Hands::OnlyAccepted && !accepted) return;
    const StatusManager status = outcome.status();
    std::optional<Json> given;
    switch (hands) {
        case Hands::Data: given = outcome.takeData(); break;
        case Hands::Place: given = takeMember(outcome.takeData(), "place"); break;
        case Hands::Reply:
        case Hands::OnlyAccepted:
            if (accepted) given = std::move(outcome.reply);
            break;
        case Hands::Decoded: given = std::move(outcome.reply); break;
    }
    std::visit(
        [&](const auto& handler) {
            using Shape = std::decay_t<decltype(handler)>;
            if (!handler) return;
            if constexpr (std::is_same_v<Shape, CommonRequestHandle>) handler(given, status);
            else if constexpr (std::is_same_v<Shape, CommonRequestReplyHandle>) handler(given);
            else handler(status);
        },
        handle);
}

void removeFiles(const std::vector<Text>& paths) {
    std::error_code ec;
    for (const auto& path : paths) {
        if (path) std::filesystem::remove(*path, ec);
    }
}

// Image files written for one upload: removed when the exchange has ended, and at the latest when
// the exchange's handler is dropped unrun.
struct TemporaryFiles {
    std::vector<Text> paths;
    ~TemporaryFiles() { removeFiles(paths); }
};

// The named requests' one road: the call's fields, then the generic steps through postForm().
void run(const std::shared_ptr<CommonRequestService>& service, const Operation& op, Call call) {
    if (op.road == Road::Forward) {
        Json params = Json::object();
        for (auto& field : call.fields) {
            if (sent(field)) params[std::string(field.name)] = std::move(field.value).value_or("");
        }
        service->getCommonNetworkData(params, std::string(op.path), std::get<CommonRequestHandle>(call.handle));
        return;
    }

    const std::string url = APIBaseURL() + std::string(op.path);

    FormFields fields;
    fields.reserve(call.fields.size() + 1);
    switch (op.token) {
        case Token::Session: fields.emplace_back("token", CommonRequestService::sessionToken()); break;
        case Token::IfSignedIn:
            if (auto token = UserPersonalInfo::instance()->token) fields.emplace_back("token", *token);
            break;
        case Token::Given: fields.emplace_back("token", call.token.value_or("")); break;
        case Token::None: break;
    }
    for (const auto& field : call.fields) {
        if (sent(field)) fields.emplace_back(field.name, field.value.value_or(""));
    }
    // Further entries replace a field of the same name (the request sets fields that way) and
    // go last.
    if (call.entries && call.entries->is_object()) {
        for (const auto& [key, value] : call.entries->items()) {
            fields.emplace_back(key, CommonRequestService::fieldText(value));
        }
    }

    std::vector<CommonRequestService::FileField> files;
    for (std::size_t i = 0; i < call.files.size(); ++i) {
        const Text& path = call.files[i];
        auto data = path ? FileUtil::readFile(*path) : std::nullopt;
        if (!data) {
            // Nothing goes out when a file part cannot be made; the handler still runs, later.
            platform::logf("upload file missing for {}", op.path);
            if (call.temporaryFiles) removeFiles(call.files);
            platform::RunLoop::main().post([hands = op.hands, handle = std::move(call.handle)] {
                deliver(hands, handle, RequestOutcome::notSent());
            });
            return;
        }
        const std::string fileName = std::filesystem::path(*path).filename().string();
        files.push_back({std::string(op.files[std::min(i, op.files.size() - 1)]), fileName,
                         platform::http::contentTypeForFileName(fileName), std::move(*data)});
    }

    auto temporaries = std::make_shared<TemporaryFiles>();
    if (call.temporaryFiles) temporaries->paths = std::move(call.files);
    service->postForm(
        url, std::move(fields),
        [hands = op.hands, handle = std::move(call.handle), temporaries](RequestOutcome outcome) {
            removeFiles(temporaries->paths);
            deliver(hands, handle, std::move(outcome));
        },
        std::move(files), op.lines);
    // The row's own line follows the URL line. The reply is handled on a later turn of the main
    // loop, so this line still comes before any line about it.
    writeFieldsLine(op, call.fields);
}

// Writes each image as a temporary JPEG; none in place of an image that could not be written.
std::vector<Text> imageFiles(const NamedRequests::Images& images) {
    std::vector<Text> paths;
    for (const auto& image : images) paths.push_back(FileUtil::getImagePath(image));
    return paths;
}

Text entry(const Json& info, const char* key) {
    if (!info.is_object() || !info.contains(key)) return std::nullopt;
    return CommonRequestService::fieldText(info[key]);
}

}  // namespace

NamedRequests::NamedRequests(std::shared_ptr<CommonRequestService> service) : service_(std::move(service)) {}

// --- Account, sign-in and profile ---

void NamedRequests::getPhoneCode(Text phone, bool isSign, CommonRequestHandle handle) {
    run(service_, row::getPhoneCode,
        {.fields = {{"phone", phone}, {"isSingn", isSign ? Text("1") : std::nullopt, Send::IfGiven}},
         .handle = std::move(handle)});
}
void NamedRequests::signup(Text phone, Text pwd, Text phoneCode, CommonRequestHandle handle) {
    run(service_, row::signup,
        {.fields = {{"phone", phone}, {"pwd", pwd}, {"phoneCode", phoneCode}}, .handle = std::move(handle)});
}
void NamedRequests::login(Text phone, Text pwd, CommonRequestHandle handle) {
    run(service_, row::login, {.fields = {{"phone", phone}, {"pwd", pwd}}, .handle = std::move(handle)});
}
void NamedRequests::changepassword(Text oldPwd, Text newpwd, CommonRequestHandle handle) {
    run(service_, row::changepassword,
        {.fields = {{"oldPwd", oldPwd}, {"pwd", newpwd}}, .handle = std::move(handle)});
}
void NamedRequests::losepassword(Text phone, Text phoneCode, Text pwd, CommonRequestHandle handle) {
    run(service_, row::losepassword,
        {.fields = {{"phone", phone}, {"phoneCode", phoneCode}, {"pwd", pwd}}, .handle = std::move(handle)});
}
void NamedRequests::updateUserInfo(Text jsonObejct, CommonRequestReplyHandle handle) {
    run(service_, row::updateUserInfo, {.fields = {{"jsonObejct", jsonObejct}}, .handle = std::move(handle)});
}
void NamedRequests::wechatGrantService(Text jsonObejct, CommonRequestReplyHandle handle) {
    run(service_, row::wechatGrantService, {.fields = {{"jsonObejct", jsonObejct}}, .handle = std::move(handle)});
}
void NamedRequests::sinaGrantService(Text jsonObejct, CommonRequestReplyHandle handle) {
    run(service_, row::sinaGrantService, {.fields = {{"jsonObejct", jsonObejct}}, .handle = std::move(handle)});
}
void NamedRequests::getQQLoginWithToken(Text accessToken, Text andOpenId, CommonRequestReplyHandle handle) {
    run(service_, row::getQQLoginWithToken,
        {.fields = {{"openid", andOpenId}, {"accessToken", accessToken}}, .handle = std::move(handle)});
}
void NamedRequests::wechatLoginServiceWithAccessToken(Text accessToken, Text andOpenid, CommonRequestReplyHandle handle) {
    run(service_, row::wechatLoginServiceWithAccessToken,
        {.fields = {{"accessToken", accessToken}, {"openid", andOpenid}}, .handle = std::move(handle)});
}
void NamedRequests::sinaLoginServiceWithOpenid(Text openid, Text andToken, CommonRequestReplyHandle handle) {
    run(service_, row::sinaLoginServiceWithOpenid,
        {.fields = {{"accessToken", andToken}, {"openid", openid}}, .handle = std::move(handle)});
}
void NamedRequests::queryPersonalfind(Text area, Text rentrange, Text gender, Text pageNum, Text pageSize,
                                      CommonRequestHandle handle) {
    run(service_, row::queryPersonalfind,
        {.fields = {{"area", area},
                    {"rentalrange", rentrange, Send::IfGiven},
                    {"gender", gender, Send::IfGiven},
                    {"pageNum", pageNum},
                    {"pageSize", pageSize}},
         .handle = std::move(handle)});
}
void NamedRequests::getPersonalInfo(Text userId, CommonRequestHandle handle) {
    run(service_, row::getPersonalInfo, {.fields = {{"rentoutid", userId}}, .handle = std::move(handle)});
}
void NamedRequests::postUpdatePersonalInfo(const Json& info, CommonRequestStatusHandle handle) {
    run(service_, row::postUpdatePersonalInfo, {.handle = std::move(handle), .entries = &info});
}
void NamedRequests::queryInviteList(Text pageNum, Text pageSize, CommonRequestHandle handle) {
    queryInviteOrRentOutList(true, std::move(pageNum), std::move(pageSize), std::move(handle));
}
void NamedRequests::queryRentOutList(Text pageNum, Text pageSize, CommonRequestHandle handle) {
    queryInviteOrRentOutList(false, std::move(pageNum), std::move(pageSize), std::move(handle));
}
void NamedRequests::queryInviteOrRentOutList(bool invite, Text pageNum, Text pageSize, CommonRequestHandle handle) {
    run(service_, invite ? row::queryInviteList : row::queryRentOutList,
        {.fields = {{"pageNum", pageNum}, {"pageSize", pageSize}}, .handle = std::move(handle)});
}
void NamedRequests::queryInviteInfoById(Text _id, Text andyid, CommonRequestHandle handle) {
    run(service_, row::queryInviteInfoById,
        {.fields = {{"_id", _id}, {"userId", andyid}}, .handle = std::move(handle)});
}
void NamedRequests::queryRentOutInfoById(Text _id, Text andjid, CommonRequestHandle handle) {
    run(service_, row::queryRentOutInfoById,
        {.fields = {{"_id", _id}, {"userId", andjid}}, .handle = std::move(handle)});
}
void NamedRequests::getQueryPhotoAlbum(Text user, CommonRequestHandle handle) {
    run(service_, row::getQueryPhotoAlbum,
        {.fields = {{"user", user, Send::IfGiven}}, .handle = std::move(handle)});
}
void NamedRequests::handleBtnClickById(Text _id, Text andyid, Text andattitude, CommonRequestHandle handle) {
    run(service_, row::handleBtnClickById,
        {.fields = {{"_id", _id}, {"userId", andyid}, {"status", andattitude}}, .handle = std::move(handle)});
}
void NamedRequests::getQueryRealnameHandle(CommonRequestHandle handle) {
    run(service_, row::getQueryRealnameHandle, {.handle = std::move(handle)});
}
void NamedRequests::UpdateUserHeadPhoto(Text path, CommonRequestReplyStatusHandle handle) {
    run(service_, row::UpdateUserHeadPhoto, {.handle = std::move(handle), .files = {path}});
}
void NamedRequests::UpdateUserPersonalImage(Text path, CommonRequestReplyStatusHandle handle) {
    run(service_, row::UpdateUserPersonalImage, {.handle = std::move(handle), .files = {path}});
}
void NamedRequests::RealnameInsert(Text identitycard, Text identitycardnegative, Text personalphoto, Text realname,
                                   Text idnumber, CommonRequestStatusHandle handle) {
    run(service_, row::RealnameInsert,
        {.fields = {{"realname", realname}, {"idnumber", idnumber}},
         .handle = std::move(handle),
         .files = {identitycard, identitycardnegative, personalphoto}});
}
void NamedRequests::postAccreditationData(const platform::ImageRef& identitycard,
                                          const platform::ImageRef& identitycardBack,
                                          const platform::ImageRef& personalphoto, Text realname, Text idnumber,
                                          CommonRequestStatusHandle handle) {
    run(service_, row::postAccreditationData,
        {.fields = {{"realname", realname}, {"idnumber", idnumber}},
         .handle = std::move(handle),
         .files = imageFiles({identitycard, identitycardBack, personalphoto}),
         .temporaryFiles = true});
}
void NamedRequests::addPhotoAlbumcab(Text, const Images& images, CommonRequestReplyStatusHandle handle) {
    run(service_, row::addPhotoAlbumcab,
        {.handle = std::move(handle), .files = imageFiles(images), .temporaryFiles = true});
}
void NamedRequests::addPersonalImages(Text, const Images& images, CommonRequestReplyStatusHandle handle) {
    run(service_, row::addPersonalImages,
        {.handle = std::move(handle), .files = imageFiles(images), .temporaryFiles = true});
}
void NamedRequests::addAccreditationPhotoAlbumcab(Text, const Images& images, CommonRequestReplyStatusHandle handle) {
    run(service_, row::addAccreditationPhotoAlbumcab,
        {.handle = std::move(handle), .files = imageFiles(images), .temporaryFiles = true});
}

// --- Friends, followers and wallet ---

void NamedRequests::getChatInfo(const Json& info, CommonRequestHandle handle) {
    if (entry(info, "pensonChatId") == "") return;
    run(service_, row::getChatInfo,
        {.token = entry(info, "token"),
         .fields = {{"personChatId", entry(info, "pensonChatIds")}},
         .handle = std::move(handle)});
}
void NamedRequests::applyFriend(Text token, Text andcuserId, Text reqContent, CommonRequestHandle handle) {
    run(service_, row::applyFriend,
        {.token = token,
         .fields = {{"friendid", andcuserId}, {"friendname", reqContent, Send::IfGiven}},
         .handle = std::move(handle)});
}
void NamedRequests::applicationListWithToken(Text token, CommonRequestReplyHandle handle) {
    run(service_, row::applicationListWithToken, {.token = token, .handle = std::move(handle)});
}
void NamedRequests::agreeApplicationWithToken(Text token, Text andcuserId, Text andchatIdf, CommonRequestHandle handle) {
    run(service_, row::agreeApplicationWithToken,
        {.token = token, .fields = {{"cuserId", andcuserId}, {"chatIdf", andchatIdf}}, .handle = std::move(handle)});
}
void NamedRequests::rejectApplicationWithToken(Text token, Text andcuserId, CommonRequestHandle handle) {
    run(service_, row::rejectApplicationWithToken,
        {.token = token, .fields = {{"cuserId", andcuserId}}, .handle = std::move(handle)});
}
void NamedRequests::myfansListWithToken(Text token, CommonRequestHandle handle) {
    run(service_, row::myfansListWithToken, {.token = token, .handle = std::move(handle)});
}
void NamedRequests::myAttentionsListWithToken(Text token, CommonRequestHandle handle) {
    run(service_, row::myAttentionsListWithToken, {.token = token, .handle = std::move(handle)});
}
void NamedRequests::myFriendListWithToken(Text token, CommonRequestHandle handle) {
    run(service_, row::myFriendListWithToken, {.token = token, .handle = std::move(handle)});
}
void NamedRequests::getMyWalletCountWithToken(Text token, CommonRequestHandle handle) {
    run(service_, row::getMyWalletCountWithToken, {.token = token, .handle = std::move(handle)});
}
void NamedRequests::setPayPassWordWithToken(Text token, Text andPassWord, CommonRequestHandle handle) {
    run(service_, row::setPayPassWordWithToken,
        {.token = token, .fields = {{"payPwd", andPassWord}}, .handle = std::move(handle)});
}
void NamedRequests::changePayPassWordWithToken(Text token, Text OldPassWord, Text andnewpassword,
                                               CommonRequestHandle handle) {
    run(service_, row::changePayPassWordWithToken,
        {.token = token,
         .fields = {{"newPayPwd", andnewpassword}, {"oldPaypwd", OldPassWord}},
         .handle = std::move(handle)});
}
void NamedRequests::WeChatgetMoneyOutWithToken(Text token, Text Amount, Text Name, Text Desc, Text PayPwd,
                                               CommonRequestHandle handle) {
    run(service_, row::WeChatgetMoneyOutWithToken,
        {.token = token,
         .fields = {{"amount", Amount}, {"re_user_name", Name}, {"desc", Desc}, {"payPwd", PayPwd}},
         .handle = std::move(handle)});
}
void NamedRequests::WeChatOrderNumberWithToken(Text token, Text Type, CommonRequestHandle handle) {
    run(service_, row::WeChatOrderNumberWithToken,
        {.token = token, .fields = {{"iosOrAd", Type}}, .handle = std::move(handle)});
}

// --- Orders, demands, skills and payment ---

void NamedRequests::acceptOrderWithoutPayByToken(Text token, Text andOrderId, CommonRequestHandle handle) {
    run(service_, row::acceptOrderWithoutPayByToken,
        {.token = token, .fields = {{"orderId", andOrderId}}, .handle = std::move(handle)});
}
void NamedRequests::rejectOrderWithoutPayByToken(Text token, Text andOrderId, CommonRequestHandle handle) {
    run(service_, row::rejectOrderWithoutPayByToken,
        {.token = token, .fields = {{"orderId", andOrderId}}, .handle = std::move(handle)});
}
void NamedRequests::acceptOrderPaidByToken(Text token, Text andOrderId, CommonRequestHandle handle) {
    run(service_, row::acceptOrderPaidByToken,
        {.token = token, .fields = {{"orderId", andOrderId}}, .handle = std::move(handle)});
}
void NamedRequests::rejectOrderPaidByToken(Text token, Text andOrderId, CommonRequestHandle handle) {
    run(service_, row::rejectOrderPaidByToken,
        {.token = token, .fields = {{"orderId", andOrderId}}, .handle = std::move(handle)});
}
void NamedRequests::scanToWithdrawByCode(Text code, CommonRequestHandle handle) {
    run(service_, row::scanToWithdrawByCode, {.fields = {{"code", code}}, .handle = std::move(handle)});
}
void NamedRequests::getDemandListWithcuserByToken(Text token, CommonRequestHandle handle) {
    run(service_, row::getDemandListWithcuserByToken, {.token = token, .handle = std::move(handle)});
}
void NamedRequests::getDemandDetailByToken(Text token, Text andID, CommonRequestHandle handle) {
    run(service_, row::getDemandDetailByToken,
        {.token = token, .fields = {{"_id", andID}}, .handle = std::move(handle)});
}
void NamedRequests::payEarnestMoneyWithToken(Text token, Text orderId, Text lentId, Text payPwd, Text andAmount,
                                             CommonRequestHandle handle) {
    run(service_, row::payEarnestMoneyWithToken,
        {.token = token,
         .fields = {{"orderId", orderId}, {"lentId", lentId}, {"payPwd", payPwd}, {"amount", andAmount}},
         .handle = std::move(handle)});
}
void NamedRequests::getPayCodeWithToken(Text token, Text andorderId, CommonRequestHandle handle) {
    run(service_, row::getPayCodeWithToken,
        {.token = token, .fields = {{"orderId", andorderId}}, .handle = std::move(handle)});
}
void NamedRequests::getOtherDemandListWithCuserid(Text cuserId, CommonRequestHandle handle) {
    run(service_, row::getOtherDemandListWithCuserid, {.fields = {{"cuserId", cuserId}}, .handle = std::move(handle)});
}
void NamedRequests::getSkillCardsBycuserId(Text cuserId, CommonRequestHandle handle) {
    run(service_, row::getSkillCardsBycuserId, {.fields = {{"cuserId", cuserId}}, .handle = std::move(handle)});
}
void NamedRequests::publishDemandOrSkillWithToken(Text token, Text price, Text datetime, Text timequantum, Text phone,
                                                  Text wechat, Text rentalrange, Text validity, Text gender, Text age,
                                                  Text obtype, Text ask, Text struts, Text address, Text jid,
                                                  Text jlendId, Text specialDate, Text specialTime,
                                                  CommonRequestHandle handle) {
    // "address" goes last although it comes before "jid" among the arguments.
    run(service_, row::publishDemandOrSkillWithToken,
        {.token = token,
         .fields = {{"price", price},
                    {"datetime", datetime},
                    {"timequantum", timequantum},
                    {"phone", phone},
                    {"wechat", wechat, Send::IfNotEmpty},
                    {"rentalrange", rentalrange},
                    {"validity", validity},
                    {"gender", gender},
                    {"age", age},
                    {"obtype", obtype},
                    {"ask", ask},
                    {"struts", struts},
                    {"jid", jid},
                    {"jlendId", jlendId},
                    {"specialDate", specialDate},
                    {"specialTime", specialTime},
                    {"address", address}},
         .handle = std::move(handle)});
}
void NamedRequests::getActionCountByToken(Text token, CommonRequestHandle handle) {
    run(service_, row::getActionCountByToken, {.token = token, .handle = std::move(handle)});
}

}  // namespace muyou
