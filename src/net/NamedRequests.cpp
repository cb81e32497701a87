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
    Argument,    // the first argument; the row's fields count their arguments from 1
    None,        // no "token" field
};

// When a field goes out.
enum class Send { Always, IfGiven, IfNotEmpty };

struct Field {
    std::string_view name;
    int arg;  // index into the call's text arguments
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
    Post,     // a form (multipart when the row names file parts) built from the row
    Forward,  // the row's fields as the parameters of the generic request, after the session token
};

// One named request.
struct Operation {
    std::string_view path;
    Token token;
    std::vector<Field> fields;
    // What it logs: by default nothing, as the friend, wallet and order requests. Forwarded
    // requests log as the generic request does.
    Log lines = Silent;
    Hands hands = Hands::Data;
    std::vector<std::string_view> files = {};  // part names; the last one repeats for further files
    // A line after the URL line, with {0}, {1}, ... the arguments; never the token.
    std::string_view argsLine = {};
    Road road = Road::Post;
};

constexpr auto Session = Token::Session;
constexpr auto IfSignedIn = Token::IfSignedIn;
constexpr auto Argument = Token::Argument;
constexpr auto NoToken = Token::None;
constexpr auto Forward = Road::Forward;

// The rows, named as the members that send them.
namespace row {

// --- Account, sign-in and profile ---
const Operation getPhoneCode{.path = "user/getphonecode", .token = Session,
                             .fields = {{"phone", 0}, {"isSingn", 1, Send::IfGiven}}, .road = Forward};
const Operation signup{.path = "user/signup", .token = Session,
                       .fields = {{"phone", 0}, {"pwd", 1}, {"phoneCode", 2}}, .road = Forward};
const Operation login{.path = "user/login", .token = Session, .fields = {{"phone", 0}, {"pwd", 1}}, .road = Forward};
const Operation changepassword{.path = "user/updatePassword", .token = Session,
                               .fields = {{"oldPwd", 0}, {"pwd", 1}}, .road = Forward};
const Operation losepassword{.path = "user/findPwd", .token = Session,
                             .fields = {{"phone", 0}, {"phoneCode", 1}, {"pwd", 2}}, .road = Forward};
const Operation queryPersonalfind{.path = "queryPersonalfind2.do", .token = Session,
                                  .fields = {{"area", 0}, {"rentalrange", 1, Send::IfGiven},
                                             {"gender", 2, Send::IfGiven}, {"pageNum", 3}, {"pageSize", 4}},
                                  .road = Forward};
const Operation updateUserInfo{"QQGrant.do", IfSignedIn, {{"jsonObejct", 0}}, UrlOnly, Hands::Reply};
const Operation getQQLoginWithToken{"QQLogin.do", NoToken, {{"openid", 1}, {"accessToken", 0}}, UrlOnly,
                                    Hands::Reply};
const Operation wechatGrantService{"wechatGrant.do", IfSignedIn, {{"jsonObejct", 0}}, UrlOnly, Hands::Reply};
const Operation wechatLoginServiceWithAccessToken{"wechatLogin.do", NoToken, {{"accessToken", 0}, {"openid", 1}},
                                                  UrlOnly, Hands::Reply};
const Operation sinaGrantService{"xinLangGrant.do", IfSignedIn, {{"jsonObejct", 0}}, UrlOnly, Hands::Decoded};
const Operation sinaLoginServiceWithOpenid{"xinLangLogin.do", NoToken, {{"accessToken", 1}, {"openid", 0}}, UrlOnly,
                                           Hands::Reply};
const Operation getPersonalInfo{"letoneself/getRentoutUserInfo", Session, {{"rentoutid", 0}}, Standard};
const Operation postUpdatePersonalInfo{"updateRentInfo.do", Session, {}, RefusalsOnly};
const Operation queryInviteList{"queryPlace.do", Session, {{"pageNum", 0}, {"pageSize", 1}}, Standard, Hands::Place};
const Operation queryRentOutList{"queryPlaceY.do", Session, {{"pageNum", 0}, {"pageSize", 1}}, Standard,
                                 Hands::Place};
const Operation queryInviteInfoById{"queryPlaceId.do", Session, {{"_id", 0}, {"userId", 1}}, Standard};
const Operation queryRentOutInfoById{"queryPlaceIdY.do", Session, {{"_id", 0}, {"userId", 1}}, Standard};
const Operation getQueryPhotoAlbum{.path = "queryPhotoAlbum.do", .token = Session,
                                   .fields = {{"user", 0, Send::IfGiven}}, .lines = Standard,
                                   .argsLine = "userid:{0}"};
const Operation handleBtnClickById{.path = "setPlaceStatus.do", .token = Session,
                                   .fields = {{"_id", 0}, {"userId", 1}, {"status", 2}}, .lines = Standard,
                                   .argsLine = "_id = {0} \n userId = {1}  status = {2}"};
const Operation getQueryRealnameHandle{"queryRealname.do", Session, {}, Standard};
const Operation UpdateUserHeadPhoto{"user/updatePersonHeardPhoto", Session, {}, RefusalsOnly, Hands::Reply,
                                    {"headPhoto"}};
const Operation UpdateUserPersonalImage{"user/updatePersonalimage", Session, {}, RefusalsOnly, Hands::Reply,
                                        {"photo"}};
const Operation RealnameInsert{"RealnameInsert.do", Session, {{"realname", 0}, {"idnumber", 1}}, RefusalsOnly,
                               Hands::Data, {"identitycard", "identitycardnegative", "personalphoto"}};
const Operation postAccreditationData{"realname/updateRealPhoto", Session, {{"realname", 0}, {"idnumber", 1}},
                                      {Url::Bare, true}, Hands::Data,
                                      {"identitycard", "identitycardnegative", "personalphoto"}};
const Operation addPhotoAlbumcab{"photo/updateWasPhoto", Session, {}, {Url::Colon, true}, Hands::Decoded, {"photo"}};
const Operation addPersonalImages{"letoneself/updateLetphoto", Session, {}, {Url::Colon, true}, Hands::Decoded,
                                  {"photo"}};
const Operation addAccreditationPhotoAlbumcab{"realname/uploadRealname", Session, {}, {Url::Colon, true},
                                              Hands::Decoded, {"photo"}};

// --- Friends, followers and wallet ---
const Operation getChatInfo{"friendlist/friendXX", Argument, {{"personChatId", 1}}};
const Operation applyFriend{"addfriendlist/addfriendlistsave", Argument,
                            {{"friendid", 1}, {"friendname", 2, Send::IfGiven}}};
const Operation applicationListWithToken{"addfriendlist/findfriendList", Argument, {}, RefusalsOnly,
                                         Hands::OnlyAccepted};
const Operation agreeApplicationWithToken{"addchatFriend.do", Argument, {{"cuserId", 1}, {"chatIdf", 2}}};
const Operation rejectApplicationWithToken{"addfriendlist/addfriendlistupdate", Argument, {{"cuserId", 1}}};
const Operation myfansListWithToken{"attentionlist.do", Argument, {}};
const Operation myAttentionsListWithToken{"attention.do", Argument, {}};
const Operation myFriendListWithToken{"friendlist/friendList", Argument, {}, {Url::Bare, false}};
const Operation getMyWalletCountWithToken{"queryUserBalance.do", Argument, {}};
const Operation setPayPassWordWithToken{"setPayPwd.do", Argument, {{"payPwd", 1}}};
const Operation changePayPassWordWithToken{"updatePayPwd.do", Argument, {{"newPayPwd", 2}, {"oldPaypwd", 1}}};
const Operation WeChatgetMoneyOutWithToken{"UserWechartGetMoney.do", Argument,
                                           {{"amount", 1}, {"re_user_name", 2}, {"desc", 3}, {"payPwd", 4}}};
const Operation WeChatOrderNumberWithToken{"getTradeNo.do", Argument, {{"iosOrAd", 1}}};

// --- Orders, demands, skills and payment ---
const Operation acceptOrderWithoutPayByToken{"acceptDateOrder.do", Argument, {{"orderId", 1}}};
const Operation rejectOrderWithoutPayByToken{"rejectDateOrder.do", Argument, {{"orderId", 1}}};
const Operation acceptOrderPaidByToken{"confirmDateOrder.do", Argument, {{"orderId", 1}}};
const Operation rejectOrderPaidByToken{"endRejectDateOrder.do", Argument, {{"orderId", 1}}};
const Operation scanToWithdrawByCode{"endTheOder.do", NoToken, {{"code", 0}}};
const Operation getDemandListWithcuserByToken{"querydemand.do", Argument, {}};
const Operation getDemandDetailByToken{"querydemandask.do", Argument, {{"_id", 1}}};
const Operation payEarnestMoneyWithToken{"payDateOrder.do", Argument,
                                         {{"orderId", 1}, {"lentId", 2}, {"payPwd", 3}, {"amount", 4}}};
const Operation getPayCodeWithToken{"getPayCode.do", Argument, {{"orderId", 1}}};
const Operation getOtherDemandListWithCuserid{"demand.do", NoToken, {{"cuserId", 0}}};
const Operation getSkillCardsBycuserId{"spelling.do", NoToken, {{"cuserId", 0}}};
// "address" goes last although it comes before "jid" among the arguments.
const Operation publishDemandOrSkillWithToken{
    "applyRequire.do", Argument,
    {{"price", 1}, {"datetime", 2}, {"timequantum", 3}, {"phone", 4}, {"wechat", 5, Send::IfNotEmpty},
     {"rentalrange", 6}, {"validity", 7}, {"gender", 8}, {"age", 9}, {"obtype", 10}, {"ask", 11},
     {"struts", 12}, {"jid", 14}, {"jlendId", 15}, {"specialDate", 16}, {"specialTime", 17}, {"address", 13}}};
const Operation getActionCountByToken{"friendlist/findfriendListcount", Argument, {}};

}  // namespace row

