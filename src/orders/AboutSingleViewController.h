#pragma once
// The detail of one order: the appointment the user placed ("约单详情", isJudge) or a rent order
// placed with the user ("租单详情"). The lists hand it the order's values; a notification hands
// it only the order id (isPop: it is the root of a presented stack and closes by dismissing it).
// Every time it is about to appear it loads the order ("order/queryYueOrderDetail" or
// "order/queryZuOrderDetail") and shows the reply's values.
//
// It shows the other party in the people pages' head view (its head image opens the full-screen
// viewer), six rows (date, time, place, phone, WeChat, fee:
// phone and WeChat stay hidden until the order is agreed), the tags and the description, and a
// footer of moves: "取消约会" on my order and on an agreed order placed with me, "拒绝" and
// "同意" on a pending one placed with me (a notification-opened detail: while the order stands).
// A move counts only when the service answers "errorCode" 0: a refusal shows its "errormsg" and
// the screen stays. A list-opened detail sends the user id it was handed as "sendId" until a
// reply names the booking user. A city id the city file cannot name yet (the order came before
// the city list) is named when the list is written.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Json.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
class View;
}  // namespace platform

namespace muyou {

class HomeUserHeadView;

class AboutSingleViewController : public BaseViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
public:
    AboutSingleViewController();
    ~AboutSingleViewController() override;
    std::string className() const override { return "AboutSingleViewController"; }

    bool isJudge = false;  // the appointment I placed, rather than a rent order placed with me
    bool isPop = false;    // presented for a notification
    std::string orderid;
    std::string status;    // as the list handed it: "0" pending, "1" agreed, "2" refused
    std::string img;
    std::optional<std::string> name;
    std::string age;
    std::optional<std::int64_t> gender;
    std::string mivuid;
    std::string time;  // the date, "yyyy-MM-dd"
    std::string date;  // the time of day, "HH:mm"
    std::string reservation;
    std::string phone;
    std::string wechart;
    std::string willing;  // fen per hour
    std::string area;     // the city id until a reply names the city (or the city list does)
    std::string ask;
    std::string skill;
    std::string type;  // "2": the other party's identity is verified
    std::optional<std::string> friendCount;
    std::string userId;  // whom "查看详情" opens
    std::optional<std::string> sendId;
    std::string canceled;
    std::string lenId;
    std::function<void()> handleAgreeSuccessBlock;
    std::function<void()> handleRefuseSuccessBlock;

    // The six row titles, and the values once a reply has come (none before).
    static const std::vector<std::string>& illustrateArray();
    const std::vector<std::string>& rowValues() const { return rowValues_; }
    const std::vector<std::string>& tagArray() const { return tagArray_; }
    platform::TableView* tableView() const { return tableView_.get(); }
    HomeUserHeadView* headView() const { return headView_.get(); }

    // Table.
    int numberOfSections(platform::TableView& tableView) override { (void)tableView; return 3; }
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void loadOrder();
    void showReply(const platform::Json& user);
    // Names the city of the reply that the city file could not name yet, once it can.
    void nameWaitingCity();
    void rebuildRowValues();
    void setMyheadView();
    void setHeadViewData();
    void setFooter(bool pushOpenedButtons, bool pushOpened);
    void cancelButtonAction();
    void CancelAnAppointmentRequest();
    void agreeOrRefuseToRequest(const std::string& newStatus);
    void detailsButtonAction();
    void headImageTapped();
    void phoneButtonAction();
    void close();
    static std::vector<std::string> splitTags(const std::string& text);

    std::vector<std::string> rowValues_;
    std::vector<std::string> tagArray_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<HomeUserHeadView> headView_;
    platform::Rect friendImgFrame_, friendLabelFrame_;  // after the verification, where the head view put them
    std::shared_ptr<platform::Button> refuseButton_, favorButton_;
    bool moving_ = false;  // an agree or refuse is under way
    std::optional<std::int64_t> waitingCityId_;  // the reply's city id the city file lacked
};

// The fee row's text: "%d元/小时" of the fen divided by 100, truncated.
std::string detailFeeText(const std::string& willing);
// Whether a text is nil-like: empty after trimming white space and line ends.
bool isBlankString(const std::string& text);

}  // namespace muyou
