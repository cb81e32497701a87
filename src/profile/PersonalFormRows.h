#pragma once
// Ready-made rows for the profile forms, built in code; no form uses them yet. Each exposes its
// views: the form sets the texts and reads the fields. Texts are in the 14-point system font, on
// one line 16 points below the top of the row.
//
// PersonalTimeCell, the free time: "空闲时间:" at x 10, then the start field, "-" and the end
// field. Both fields edit on one time wheel (locale "zh-CN") with the bar "取消" / "确认" above it:
// "确认" writes the wheel's time as "HH:mm" into the field being edited and ends editing, "取消"
// ends editing and changes nothing. The row does not compare the two times.
//
// PersonalPhoneCell, the phone: a title label as wide as "手机:" (its text left to the form), the
// field, and the grey notice "同意约见后方可显示".
//
// PersonalRentRangeCell: one field across the row, (10, 0, W - 20, 48).
//
// MyInfoTableViewCell: a row holding one form section (SectionView) across its 48 points, for
// the form to fill; MyInfoModel: a row's title and value, filled by key like every model.

#include <memory>
#include <optional>
#include <string>

#include "platform/views/lists/TableViewCell.h"
#include "ui/base/BaseModel.h"

namespace platform {
class Button;
class DatePicker;
class Label;
class TextField;
class Toolbar;
}  // namespace platform

namespace muyou {

class SectionView;

class PersonalTimeCell : public platform::TableViewCell {
public:
    explicit PersonalTimeCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                              std::string reuseIdentifier = {});
    ~PersonalTimeCell() override;
    std::string className() const override { return "PersonalTimeCell"; }

    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::TextField> beginTextField, endTextField;
    std::shared_ptr<platform::DatePicker> datePicker;

    void cancelButtonAction(platform::Button& sender);
    void confirmButtonAction(platform::Button& sender);

protected:
    void didMoveToWindow() override;

private:
    std::shared_ptr<platform::Toolbar> bar_;  // the input accessory of both fields, made in a window
};

class PersonalPhoneCell : public platform::TableViewCell {
public:
    explicit PersonalPhoneCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                               std::string reuseIdentifier = {});
    std::string className() const override { return "PersonalPhoneCell"; }

    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::TextField> textField;
    std::shared_ptr<platform::Label> agreeLabel;
};

class PersonalRentRangeCell : public platform::TableViewCell {
public:
    explicit PersonalRentRangeCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                   std::string reuseIdentifier = {});
    std::string className() const override { return "PersonalRentRangeCell"; }

    std::shared_ptr<platform::TextField> textField;
};

class MyInfoTableViewCell : public platform::TableViewCell {
public:
    explicit MyInfoTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                 std::string reuseIdentifier = {});
    std::string className() const override { return "MyInfoTableViewCell"; }

    std::shared_ptr<SectionView> sectionView;
};

class MyInfoModel : public BaseModel {
public:
    std::optional<std::string> nameStr;       // the row's title
    std::optional<std::string> textFieldStr;  // the row's value

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
