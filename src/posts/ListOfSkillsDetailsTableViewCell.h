#pragma once
// One order row of the post detail: who placed the order (head image, nickname, sex badge with
// the age, number, friend count), the fixed "身份未认证" and "上海" line, and a badge with the
// order's state. The owner sets `isSkill` and then calls cellSetModel().

#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

class OrderDetailsModel;

class ListOfSkillsDetailsTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "myCell";
    static constexpr double rowHeight = 130;
    ListOfSkillsDetailsTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "ListOfSkillsDetailsTableViewCell"; }

    std::shared_ptr<OrderDetailsModel> model;
    bool isSkill = false;  // in a skill post's detail

    std::shared_ptr<platform::ImageView> myImageView;  // head image
    std::shared_ptr<platform::Label> nameLable;
    std::shared_ptr<platform::ImageView> sexImg;
    std::shared_ptr<platform::Label> ageLable;
    std::shared_ptr<platform::Label> numberLable;
    std::shared_ptr<platform::View> line;
    std::shared_ptr<platform::ImageView> statusImg;
    std::shared_ptr<platform::Label> statusLabel;
    std::shared_ptr<platform::ImageView> friendImg;
    std::shared_ptr<platform::Label> friendLabel;
    std::shared_ptr<platform::ImageView> addressImg;
    std::shared_ptr<platform::Label> addressLable;
    std::shared_ptr<platform::Button> statusBtn;  // the state badge

    void cellSetModel(const std::shared_ptr<OrderDetailsModel>& order);
};

}  // namespace muyou
