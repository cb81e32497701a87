#pragma once
// The real-name accreditation form "实名认证", opened by the personal centre while the session's
// accreditation state allows an application: the three photo slots (PresonAccreditationHeadView)
// as the list's header, two rows for the true name and the ID number, and the footer button
// "认证".
//
// "认证" checks the entries in order (profile/AccreditationRules.h), showing the first problem
// for half a second at the middle of the screen, then sends the application to
// "realname/realnameInsert". Acceptance tells the delegate (transformComeBackAction), shows the
// reply's words for half a second and pops the form; a refusal shows its words and keeps what
// was typed. While an application is under way further taps on "认证" do nothing, so one
// application is sent and one pop follows it. An acceptance that comes after the form was left
// still tells the delegate.
//
// Editing a field scrolls the list to (0, 40) and lets a tap anywhere end the editing; ending it
// scrolls back to (0, 0). The return key ends editing.

#include <array>
#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "profile/PresonAccreditationHeadView.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

struct StatusManager;

class AccreditationViewControllerDelegate {
public:
    virtual ~AccreditationViewControllerDelegate() = default;
    // The service accepted an application.
    virtual void transformComeBackAction() {}
};

// A row: the title at (10, 0, w, 67) with w the width of "真实姓名" in the 15-point font, and the
// field beside it, 10 points from the title, to 10 points from the right edge.
class PersonalAccreditationCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "PersonalAccreditationCell";
    static constexpr double kFieldHeight = 67;

    PersonalAccreditationCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "PersonalAccreditationCell"; }

    std::shared_ptr<platform::Label> typeLabel;
    std::shared_ptr<platform::TextField> textField;
};

// An application as the service would describe it; no screen makes one.
struct PersonalAccreditationModel {
    std::optional<double> _id, personalid, type;
    std::optional<std::string> identitycard, identitycardnegative, personalphoto, realname, idnumber;
};

class AccreditationViewController : public BaseViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::TextFieldDelegate {
public:
    AccreditationViewController() = default;
    ~AccreditationViewController() override;
    std::string className() const override { return "AccreditationViewController"; }

    std::weak_ptr<AccreditationViewControllerDelegate> delegate;

    std::shared_ptr<platform::TableView> mainTableView;
    std::array<std::string, 2> array{"真实姓名", "身份证号"};
    std::array<std::string, 2> textHolderArray{"请正确填写姓名", "请正确填写身份证号"};
    std::shared_ptr<PresonAccreditationHeadView> headView;
    std::shared_ptr<platform::Button> accreditationButton;  // "认证"
    std::shared_ptr<platform::TapGestureRecognizer> tap;    // while a field is being edited

    // The footer button's action.
    void doAccreditation();
    // Whether an application is under way.
    bool isApplying() const { return applying_; }

    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    // The field of row 0 (name) or 1 (number), when its cell exists.
    platform::TextField* field(int row) const;
    void applicationAnswered(const StatusManager& status);

    bool applying_ = false;
};

}  // namespace muyou
