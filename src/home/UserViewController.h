#pragma once
// The page of one person. The normal page ("预览信息", opened from the home list) loads the
// person's record with the rent-out offer ("letoneself/getRentoutUserInfo") and shows the head
// view, the photo strip over the diary link, "订价", "档期", "身高", "职业", "星座", "预约说明", the
// skill tags ("可以租:") and the signature, with "加租友" and "我要预约" below. The friend-request
// mode ("租友资料", isFriendApplicationView, opened from the friend requests received) loads the
// record only ("user/queryUserInfoByUser") and shows photos, "身高", "职业", "星座" and the
// signature, without buttons.
//
// The friend list ("friendlist/friendList") is asked for alongside the page data; the bottom
// buttons are chosen once both have answered (or failed), so a friend is never offered "加租友"
// because the list came late. Only the page data's failure is shown ("请重新登录" for "token错误",
// else the error's text, 0.5 s); the others are only logged. The page loads once.
//
// Actions: "我要预约" opens the booking form, "加租友" the friend-request form, the photo row the
// person's mood diary; the menu button ("gengduo") opens the pop-up menu with "分享" (the share
// sheet) and "举报" (the report screen). Booking, the friend request and the report first need a
// nickname: without one the "请完善个人资料" prompt offers the profile editor, whose successful
// save continues the action when the session then has a nickname. The photo row and "举报" act
// only once the person's record is in: before it, or after a failed load, they do nothing.
// "发送消息" opens the chat with `personChatID`, this page answering the chat's questions.
//
// The log names the person's record by its id and keys, never its contact values ("phone",
// "wechat" stay hidden on the screen until an order is agreed).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shareWechatMenuView.h"
#include "chat/ChatPeerList.h"
#include "chat/chatViewController.h"
#include "home/HomeMenueView.h"
#include "home/HomeUserInfoModel.h"
#include "home/ServiceShare.h"
#include "platform/core/Json.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/overlays/AlertView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
}

