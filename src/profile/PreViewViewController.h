#pragma once
// "预览信息": how the user's own page looks to others, from the values the profile editor hands
// over and the session. The user page's head view (name, sex icon, age, "沐柚号:", the friend
// count, the accreditation mark for an accredited user, the city ending 10 points from the right
// edge), then three sections: the diary photo row, five information rows ("手机", "微信", "身高",
// "职业", "星座"; a blank value reads "未填") and the signature row, which shows the session's
// saved introduction, not the one being edited.
//
// The photos come from "photo/findPhotoList" (the token only): the first post's "images", split
// at ","; no post or an empty "images" leaves the row empty; a failure shows its text for half a
// second. A tap on the photo row opens the own mood diary, a tap on the head image the
// full-screen viewer. Nothing is written anywhere.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class HomeUserHeadView;
struct StatusManager;

class PreViewViewController : public BaseViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    PreViewViewController() = default;
    ~PreViewViewController() override;
    std::string className() const override { return "PreViewViewController"; }

    // Set by the opener.
    std::optional<std::string> name, age, area, height, industry, constellation, wechartAccount, signature;
    std::optional<int> sex;  // 1 female, 2 male

    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<HomeUserHeadView> headView;
    const std::array<std::string, 5> illustrateArray{"手机", "微信", "身高", "职业", "星座"};
    std::array<std::string, 5> dataArray;
    std::vector<std::string> imageArray;

    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void fillHeadView();
    void loadPhotos();
    void photosAnswered(const std::optional<platform::Json>& data, const StatusManager& status);
    void openHeadImage();
};

}  // namespace muyou
