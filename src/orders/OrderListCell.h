#pragma once
// The row of both order lists, 210 points high: the other party's head image, name and sex badge
// with the age, the timeline of tags and fee, place, date and time, and by the order's state
// (orderRow(), orders/AboutTheListModel.h) its stamp, the small delete icon, grey or active
// timeline icons and the side's control: the call button on the appointment side
// (MyCovenantTableViewCell), "拒绝" and "同意" on the rent side (MyReceiptsTableViewCell). Each
// fill shows what the state shows and hides the rest, so a reused row carries nothing over.

#include <memory>
#include <string>

#include "orders/AboutTheListModel.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class OrderListCell : public platform::TableViewCell {
public:
    static constexpr double height = 210;

    OrderListCell(platform::TableViewCellStyle style, std::string reuseIdentifier, OrderSide side);
    std::string className() const override { return "OrderListCell"; }

    void cellSetModel(const AboutTheListModel& record);

    platform::ImageView& myImageView() const { return *myImageView_; }
    platform::Label& nameLable() const { return *nameLable_; }
    platform::ImageView& sexImg() const { return *sexImg_; }
    platform::Label& ageLable() const { return *ageLable_; }
    platform::Label& iconLabel() const { return *iconLabel_; }
    platform::Label& addressLabel() const { return *addressLabel_; }
    platform::Label& timelabel() const { return *timelabel_; }
    platform::ImageView& deleteImage() const { return *deleteImage_; }   // the stamp "已取消"
    platform::ImageView& failureImage() const { return *failureImage_; } // the stamp "已失效"
    platform::ImageView& deleteImg() const { return *deleteImg_; }       // the small delete icon
    platform::ImageView& iconImageView() const { return *iconImageView_; }
    // The side's controls; none on the other side.
    platform::Button* tepButton() const { return tepButton_.get(); }
    platform::Button* agrdeButton() const { return agrdeButton_.get(); }
    platform::Button* rejectedButton() const { return rejectedButton_.get(); }

private:
    void setASuccessStatus();
    void setCancelStatusImg();

    OrderSide side_;
    std::shared_ptr<platform::ImageView> myImageView_, sexImg_, deleteImage_, failureImage_, iconImageView_,
        roundImageView_, twoRoundImageView_, deleteImg_;
    std::shared_ptr<platform::Label> nameLable_, ageLable_, iconLabel_, addressLabel_, timelabel_;
    std::shared_ptr<platform::Button> tepButton_, agrdeButton_, rejectedButton_;
};

class MyCovenantTableViewCell : public OrderListCell {
public:
    static constexpr const char* reuseIdentifier = "MyCovenantTableViewCell";
    MyCovenantTableViewCell(platform::TableViewCellStyle style, std::string id)
        : OrderListCell(style, std::move(id), OrderSide::Appointment) {}
    std::string className() const override { return "MyCovenantTableViewCell"; }
};

class MyReceiptsTableViewCell : public OrderListCell {
public:
    static constexpr const char* reuseIdentifier = "MyReceiptsTableViewCell";
    MyReceiptsTableViewCell(platform::TableViewCellStyle style, std::string id)
        : OrderListCell(style, std::move(id), OrderSide::Rent) {}
    std::string className() const override { return "MyReceiptsTableViewCell"; }
};

}  // namespace muyou