// What a member hands to run() besides the row.
struct Call {
    std::vector<Text> args;  // the text arguments, in the selector's order
    Handle handle;
    const Json* entries = nullptr;  // further fields, set as the generic request sets parameters
    std::vector<Text> files = {};   // paths of the file parts; none is a file that could not be made
    bool temporaryFiles = false;    // files written for this upload, removed once it has ended
};

bool sent(const Field& field, const Text& value) {
    switch (field.send) {
        case Send::Always: return true;
        case Send::IfGiven: return value.has_value();
        case Send::IfNotEmpty: return value && !value->empty();
    }
    return true;
}

// Sets a field as the generic request does: any field of the same name goes, the new one is last.
void setField(FormFields& fields, std::string name, std::string value) {
    std::erase_if(fields, [&](const auto& field) { return field.first == name; });
    fields.emplace_back(std::move(name), std::move(value));
}

// The row's own line; an argument that is none reads "(null)", as a missing text does in the log.
void writeArgsLine(const Operation& op, const std::vector<Text>& args) {
    if (op.argsLine.empty()) return;
    fmt::dynamic_format_arg_store<fmt::format_context> values;
    for (const auto& arg : args) values.push_back(arg.value_or("(null)"));
    platform::logLine(fmt::vformat(op.argsLine, values));
}

