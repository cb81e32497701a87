#pragma once
// The service's named requests: each one a fixed form post to one API path, with fixed fields
// taken from its arguments and a fixed handler shape, run through CommonRequestService.
//
// A screen makes one per request, which makes a fresh service:
//
//     NamedRequests().login(phone, pwd, [this](const std::optional<Json>& data,
//                                              const StatusManager& status) { ... });
//
// Copies share the service, so a social sign-in can send the sign-in from the grant's handler on
// the same service, as the sign-in flows do.
//
// Text arguments may be none: such a field goes out empty, except where a request says it is
// left out. The account requests take the token from the session; the friend, wallet and order
// requests take it as their first argument; the social sign-ins and three order requests send
// none. Image uploads write each image as a temporary JPEG, send it and remove it once the
// exchange has ended; an image or file that cannot be written or read fails the request with
// status 2 before anything is sent.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/CommonRequestService.h"
#include "platform/media/Image.h"

namespace muyou {

class NamedRequests {
public:
    using Text = std::optional<std::string>;
    using Images = std::vector<platform::ImageRef>;

    explicit NamedRequests(std::shared_ptr<CommonRequestService> service = CommonRequestService::create());
    const std::shared_ptr<CommonRequestService>& service() const { return service_; }

    // --- Account, sign-in and profile (token from the session) ---

    // SMS code to a phone; isSign adds "isSingn" = "1" (sign-up).
    void getPhoneCode(Text phone, bool isSign, CommonRequestHandle handle);
    void signup(Text phone, Text pwd, Text phoneCode, CommonRequestHandle handle);
    // "data" is the user record of the signed-in user.
    void login(Text phone, Text pwd, CommonRequestHandle handle);
    void changepassword(Text oldPwd, Text newpwd, CommonRequestHandle handle);
    void losepassword(Text phone, Text phoneCode, Text pwd, CommonRequestHandle handle);

    // Social grants ("jsonObejct": the platform's user information with its access token); the
    // session token goes along only when signed in. The reply handed over is the whole reply when
    // accepted, none otherwise; the Weibo grant hands every reply that decodes, refusals included.
    void updateUserInfo(Text jsonObejct, CommonRequestReplyHandle handle);  // QQ
    void wechatGrantService(Text jsonObejct, CommonRequestReplyHandle handle);
    void sinaGrantService(Text jsonObejct, CommonRequestReplyHandle handle);
    // Social sign-ins (no token); the user record is under "data"."user".
    void getQQLoginWithToken(Text accessToken, Text andOpenId, CommonRequestReplyHandle handle);
    void wechatLoginServiceWithAccessToken(Text accessToken, Text andOpenid, CommonRequestReplyHandle handle);
    void sinaLoginServiceWithOpenid(Text openid, Text andToken, CommonRequestReplyHandle handle);

    // One page of people in a city; rentrange and gender only when given.
    void queryPersonalfind(Text area, Text rentrange, Text gender, Text pageNum, Text pageSize,
                           CommonRequestHandle handle);
    // The rent-out information of a user.
    void getPersonalInfo(Text userId, CommonRequestHandle handle);
    // Saves rent information: every entry of `info` (an entry "token" replaces the session's).
    void postUpdatePersonalInfo(const Json& info, CommonRequestStatusHandle handle);
    // Pages of invitation and rent-out places: `data` is the member "place" of the reply's data.
    void queryInviteList(Text pageNum, Text pageSize, CommonRequestHandle handle);
    void queryRentOutList(Text pageNum, Text pageSize, CommonRequestHandle handle);
    void queryInviteOrRentOutList(bool invite, Text pageNum, Text pageSize, CommonRequestHandle handle);
    void queryInviteInfoById(Text _id, Text andyid, CommonRequestHandle handle);
    void queryRentOutInfoById(Text _id, Text andjid, CommonRequestHandle handle);
    void getQueryPhotoAlbum(Text user, CommonRequestHandle handle);
    void handleBtnClickById(Text _id, Text andyid, Text andattitude, CommonRequestHandle handle);
    void getQueryRealnameHandle(CommonRequestHandle handle);