namespace muyou {

class HomeUserHeadView;
class OrderDetailsModel;
class SkillsDetailsModel;
struct StatusManager;

// The tags of the profile prompt: the action it continues.
enum UserPageAction : int { kActionBooking = 100, kActionFriendRequest = 200, kActionReport = 300 };

class UserViewController : public BaseViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public HomeMenuDelegate,
                           public shareWechatMenuViewDelegate,
                           public platform::AlertViewDelegate,
                           public chatViewControllerDelegate,
                           public platform::kits::qq::SessionDelegate {
public:
    UserViewController();
    ~UserViewController() override;
    std::string className() const override { return "UserViewController"; }

    // --- What an opener sets, before the page loads ---
    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::string& userId() const { return userId_; }
    void setIsFriendApplicationView(bool on) { isFriendApplicationView_ = on; }
    bool isFriendApplicationView() const { return isFriendApplicationView_; }
    bool isPop = false;
    bool isFriend = false;
    bool isBtnStatus = false;
    std::optional<std::string> personChatID, chatterName;
    bool hasAttention = false;
    // What a post detail hands over with an order's person; kept, read nowhere.
    bool needAccept = false;
    int status = 0;
    std::optional<std::string> orderId;
    bool isPushFromSkills = false, isPushFromDemand = false;
    std::shared_ptr<SkillsDetailsModel> detailModel;
    std::shared_ptr<OrderDetailsModel> orderModel;

    // --- What the page holds ---
    // The row titles of section 1.
    const std::vector<std::string>& titles() const;
    // The row values (one per title), none before the page data.
    const std::optional<std::vector<std::string>>& rowValues() const { return rowValues_; }
    // The tag names of the "可以租" row.
    const std::vector<std::string>& tagNames() const { return tagNames_; }
    const std::optional<std::vector<std::string>>& imagesArray() const { return imagesArray_; }
    const std::shared_ptr<HomeUserInfoModel>& infoModel() const { return infoModel_; }
    const std::shared_ptr<HomeUserRentInfoModel>& rentInfoModel() const { return rentInfoModel_; }
    const std::shared_ptr<HomeUserInfoModel>& friendinfoModel() const { return friendinfoModel_; }
    const std::optional<platform::Json>& infoDic() const { return infoDic_; }
    const std::optional<platform::Json>& friendIds() const { return friendIds_; }

    platform::TableView* mainTabkeView() const { return mainTabkeView_.get(); }
    HomeUserHeadView* headView() const { return headView_.get(); }
    HomeMenueView* menuView() const { return menuView_.get(); }
    // The bottom buttons built, in order.
    const std::vector<std::shared_ptr<platform::Button>>& bottomButtons() const { return bottomButtons_; }
    // The share sheet while open.
    shareWechatMenuView* wechatmenu() const;
    platform::View* menuCover() const;
    // The alert of the last profile prompt.
    platform::AlertView* profilePrompt() const { return profilePrompt_.get(); }

    // --- Actions ---
    void addBtnAction();         // "加租友"
    void appointmentBtnAction(); // "我要预约"
    void sendAMessageAction();   // "发送消息": the chat with `personChatID`, titled `chatterName`
    // The same chat, titled with the record's nickname; no control reaches it.
    void sendMessageAction();
    // Opens the reservation form ("预约") for `userId`; no control reaches it.
    void inviteBtnAction();
    void MenuShowAndMiss1();     // the menu button
    void doLeftBarButtonAction();
    void showMenu();
    void dismissMenuCover();
    void copyUrl();
    // Follows the person ("addattention.do"); no control reaches it.
    void addAttention();

    // What the chat screen asks of the page (from any thread): the head image and the name of
    // an IM id among the looked-up peers; the session's own head image for the session's own IM
    // id; no head image and the empty name for an id it does not know.
    std::optional<std::string> avatarWithChatter(const std::string& chatter) override;
    std::optional<std::string> nickNameWithChatter(const std::string& chatter) override;
    // Looks the peers of these IM ids up ("friendlist/friendXX", the peers under the reply's
    // "users"), when the session has an IM password.
    void loadHeaderImagesAndNickName(const std::vector<std::string>& chatIds);
    const ChatPeerList& conversationModels() const { return *conversationModels_; }

    // The QQ authorisation object the shares go under (the setting "UserPageQQAppId"), with the
    // page as its delegate; the page makes no request with it.
    const std::shared_ptr<platform::kits::QQAuth>& tencentOAuth() const { return tencentOAuth_; }
    void tencentDidLogin() override {}
    void tencentDidNotLogin(bool) override {}
    void tencentDidNotNetWork() override {}
    // An interface request done (both return codes 0): the alert "操作结果" / "操作成功".
    void cgiRequest(const platform::kits::qq::APIResponse& response) override;

    void transportMenuNameIndex(int index) override;
    void shareWechatMenuViewDidClickButtonType(shareWechatMenuView& view, int buttonType) override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    // --- Table ---
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void creatTableView();
    void creatMenu();
    void loadFriendList();
    void loadData();
    void loadFriendApplicationView();
    void pageReplied(const std::optional<platform::Json>& data, const StatusManager& status);
    void friendApplicationReplied(const std::optional<platform::Json>& data, const StatusManager& status);
    // Chooses and builds the buttons once the page data and the friend list are both in.
    void creatTwoButtonsWhenReady();
    void creatTwoButtons();
    void openHeadImage(const std::optional<std::string>& url);
    // Whether the signed-in user has a nickname; without one shows the prompt for `action`.
    bool profileChecked(int action);
    void continueAction(int action);
    void openFriendRequest();
    void openBooking();
    void openReport();
    void openDiary();
    void openChat(std::string name);
    // The person shown: the offer's owner on the normal page, the record's id in the other mode.
    std::string shownPersonId() const;
    bool isOwnPage() const;
    std::shared_ptr<UserViewController> self();

    std::string userId_;
    bool isFriendApplicationView_ = false;

    std::optional<std::vector<std::string>> rowValues_;
    std::vector<std::string> tagNames_;
    std::optional<std::vector<std::string>> imagesArray_;
    std::optional<platform::Json> infoDic_, friendIds_;
    std::shared_ptr<HomeUserInfoModel> infoModel_, friendinfoModel_;
    std::shared_ptr<HomeUserRentInfoModel> rentInfoModel_, friendRentInfoModel_;
    bool pageArrived_ = false, friendsSettled_ = false, buttonsBuilt_ = false;

    std::shared_ptr<platform::TableView> mainTabkeView_;
    std::shared_ptr<HomeUserHeadView> headView_;
    std::shared_ptr<HomeMenueView> menuView_;
    std::vector<std::shared_ptr<platform::Button>> bottomButtons_;
    ServiceShareSheet share_;
    std::shared_ptr<platform::AlertView> profilePrompt_;
    std::shared_ptr<platform::kits::QQAuth> tencentOAuth_;
    std::shared_ptr<ChatPeerList> conversationModels_ = std::make_shared<ChatPeerList>();
};

}  // namespace muyou
