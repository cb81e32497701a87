#pragma once
// The change-password form of a signed-in user: "原密码", "新密码", "确认密码" in a three-row
// table with the "保存" bar under it. "保存" checks the form against the stored password
// (checkPasswordChange), sends the change behind a modal "操作中,请稍候", and on success keeps
// the new password in CommonUtil's store and signs in again with the session's phone number and
// the new password (the sign-in sequence's change-password row: a new tab bar on its first tab).
// The fields use secure entry.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class NewChangePasswordViewCell1 : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "NewChangePasswordViewCell1";

    NewChangePasswordViewCell1(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "NewChangePasswordViewCell1"; }

    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::TextField> textField;
    std::shared_ptr<platform::View> line;
};

class NewChangePasswordViewController1 : public BaseViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate,
                                         public platform::TextFieldDelegate {
public:
    NewChangePasswordViewController1() = default;
    ~NewChangePasswordViewController1() override;
    std::string className() const override { return "NewChangePasswordViewController1"; }

    std::shared_ptr<platform::TableView> mainTableView;
    std::vector<std::string> labelArray;
    std::vector<std::string> placeholderArray;
    std::shared_ptr<platform::TapGestureRecognizer> tap;

    // The field of a row (0 old, 1 new, 2 confirmation); none while its cell is not made.
    platform::TextField* field(int row) const;

    void saveButtonAction();
    // The sign-in after the change.
    void autoLogin(const std::string& phone, const std::string& password);
    void doTapAction();

    // The table.
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;

    // The fields.
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;

protected:
    void viewDidLoad() override;

private:
    void creatTableView();

    std::shared_ptr<platform::ProgressHUD> progressHUD_;
};

// The session's phone number as text (its integral value without a fraction); empty when none.
std::string sessionPhoneText();

}  // namespace muyou
