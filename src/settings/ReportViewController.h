#pragma once
// The "举报" screen: the signed-in user reports another user by choosing at most one of five
// reasons and writing an optional description, sent with one GET, "complain/findcomplainsave",
// through the HTTP client. The opener sets `userId` (sent as "beComplainUser") before pushing.
//
// Rows toggle: a tap on the chosen reason clears it, a tap on another moves the choice. "提交"
// with no reason and no description toasts "请完善举报内容" for 1 second and sends nothing.
// Otherwise the query carries "descript", "beComplainUser", "reason" and the session's "token",
// each key and value escaped on its own. Only a reply whose "errorCode" is 0 or absent counts as
// sent: "提交成功" shows for 1 second and the screen pops (animated). A refusal toasts its
// "errormsg", a transport failure "当前网络不好，请稍后再试一试" (both 1 second at the centre), and
// the screen keeps the reason and the text. The log gets the path and the reply, never the URL
// (its query holds the token) nor the token.
//
// The keyboard lifts the list once by the keyboard's height less 50 points (animated with the
// keyboard), however often it says it will show; when it hides the list is put back at y 0.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseModel.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class PlaceholderTextView;
}

namespace muyou {

class ReportViewController : public BaseViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::TextViewDelegate {
public:
    ReportViewController() = default;
    std::string className() const override { return "ReportViewController"; }

    // The reported user's id; none leaves "beComplainUser" out of the query.
    const std::optional<std::string>& userId() const { return userId_; }
    void setUserId(std::optional<std::string> userId) { userId_ = std::move(userId); }

    // The reasons list, made (with its footer) at the first call.
    platform::TableView& reportTableView();
    // The description field, once the list exists.
    platform::PlaceholderTextView* samtextView() const { return samtextView_.get(); }

    // The chosen reason's row (-1 for none) and title (empty for none).
    int typeRow() const { return typeRow_; }
    const std::string& typeString() const { return typeString_; }
    // One record per reason; `isSelected` marks the chosen one.
    const std::vector<std::shared_ptr<BaseModel>>& modelArray() const { return modelArray_; }
    // How often the keyboard said it would show since the list last rested at y 0.
    int aaa() const { return aaa_; }

    void submitButtonAction();
    void hideKeyBoard();

    // The size of `text` in the system font of `fontSize` wrapped by word within `maxSize`,
    // rounded up to whole points.
    static platform::Size labelAutoCalculateRectWith(const std::string& text, double fontSize, platform::Size maxSize);

    // Table.
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void loadData();
    std::shared_ptr<platform::View> creatTextFieldAndButton();
    void changeframe(const platform::Json& userInfo);
    void changeframeHide();
    void postData();

    std::optional<std::string> userId_;
    std::vector<std::string> titleArray_;
    std::vector<std::shared_ptr<BaseModel>> modelArray_;
    int typeRow_ = -1;
    std::string typeString_;
    int aaa_ = 0;
    std::shared_ptr<platform::TableView> reportTableView_;
    std::shared_ptr<platform::PlaceholderTextView> samtextView_;
};

}  // namespace muyou
