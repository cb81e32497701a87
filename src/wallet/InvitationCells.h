#pragma once
// The rows of invitations, the meeting requests users send each other ("联系见面"): a list row,
// and the three cells of an invitation's detail: the other person (head image, name, sex-and-age
// badge, state), the meeting (date, time, place, phone, requirement; the phone of a received
// invitation only once it is agreed) and the answer buttons, shown only to the invited user while
// the invitation is pending. No screen stacks them yet.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

// The list row: its views, filled by the list that shows it.
class MyInviteTableViewCell : public platform::TableViewCell {
public:
    MyInviteTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "MyInviteTableViewCell"; }
    std::shared_ptr<platform::Label> labelName, labelTime, labelDesc;
    std::shared_ptr<platform::ImageView> imageHead;
    std::shared_ptr<platform::Button> buttonOperate;
};

class inviteDetailFirstTableViewCell : public platform::TableViewCell {
public:
    inviteDetailFirstTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "inviteDetailFirstTableViewCell"; }

    std::shared_ptr<platform::ImageView> headerImg;
    std::shared_ptr<platform::Label> name, status;
    std::shared_ptr<platform::Button> age;
    std::shared_ptr<platform::View> line;
    int statusNumber = 0;  // set before the record

    void setDic(const platform::Json& record);
};

class inviteDetailSecondTableViewCell : public platform::TableViewCell {
public:
    inviteDetailSecondTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "inviteDetailSecondTableViewCell"; }

    std::shared_ptr<platform::Label> date, time, address, phone, ask;
    std::shared_ptr<platform::Label> dateText, timeText, addressText, phoneText, askText;
    std::shared_ptr<platform::View> line;
    bool isInvite = false;  // the signed-in user sent it; set before the record

    void setDic(const platform::Json& record);
    // An eleven-character text as 3-4-4 joined by "-"; none gives ""; anything else as it is.
    static std::string handleStr(const std::optional<std::string>& text);
    // The size of a text in the system font of `fontSize`, wrapped within `maxSize`, each side
    // rounded up to a whole point.
    static platform::Size labelAutoCalculateRectWith(const std::string& text, double fontSize, platform::Size maxSize);
};

class inviteDetailThirdTableViewCellDelegate {
public:
    virtual ~inviteDetailThirdTableViewCellDelegate() = default;
    // "同意" or "拒绝".
    virtual void changeStatusWithAttitude(const std::string& attitude) { (void)attitude; }
};

class inviteDetailThirdTableViewCell : public platform::TableViewCell {
public:
    inviteDetailThirdTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "inviteDetailThirdTableViewCell"; }

    std::shared_ptr<platform::Button> agreeBtn, rejectBtn;
    bool isInvite = false;  // set before the state
    std::weak_ptr<inviteDetailThirdTableViewCellDelegate> delegate;

    int statusNumber() const { return statusNumber_; }
    void setStatusNumber(int status);

private:
    int statusNumber_ = 0;
};

}  // namespace muyou
