#pragma once
// A row summarising one of the user's skill posts: "线下服务:" and the content, the schedule
// date below, and right of a divider the number of orders and the post's state. Until filled it
// shows sample texts.

#include <memory>
#include <string>

#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableViewCell.h"
#include "posts/SkillManagementModel.h"

namespace muyou {

class SkillManagementTableViewCell : public platform::TableViewCell {
public:
    SkillManagementTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SkillManagementTableViewCell"; }

    // Content, "档期:" and the date, "N人" ("0人" without a count), and the state: "已关闭" for
    // type 0 or none, "已下单" for 1, the text it had for any other type.
    void cellSetModel(const SkillManagementModel& model);

    // Sets the label's text, colour (hex) and system font size.
    static void setLabel(platform::Label& label, const std::string& text, const std::string& hexColor,
                         double fontSize);

    std::shared_ptr<platform::Label> serviceConter;  // the skill content
    std::shared_ptr<platform::Label> endTime;        // the schedule date
    std::shared_ptr<platform::Label> number;         // the number of orders
    std::shared_ptr<platform::Label> state;          // the post's state
};

}  // namespace muyou
