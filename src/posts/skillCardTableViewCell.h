#pragma once
// A card of one skill post: its picture on the left, then its content, its price per hour
// ("%@元/小时"), its weekdays and its time span. The picture loads from the post's "imgurl"
// without a placeholder; a post without one leaves it empty.

#include <memory>
#include <string>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

class SkillsDetailsModel;

class skillCardTableViewCell : public platform::TableViewCell {
public:
    static constexpr double rowHeight = 100;
    skillCardTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "skillCardTableViewCell"; }

    std::shared_ptr<platform::Label> contentLabel, priceLabel, datetimeLabel, timequantumLabel;
    std::shared_ptr<platform::ImageView> skillImgView;

    void setSkillModel(std::shared_ptr<SkillsDetailsModel> model);
    const std::shared_ptr<SkillsDetailsModel>& skillModel() const { return skillModel_; }

private:
    std::shared_ptr<SkillsDetailsModel> skillModel_;
};

}  // namespace muyou
