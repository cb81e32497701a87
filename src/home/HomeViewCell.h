#pragma once
// One row of the home list: the person's personal image as a large square (its 640-pixel
// thumbnail), the nickname, a sex badge with the age on it, the verified mark for verified users,
// the person's city at the right ("city.plist", Documents) and the caption "可以租" under a thin
// line. Every row is as high as heightForHeight() says, whatever its data.
//
// setModel() overwrites everything the row shows, so a reused row keeps nothing of the person it
// showed before: a sex other than 1 or 2 shows no badge image, a city the file does not name (or
// a missing file) shows no text, and a person without a photo cancels the load of the earlier
// person's photo, which would otherwise land in her row when it arrives. With the file missing
// the row fetches the city list ("city/findcitylist", "level" "2"), writes the file and fills its
// city when the reply arrives if the row still shows a person of that city; every row filled
// while the file is missing starts its own fetch.
//
// Measures (points, W the screen width): l(n) the height of "身份以认证" on one line in the
// system font of n points, w14 its width at 14; t(n) the height of an empty text at n points.

#include <memory>
#include <string>

#include "home/HomeViewModel.h"
#include "ui/lists/BaseTableViewCell.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class HomeViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "HomeViewCell";

    explicit HomeViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                          std::string reuseIdentifier = {});
    ~HomeViewCell() override;
    std::string className() const override { return "HomeViewCell"; }

    // Keeps the model and fills the row.
    void setModel(std::shared_ptr<HomeViewModel> model);
    const std::shared_ptr<HomeViewModel>& model() const { return model_; }

    // W + 2 l(16) + l(14) + 50, the same for every row.
    static double heightForHeight(const HomeViewModel* model = nullptr);
    // The width of the text on one line in the 14-point system font.
    static double widthForString(const std::string& text);

    // Fetches the city list (only called while "city.plist" is missing).
    void loadCityData();

    platform::ImageView& headImageView() const { return *headImageView_; }
    platform::Label& nameLabel() const { return *nameLabel_; }
    platform::Label& ageLabel() const { return *ageLabel_; }
    platform::Label& statusLabel() const { return *statusLabel_; }
    platform::Label& addressLabel() const { return *addressLabel_; }
    platform::Label& requiredLabel() const { return *requiredLabel_; }
    platform::ImageView& sexImg() const { return *sexImg_; }
    platform::ImageView& address() const { return *address_; }
    platform::ImageView& status() const { return *status_; }
    // Whether the verified mark (icon and text) is on the row.
    bool showsVerified() const;

private:
    void placeAddress();

    std::shared_ptr<platform::ImageView> headImageView_, sexImg_, address_, status_;
    std::shared_ptr<platform::Label> nameLabel_, ageLabel_, statusLabel_, addressLabel_, requiredLabel_;
    platform::ViewRef line_;
    std::shared_ptr<HomeViewModel> model_;
};

}  // namespace muyou
