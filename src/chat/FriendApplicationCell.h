#pragma once
// One friend request received, 65 high: the applicant's head image, nickname and message, and
// either the buttons "拒绝" and "同意" (pending, or any status but 1 and 2) or the outcome
// "已同意" / "已拒绝". The buttons are taken out of the cell while the outcome shows, and the
// outcome label while the buttons show. A blank nickname or message shows an empty label.

#include <memory>
#include <string>

#include "chat/FriendApplicationModel.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class FriendApplicationCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "applicationTableViewCell";
    static constexpr double height = 65;
    static constexpr const char* placeholderImageName = "预览信息加载中";

    FriendApplicationCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    ~FriendApplicationCell() override;
    std::string className() const override { return "FriendApplicationCell"; }

    void setModel(const FriendApplicationModel& model);
    const FriendApplicationModel& model() const { return model_; }

    platform::ImageView& headImgView() const { return *headImgView_; }
    platform::Label& nameLabel() const { return *nameLabel_; }
    platform::Label& descriptionLabel() const { return *descriptionLabel_; }
    platform::Label& agreeOrRefuseLabel() const { return *agreeOrRefuseLabel_; }
    platform::Button& agreeBtn() const { return *agreeBtn_; }
    platform::Button& refuseBtn() const { return *refuseBtn_; }

private:
    FriendApplicationModel model_;
    std::shared_ptr<platform::ImageView> headImgView_;
    std::shared_ptr<platform::Label> nameLabel_, descriptionLabel_, agreeOrRefuseLabel_;
    std::shared_ptr<platform::Button> agreeBtn_, refuseBtn_;
    std::shared_ptr<platform::View> line_;
};

}  // namespace muyou