    // Uploads of image files (paths of existing files). The reply is handed over when accepted.
    void UpdateUserHeadPhoto(Text path, CommonRequestReplyStatusHandle handle);
    void UpdateUserPersonalImage(Text path, CommonRequestReplyStatusHandle handle);
    void RealnameInsert(Text identitycard, Text identitycardnegative, Text personalphoto, Text realname,
                        Text idnumber, CommonRequestStatusHandle handle);
    // Uploads of images. The album uploads send one "photo" part per image and hand over every
    // reply that decodes, refusals included; their first argument is not sent.
    void postAccreditationData(const platform::ImageRef& identitycard, const platform::ImageRef& identitycardBack,
                               const platform::ImageRef& personalphoto, Text realname, Text idnumber,
                               CommonRequestStatusHandle handle);
    void addPhotoAlbumcab(Text cab, const Images& images, CommonRequestReplyStatusHandle handle);
    void addPersonalImages(Text cab, const Images& images, CommonRequestReplyStatusHandle handle);
    void addAccreditationPhotoAlbumcab(Text cab, const Images& images, CommonRequestReplyStatusHandle handle);

    // --- Friends, followers and wallet (token as the first argument) ---

    // Looks up the users behind IM ids: `info` holds "token" and "pensonChatIds" (the ids, each
    // followed by ","). Nothing is sent, and the handler never runs, when its entry
    // "pensonChatId" is the empty text.
    void getChatInfo(const Json& info, CommonRequestHandle handle);
    void applyFriend(Text token, Text andcuserId, Text reqContent, CommonRequestHandle handle);
    // The friend requests received. The handler runs only when the server accepts: a refusal,
    // an undecodable reply or a transport failure is not reported.
    void applicationListWithToken(Text token, CommonRequestReplyHandle handle);
    void agreeApplicationWithToken(Text token, Text andcuserId, Text andchatIdf, CommonRequestHandle handle);
    void rejectApplicationWithToken(Text token, Text andcuserId, CommonRequestHandle handle);
    void myfansListWithToken(Text token, CommonRequestHandle handle);
    void myAttentionsListWithToken(Text token, CommonRequestHandle handle);
    void myFriendListWithToken(Text token, CommonRequestHandle handle);
    void getMyWalletCountWithToken(Text token, CommonRequestHandle handle);
    void setPayPassWordWithToken(Text token, Text andPassWord, CommonRequestHandle handle);
    void changePayPassWordWithToken(Text token, Text OldPassWord, Text andnewpassword, CommonRequestHandle handle);
    // Amount in fen.
    void WeChatgetMoneyOutWithToken(Text token, Text Amount, Text Name, Text Desc, Text PayPwd,
                                    CommonRequestHandle handle);
    void WeChatOrderNumberWithToken(Text token, Text Type, CommonRequestHandle handle);

    // --- Orders, demands, skills and payment ---

    void acceptOrderWithoutPayByToken(Text token, Text andOrderId, CommonRequestHandle handle);
    void rejectOrderWithoutPayByToken(Text token, Text andOrderId, CommonRequestHandle handle);
    void acceptOrderPaidByToken(Text token, Text andOrderId, CommonRequestHandle handle);
    void rejectOrderPaidByToken(Text token, Text andOrderId, CommonRequestHandle handle);
    void scanToWithdrawByCode(Text code, CommonRequestHandle handle);  // no token
    void getDemandListWithcuserByToken(Text token, CommonRequestHandle handle);
    void getDemandDetailByToken(Text token, Text andID, CommonRequestHandle handle);
    void payEarnestMoneyWithToken(Text token, Text orderId, Text lentId, Text payPwd, Text andAmount,
                                  CommonRequestHandle handle);
    void getPayCodeWithToken(Text token, Text andorderId, CommonRequestHandle handle);
    void getOtherDemandListWithCuserid(Text cuserId, CommonRequestHandle handle);  // no token
    void getSkillCardsBycuserId(Text cuserId, CommonRequestHandle handle);         // no token
    // "wechat" goes only when not empty; "address" goes last.
    void publishDemandOrSkillWithToken(Text token, Text price, Text datetime, Text timequantum, Text phone,
                                       Text wechat, Text rentalrange, Text validity, Text gender, Text age,
                                       Text obtype, Text ask, Text struts, Text address, Text jid,
                                       Text jlendId, Text specialDate, Text specialTime,
                                       CommonRequestHandle handle);
    // The moments activity count: `data` holds "count".
    void getActionCountByToken(Text token, CommonRequestHandle handle);

private:
    std::shared_ptr<CommonRequestService> service_;
};

}  // namespace muyou
