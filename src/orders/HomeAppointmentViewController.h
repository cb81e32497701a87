#pragma once
// The "下单预约" booking form, pushed by a person's page. For now an empty screen with its title
// that keeps what the page hands it: the person's user id, the offer's id, the tag names offered
// for choosing, the offer's "rentalrange" and the price in yuan per hour.

#include <string>
#include <vector>

#include "ui/base/BaseViewController.h"

namespace muyou {

class HomeAppointmentViewController : public BaseViewController {
public:
    std::string className() const override { return "HomeAppointmentViewController"; }

    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::string& userId() const { return userId_; }
    void set_id(std::string id) { _id_ = std::move(id); }
    const std::string& _id() const { return _id_; }
    void setSelectLabelArray(std::vector<std::string> tags) { selectLabelArray_ = std::move(tags); }
    const std::vector<std::string>& selectLabelArray() const { return selectLabelArray_; }
    void setRentalrange(std::string rentalrange) { rentalrange_ = std::move(rentalrange); }
    const std::string& rentalrange() const { return rentalrange_; }
    void setPrice(std::string price) { price_ = std::move(price); }
    const std::string& price() const { return price_; }

protected:
    void viewDidLoad() override;

private:
    std::string userId_, _id_, rentalrange_, price_;
    std::vector<std::string> selectLabelArray_;
};

}  // namespace muyou
