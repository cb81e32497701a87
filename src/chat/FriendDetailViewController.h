#pragma once
// A friend's detail ("租友详情"), opened from the friend list: the friend's public record
// ("user/queryUserInfoByUser": the head view, the photo row over the diary link, "身高", "职业",
// "星座" and the signature), with "发消息" below, which opens the chat with the friend, and the
// menu button ("gengduo"), whose pop-up menu offers "分享" (the share sheet of the service's home
// page, ServiceShare.h) and "举报" (the report screen; "不能举报自己" on one's own detail; without a
// nickname the "请完善个人资料" prompt leads to the profile editor, after whose save the report
// opens when the session then has a nickname).
//
// The detail loads once. A failure toasts its text for 0.5 seconds and leaves the empty rows; the
// actions still work, as they need only the friend's id and record. "职业" and "星座" show the
// name the list file in Documents holds under the code, "未填" without a code, without the file,
// or for a code the file does not hold. A tap on the head image opens the full-screen viewer
// unless it is the default head image; a tap on the photo row opens the friend's diary.
//
// As the chat's delegate it answers from the friend list's peer records (a snapshot, so a late
// look-up replacing them never meets a reader): a peer's head image and name; the session's
// own head image for the session's own IM id; nothing else for an id it does not know.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shareWechatMenuView.h"
#include "chat/FriendSections.h"
#include "chat/chatViewController.h"
#include "chat/ChatPeerList.h"
#include "home/HomeMenueView.h"
#include "home/HomeUserInfoModel.h"
#include "home/ServiceShare.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/overlays/AlertView.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class HomeUserHeadView;
class MVSaveButtonView;

class FriendDetailViewController : public BaseViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public HomeMenuDelegate,
                                   public shareWechatMenuViewDelegate,
                                   public platform::AlertViewDelegate,
                                   public chatViewControllerDelegate {
public:
    FriendDetailViewController();
    ~FriendDetailViewController() override;
    std::string className() const override { return "FriendDetailViewController"; }

    // --- What the friend list sets before the push ---
    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::string& userId() const { return userId_; }
    FriendRecord person = platform::Json::object();
    std::shared_ptr<ChatPeerList> convationModels = std::make_shared<ChatPeerList>();

    // --- What the detail holds ---
    const std::vector<std::string>& labelArray() const;
    const std::vector<std::string>& dataSource() const { return dataSource_; }
    const std::vector<std::string>& imageArray() const { return imageArray_; }
    const std::string& signature() const { return signature_; }
    platform::TableView* mainTableView() const { return mainTableView_.get(); }
    HomeUserHeadView* headerView() const { return headerView_.get(); }
    MVSaveButtonView* footerView() const { return footerView_.get(); }
    // The last pop-up menu, while something holds it.
    std::shared_ptr<HomeMenueView> menuView() const { return menuView_.lock(); }
    shareWechatMenuView* wechatmenu() const { return share_.sheet(); }
    platform::View* menuCover() const { return share_.cover(); }
    platform::AlertView* profilePrompt() const { return profilePrompt_.get(); }

    // --- Actions ---
    void menuButtonAction();  // "gengduo": a new pop-up menu
    void sendMessageAction(); // "发消息"
    void report();            // the menu's "举报"

    void transportMenuNameIndex(int index) override;
    void shareWechatMenuViewDidClickButtonType(shareWechatMenuView& view, int buttonType) override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    std::optional<std::string> avatarWithChatter(const std::string& chatter) override;
    std::optional<std::string> nickNameWithChatter(const std::string& chatter) override;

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
    void loadData();
    void replied(const std::optional<platform::Json>& data, const struct StatusManager& status);
    void openHeadImage(const std::optional<std::string>& url);
    void openReport();
    void openDiary();
    std::shared_ptr<FriendDetailViewController> self();

    std::string userId_;
    std::vector<std::string> dataSource_;
    std::vector<std::string> imageArray_;
    std::string signature_;
    std::shared_ptr<platform::TableView> mainTableView_;
    std::shared_ptr<HomeUserHeadView> headerView_;
    std::shared_ptr<MVSaveButtonView> footerView_;
    std::weak_ptr<HomeMenueView> menuView_;
    ServiceShareSheet share_;
    std::shared_ptr<platform::AlertView> profilePrompt_;
};

// "职业" and "星座" of a friend's detail: the name `list` holds under the code's text; "未填"
// without a code, without the list, or for a code the list does not hold.
std::string friendReferenceText(const RecordNumber& code, const std::optional<platform::Json>& list);

}  // namespace muyou
