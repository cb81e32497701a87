#pragma once
// A user's mood-diary list, pushed by a person's page for that person. For now an empty screen
// with its title that keeps whose posts it lists.

#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class MoodDiaryViewController1 : public BaseViewController {
public:
    std::string className() const override { return "MoodDiaryViewController1"; }

    void setUserID(std::string userId) { userID_ = std::move(userId); }
    const std::string& userID() const { return userID_; }

protected:
    void viewDidLoad() override;

private:
    std::string userID_;
};

}  // namespace muyou