// A member of an object; none when absent or null.
std::optional<Json> member(const std::optional<Json>& object, const char* key) {
    if (!object || !object->is_object()) return std::nullopt;
    const auto it = object->find(key);
    if (it == object->end() || it->is_null()) return std::nullopt;
    return *it;
}

// Hands the outcome to the handler in its shape, as the row says.
void deliver(Hands hands, const Handle& handle, const std::optional<Json>& reply, const StatusManager& status) {
    const bool accepted = status.networkStatus == 0;
    if (hands == Hands::OnlyAccepted && !accepted) return;
    std::optional<Json> given;
    switch (hands) {
        case Hands::Data: given = accepted ? member(reply, "data") : std::nullopt; break;
        case Hands::Place: given = accepted ? member(member(reply, "data"), "place") : std::nullopt; break;
        case Hands::Reply:
        case Hands::OnlyAccepted: given = accepted ? reply : std::nullopt; break;
        case Hands::Decoded: given = reply; break;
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

// The named requests' one road: fields from the row, then the generic steps through postForm().
void run(const std::shared_ptr<CommonRequestService>& service, const Operation& op, Call call) {
    if (op.road == Road::Forward) {
        Json params = Json::object();
        for (const auto& field : op.fields) {
            const Text& value = call.args[field.arg];
            if (sent(field, value)) params[std::string(field.name)] = value.value_or("");
        }
        service->getCommonNetworkData(params, std::string(op.path), std::get<CommonRequestHandle>(call.handle));
        return;
    }

    const std::string url = APIBaseURL() + std::string(op.path);

    FormFields fields;
    if (op.token == Token::Session) {
        fields.emplace_back("token", CommonRequestService::sessionToken());
    } else if (op.token == Token::IfSignedIn) {
        if (auto token = UserPersonalInfo::instance()->token) fields.emplace_back("token", *token);
    } else if (op.token == Token::Argument) {
        fields.emplace_back("token", call.args[0].value_or(""));
    }
    for (const auto& field : op.fields) {
        const Text& value = call.args[field.arg];
        if (sent(field, value)) fields.emplace_back(field.name, value.value_or(""));
    }
    if (call.entries && call.entries->is_object()) {
        for (const auto& [key, value] : call.entries->items()) {
            setField(fields, key, CommonRequestService::fieldText(value));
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
                deliver(hands, handle, std::nullopt, StatusManager::statusHead(std::nullopt, 2));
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
        [hands = op.hands, handle = std::move(call.handle), temporaries](const std::optional<Json>& reply,
                                                                         const StatusManager& status) {
            removeFiles(temporaries->paths);
            deliver(hands, handle, reply, status);
        },
        std::move(files), op.lines);
    // The row's own line follows the URL line. The reply is handled on a later turn of the main
    // loop, so this line still comes before any line about it.
    writeArgsLine(op, call.args);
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
    run(service_, row::getPhoneCode, {{phone, isSign ? Text("1") : std::nullopt}, std::move(handle)});
}
void NamedRequests::signup(Text phone, Text pwd, Text phoneCode, CommonRequestHandle handle) {
    run(service_, row::signup, {{phone, pwd, phoneCode}, std::move(handle)});
}
void NamedRequests::login(Text phone, Text pwd, CommonRequestHandle handle) {
    run(service_, row::login, {{phone, pwd}, std::move(handle)});
}
void NamedRequests::changepassword(Text oldPwd, Text newpwd, CommonRequestHandle handle) {
    run(service_, row::changepassword, {{oldPwd, newpwd}, std::move(handle)});
}
void NamedRequests::losepassword(Text phone, Text phoneCode, Text pwd, CommonRequestHandle handle) {
    run(service_, row::losepassword, {{phone, phoneCode, pwd}, std::move(handle)});
}
void NamedRequests::updateUserInfo(Text jsonObejct, CommonRequestReplyHandle handle) {
    run(service_, row::updateUserInfo, {{jsonObejct}, std::move(handle)});
}
void NamedRequests::wechatGrantService(Text jsonObejct, CommonRequestReplyHandle handle) {
    run(service_, row::wechatGrantService, {{jsonObejct}, std::move(handle)});
}
void NamedRequests::sinaGrantService(Text jsonObejct, CommonRequestReplyHandle handle) {
    run(service_, row::sinaGrantService, {{jsonObejct}, std::move(handle)});
}
void NamedRequests::getQQLoginWithToken(Text accessToken, Text andOpenId, CommonRequestReplyHandle handle) {
    run(service_, row::getQQLoginWithToken, {{accessToken, andOpenId}, std::move(handle)});
}
void NamedRequests::wechatLoginServiceWithAccessToken(Text accessToken, Text andOpenid, CommonRequestReplyHandle handle) {
    run(service_, row::wechatLoginServiceWithAccessToken, {{accessToken, andOpenid}, std::move(handle)});
}
void NamedRequests::sinaLoginServiceWithOpenid(Text openid, Text andToken, CommonRequestReplyHandle handle) {
    run(service_, row::sinaLoginServiceWithOpenid, {{openid, andToken}, std::move(handle)});
}
void NamedRequests::queryPersonalfind(Text area, Text rentrange, Text gender, Text pageNum, Text pageSize,
                                      CommonRequestHandle handle) {
    run(service_, row::queryPersonalfind, {{area, rentrange, gender, pageNum, pageSize}, std::move(handle)});
}
void NamedRequests::getPersonalInfo(Text userId, CommonRequestHandle handle) {
    run(service_, row::getPersonalInfo, {{userId}, std::move(handle)});
}
void NamedRequests::postUpdatePersonalInfo(const Json& info, CommonRequestStatusHandle handle) {
    run(service_, row::postUpdatePersonalInfo, {{}, std::move(handle), &info});
}
void NamedRequests::queryInviteList(Text pageNum, Text pageSize, CommonRequestHandle handle) {
    run(service_, row::queryInviteList, {{pageNum, pageSize}, std::move(handle)});
}
void NamedRequests::queryRentOutList(Text pageNum, Text pageSize, CommonRequestHandle handle) {
    run(service_, row::queryRentOutList, {{pageNum, pageSize}, std::move(handle)});
}
void NamedRequests::queryInviteOrRentOutList(bool invite, Text pageNum, Text pageSize, CommonRequestHandle handle) {
    run(service_, invite ? row::queryInviteList : row::queryRentOutList, {{pageNum, pageSize}, std::move(handle)});
}
void NamedRequests::queryInviteInfoById(Text _id, Text andyid, CommonRequestHandle handle) {
    run(service_, row::queryInviteInfoById, {{_id, andyid}, std::move(handle)});
}
void NamedRequests::queryRentOutInfoById(Text _id, Text andjid, CommonRequestHandle handle) {
    run(service_, row::queryRentOutInfoById, {{_id, andjid}, std::move(handle)});
}
void NamedRequests::getQueryPhotoAlbum(Text user, CommonRequestHandle handle) {
    run(service_, row::getQueryPhotoAlbum, {{user}, std::move(handle)});
}
void NamedRequests::handleBtnClickById(Text _id, Text andyid, Text andattitude, CommonRequestHandle handle) {
    run(service_, row::handleBtnClickById, {{_id, andyid, andattitude}, std::move(handle)});
}
void NamedRequests::getQueryRealnameHandle(CommonRequestHandle handle) {
    run(service_, row::getQueryRealnameHandle, {{}, std::move(handle)});
}
void NamedRequests::UpdateUserHeadPhoto(Text path, CommonRequestReplyStatusHandle handle) {
    run(service_, row::UpdateUserHeadPhoto, {{}, std::move(handle), nullptr, {path}});
}
void NamedRequests::UpdateUserPersonalImage(Text path, CommonRequestReplyStatusHandle handle) {
    run(service_, row::UpdateUserPersonalImage, {{}, std::move(handle), nullptr, {path}});
}
void NamedRequests::RealnameInsert(Text identitycard, Text identitycardnegative, Text personalphoto, Text realname,
                                   Text idnumber, CommonRequestStatusHandle handle) {
    run(service_, row::RealnameInsert,
        {{realname, idnumber}, std::move(handle), nullptr, {identitycard, identitycardnegative, personalphoto}});
}
void NamedRequests::postAccreditationData(const platform::ImageRef& identitycard,
                                          const platform::ImageRef& identitycardBack,
                                          const platform::ImageRef& personalphoto, Text realname, Text idnumber,
                                          CommonRequestStatusHandle handle) {
    run(service_, row::postAccreditationData,
        {{realname, idnumber}, std::move(handle), nullptr,
         imageFiles({identitycard, identitycardBack, personalphoto}), true});
}
void NamedRequests::addPhotoAlbumcab(Text, const Images& images, CommonRequestReplyStatusHandle handle) {
    run(service_, row::addPhotoAlbumcab, {{}, std::move(handle), nullptr, imageFiles(images), true});
}
void NamedRequests::addPersonalImages(Text, const Images& images, CommonRequestReplyStatusHandle handle) {
    run(service_, row::addPersonalImages, {{}, std::move(handle), nullptr, imageFiles(images), true});
}
void NamedRequests::addAccreditationPhotoAlbumcab(Text, const Images& images, CommonRequestReplyStatusHandle handle) {
    run(service_, row::addAccreditationPhotoAlbumcab, {{}, std::move(handle), nullptr, imageFiles(images), true});
}

// --- Friends, followers and wallet ---

void NamedRequests::getChatInfo(const Json& info, CommonRequestHandle handle) {
    if (entry(info, "pensonChatId") == "") return;
    run(service_, row::getChatInfo, {{entry(info, "token"), entry(info, "pensonChatIds")}, std::move(handle)});
}
void NamedRequests::applyFriend(Text token, Text andcuserId, Text reqContent, CommonRequestHandle handle) {
    run(service_, row::applyFriend, {{token, andcuserId, reqContent}, std::move(handle)});
}
void NamedRequests::applicationListWithToken(Text token, CommonRequestReplyHandle handle) {
    run(service_, row::applicationListWithToken, {{token}, std::move(handle)});
}
void NamedRequests::agreeApplicationWithToken(Text token, Text andcuserId, Text andchatIdf, CommonRequestHandle handle) {
    run(service_, row::agreeApplicationWithToken, {{token, andcuserId, andchatIdf}, std::move(handle)});
}
void NamedRequests::rejectApplicationWithToken(Text token, Text andcuserId, CommonRequestHandle handle) {
    run(service_, row::rejectApplicationWithToken, {{token, andcuserId}, std::move(handle)});
}
void NamedRequests::myfansListWithToken(Text token, CommonRequestHandle handle) {
    run(service_, row::myfansListWithToken, {{token}, std::move(handle)});
}
void NamedRequests::myAttentionsListWithToken(Text token, CommonRequestHandle handle) {
    run(service_, row::myAttentionsListWithToken, {{token}, std::move(handle)});
}
void NamedRequests::myFriendListWithToken(Text token, CommonRequestHandle handle) {
    run(service_, row::myFriendListWithToken, {{token}, std::move(handle)});
}
void NamedRequests::getMyWalletCountWithToken(Text token, CommonRequestHandle handle) {
    run(service_, row::getMyWalletCountWithToken, {{token}, std::move(handle)});
}
void NamedRequests::setPayPassWordWithToken(Text token, Text andPassWord, CommonRequestHandle handle) {
    run(service_, row::setPayPassWordWithToken, {{token, andPassWord}, std::move(handle)});
}
void NamedRequests::changePayPassWordWithToken(Text token, Text OldPassWord, Text andnewpassword,
                                               CommonRequestHandle handle) {
    run(service_, row::changePayPassWordWithToken, {{token, OldPassWord, andnewpassword}, std::move(handle)});
}
void NamedRequests::WeChatgetMoneyOutWithToken(Text token, Text Amount, Text Name, Text Desc, Text PayPwd,
                                               CommonRequestHandle handle) {
    run(service_, row::WeChatgetMoneyOutWithToken, {{token, Amount, Name, Desc, PayPwd}, std::move(handle)});
}
void NamedRequests::WeChatOrderNumberWithToken(Text token, Text Type, CommonRequestHandle handle) {
    run(service_, row::WeChatOrderNumberWithToken, {{token, Type}, std::move(handle)});
}

// --- Orders, demands, skills and payment ---

void NamedRequests::acceptOrderWithoutPayByToken(Text token, Text andOrderId, CommonRequestHandle handle) {
    run(service_, row::acceptOrderWithoutPayByToken, {{token, andOrderId}, std::move(handle)});
}
void NamedRequests::rejectOrderWithoutPayByToken(Text token, Text andOrderId, CommonRequestHandle handle) {
    run(service_, row::rejectOrderWithoutPayByToken, {{token, andOrderId}, std::move(handle)});
}
void NamedRequests::acceptOrderPaidByToken(Text token, Text andOrderId, CommonRequestHandle handle) {
    run(service_, row::acceptOrderPaidByToken, {{token, andOrderId}, std::move(handle)});
}
void NamedRequests::rejectOrderPaidByToken(Text token, Text andOrderId, CommonRequestHandle handle) {
    run(service_, row::rejectOrderPaidByToken, {{token, andOrderId}, std::move(handle)});
}
void NamedRequests::scanToWithdrawByCode(Text code, CommonRequestHandle handle) {
    run(service_, row::scanToWithdrawByCode, {{code}, std::move(handle)});
}
void NamedRequests::getDemandListWithcuserByToken(Text token, CommonRequestHandle handle) {
    run(service_, row::getDemandListWithcuserByToken, {{token}, std::move(handle)});
}
void NamedRequests::getDemandDetailByToken(Text token, Text andID, CommonRequestHandle handle) {
    run(service_, row::getDemandDetailByToken, {{token, andID}, std::move(handle)});
}
void NamedRequests::payEarnestMoneyWithToken(Text token, Text orderId, Text lentId, Text payPwd, Text andAmount,
                                             CommonRequestHandle handle) {
    run(service_, row::payEarnestMoneyWithToken, {{token, orderId, lentId, payPwd, andAmount}, std::move(handle)});
}
void NamedRequests::getPayCodeWithToken(Text token, Text andorderId, CommonRequestHandle handle) {
    run(service_, row::getPayCodeWithToken, {{token, andorderId}, std::move(handle)});
}
void NamedRequests::getOtherDemandListWithCuserid(Text cuserId, CommonRequestHandle handle) {
    run(service_, row::getOtherDemandListWithCuserid, {{cuserId}, std::move(handle)});
}
void NamedRequests::getSkillCardsBycuserId(Text cuserId, CommonRequestHandle handle) {
    run(service_, row::getSkillCardsBycuserId, {{cuserId}, std::move(handle)});
}
void NamedRequests::publishDemandOrSkillWithToken(Text token, Text price, Text datetime, Text timequantum, Text phone,
                                                  Text wechat, Text rentalrange, Text validity, Text gender, Text age,
                                                  Text obtype, Text ask, Text struts, Text address, Text jid,
                                                  Text jlendId, Text specialDate, Text specialTime,
                                                  CommonRequestHandle handle) {
    run(service_, row::publishDemandOrSkillWithToken,
        {{token, price, datetime, timequantum, phone, wechat, rentalrange, validity, gender, age, obtype, ask, struts,
          address, jid, jlendId, specialDate, specialTime},
         std::move(handle)});
}
void NamedRequests::getActionCountByToken(Text token, CommonRequestHandle handle) {
    run(service_, row::getActionCountByToken, {{token}, std::move(handle)});
}

}  // namespace muyou
