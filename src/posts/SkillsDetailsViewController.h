#pragma once
// "技能详情" / "需求详情": one skill or demand post, its nine fields on a time line, and below them
// either the orders it received (its owner: `userId` empty) sorted into "待确认", "进行中" and
// "已完成", with "关闭" in the bar, or (anyone else) "邀请TA" and "加为租友". A closed post
// (`type` 0, and before the first reply) shows the stamp "yiguanbi" and the fields only.
//
// The post is fetched every time the screen comes into view: a skill post by GET
// "spellingask.do" ("_id"), whose reply then asks for its orders by GET "querySpellingask.do"
// ("_id", "token"); a demand post with its orders by the form post "querydemandask.do". Query
// values are percent-encoded, and the token is never written to the log. Each reply of orders
// empties the three tabs and sorts the orders into them anew, and shows "待确认".
//
// A post the service refuses (one that does not exist, say) shows the reply's "errormsg" in a
// 0.5-second toast; a failed exchange before any post arrived shows the network text. Until a
// post arrives after such a failure the screen shows no fields, no stamp and no "关闭": nothing
// that would pass for an empty or closed post. A post already shown stays as it was.
//
// "关闭" asks first ("是否需要关闭此技能" / "是否需要关闭此需求") over a dimmed window. "确定" sends
// GET "letonclose.do" ("_id", "token") and shows the stamp at once; a refusal or a failure puts
// back what the record says (no stamp, "关闭") and shows the reply's "errormsg" or the network
// text; success shows "操作成功" and fetches the post again.
//
// "邀请TA" answers the post: a skill post with the demand order form, a demand post with the
// post form composing a skill post. "加为租友" opens the friend request to the owner; an order
// row opens the page of the person who placed it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/screens/ViewController.h"
#include "posts/OrderDetailsModel.h"
#include "posts/SkillsDetailsModel.h"

namespace platform {
class Window;
}

namespace muyou {

class SkillsDetailsViewController : public platform::ViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::AlertViewDelegate {
public:
    SkillsDetailsViewController();
    ~SkillsDetailsViewController() override;
    std::string className() const override { return "SkillsDetailsViewController"; }

    // --- Set by the opener before the push ---
    std::string _id;                    // the post, sent as "_id"
    std::optional<std::string> userId;  // the owner's id when the post is someone else's
    bool isSkillDetail = false;         // a skill post (else a demand post)

    // --- What the screen holds ---
    const std::shared_ptr<SkillsDetailsModel>& detailModel() const { return detailModel_; }
    const std::vector<std::string>& dataArray() const { return dataArray_; }
    const std::vector<std::string>& conterArray() const { return conterArray_; }
    // Whether the last load failed with no post to show.
    bool loadFailed() const { return loadFailed_; }
    using Orders = std::vector<std::shared_ptr<OrderDetailsModel>>;
    const Orders& waitForConfirmOrder() const { return waitForConfirmOrder_; }
    const Orders& underWayOrder() const { return underWayOrder_; }
    const Orders& completedOrder() const { return completedOrder_; }
    // The tab list shown in the orders section.
    const Orders& orderArray() const;

    platform::TableView* tableView() const { return tableView_.get(); }
    platform::ImageView* stateImg() const { return stateImg_.get(); }
    platform::Button* confirmBtn() const { return confirmBtn_.get(); }
    platform::Button* ongoingBtn() const { return ongoingBtn_.get(); }
    platform::Button* completed() const { return completed_.get(); }
    platform::View* lineViewOne() const { return lineViewOne_.get(); }
    platform::View* lineViewTwo() const { return lineViewTwo_.get(); }
    platform::View* lineViewTheree() const { return lineViewTheree_.get(); }
    // The dimming view of the close question, while it is up.
    platform::View* menuView() const { return menuView_.get(); }

    // --- Actions ---
    void setRequest();           // loads the post (and its orders)
    void closeAction();          // "关闭"
    void inviteAction();         // "邀请TA"
    void addFriendAction();      // "加为租友"
    void tabAction(int tab);     // 0 "待确认", 1 "进行中", 2 "已完成"

    // --- Table and alert answers ---
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<SkillsDetailsViewController> self();
    void setTheInterface();
    void postReplied(const platform::Json& reply);
    void postFailed(const std::string& text, bool refused);
    void requestOrders();
    void sortOrders(const platform::Json& users);
    void closeReplied(const std::optional<std::string>& failure);
    platform::ViewRef makeOrdersHeader();
    platform::ViewRef makeAnswerHeader();
    void showToast(const std::string& text);

    std::shared_ptr<SkillsDetailsModel> detailModel_;
    std::vector<std::string> dataArray_, conterArray_;
    Orders waitForConfirmOrder_, underWayOrder_, completedOrder_;
    int shownTab_ = 0;
    bool loadFailed_ = false;

    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::ImageView> stateImg_;
    std::shared_ptr<platform::Button> confirmBtn_, ongoingBtn_, completed_;
    std::shared_ptr<platform::View> lineViewOne_, lineViewTwo_, lineViewTheree_;
    platform::ViewRef ordersHeader_, answerHeader_;
    platform::ViewRef menuView_;
    platform::Window* window_ = nullptr;
};

}  // namespace muyou
