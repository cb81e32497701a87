#pragma once
// One row of a mood diary: the post's text, its photos in three columns, the relative post time,
// the view count, the like button with the like count and, on the user's own posts, a delete
// button. Taps go to the delegate; the row changes itself only through the like button's block,
// which the list calls after a like (1) or an unlike (-1). Layout: diary/MoodDiaryCellLayout.h.
//
// The owner sets the record first (setDiaryModel lays the row out), then the diary's user
// (setUserID: "" for the user's own posts, which keeps the delete button; any other id removes
// it for good), then the delegate and the index path.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diary/DiaryBottomRowViews.h"
#include "diary/HomeMoodDiaryModel.h"
#include "diary/MoodDiaryCellLayout.h"
#include "platform/views/lists/IndexPath.h"
#include "platform/views/lists/TableViewCell.h"
#include "ui/forms/MyButton.h"

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class MoodDiaryCellDelegate {
public:
    virtual ~MoodDiaryCellDelegate() = default;
    virtual void deleteBtnSuccessAction(platform::Button& sender, platform::IndexPath indexPath) {
        (void)sender, (void)indexPath;
    }
    virtual void clickSuuprtBtnAction(MyButton& sender, platform::IndexPath indexPath) { (void)sender, (void)indexPath; }
    // `images` is the post's "images" split at "," (it may end with an empty text).
    virtual void clickImageBtnAction(platform::Button& sender, platform::IndexPath indexPath,
                                     const std::vector<std::string>& images) {
        (void)sender, (void)indexPath, (void)images;
    }
};

class MoodDiaryCell1 : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "MoodDiaryCell1";

    explicit MoodDiaryCell1(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                            std::string reuseIdentifier = {});
    ~MoodDiaryCell1() override;
    std::string className() const override { return "MoodDiaryCell1"; }

    void setDiaryModel(std::shared_ptr<HomeMoodDiaryModel> model);
    const std::shared_ptr<HomeMoodDiaryModel>& diaryModel() const { return diaryModel_; }
    void setUserID(std::string userID);
    const std::string& userID() const { return userID_; }

    std::weak_ptr<MoodDiaryCellDelegate> delegate;
    platform::IndexPath indexPath;

    static double heightForCell(const HomeMoodDiaryModel& model);
    static double heightForString(std::string_view text);
    static double widthForString(std::string_view text);
    // The relative post time of `milliseconds` (ui/texts/PostTimeText.h), seen now.
    static std::string created_at(double milliseconds);

    platform::Label& desLabel() const { return *desLabel_; }
    platform::Label& timeLabel() const { return *bottom_.timeLabel; }
    MyButton& supportBtn() const { return *bottom_.supportBtn; }
    platform::Label& supportLabel() const { return *bottom_.supportLabel; }
    platform::ImageView& browseImageView() const { return *bottom_.browseImageView; }
    platform::Label& browseLabel() const { return *bottom_.browseLabel; }
    platform::Button& delButton() const { return *bottom_.delButton; }
    platform::View& bottomView() const { return *bottom_.band; }
    // The nine photo buttons; those of the post shown are in the content view.
    const std::vector<std::shared_ptr<platform::Button>>& btnArray() const { return btnArray_; }
    const std::vector<std::string>& imagesArray() const { return imagesArray_; }
    int n() const { return n_; }

private:
    bool own() const { return userID_.empty(); }
    void deleteTapped(platform::Button& sender);
    void likeTapped(platform::Button& sender);
    void imageTapped(platform::Button& sender);

    std::shared_ptr<HomeMoodDiaryModel> diaryModel_;
    std::string userID_;
    std::shared_ptr<platform::Label> desLabel_;
    DiaryBottomRowViews bottom_;
    std::vector<std::shared_ptr<platform::Button>> btnArray_;
    std::vector<std::string> imagesArray_;
    int n_ = 0;
    bool targetsWired_ = false;
    double bottomRowY_ = 0;
};

}  // namespace muyou
