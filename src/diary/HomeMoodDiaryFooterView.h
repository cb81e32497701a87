#pragma once
// The section footer of the collection diary: the bottom row of a diary post at the footer's top
// (diary/DiaryBottomRowViews.h): the relative post time, the delete button on the user's own
// posts, the view count, the like button with the like count, and the band under them.
//
// The owner sets the post first, then the diary's user: none for the own diary, which keeps the
// delete button; another user's id takes it off. The like button's block moves the like count
// after a like (1) or an unlike (-1).

#include <memory>
#include <optional>
#include <string>

#include "diary/DiaryBottomRowViews.h"
#include "diary/HomeMoodDiaryModel.h"
#include "platform/views/lists/CollectionView.h"

namespace muyou {

class HomeMoodDiaryFooterView : public platform::CollectionReusableView {
public:
    static constexpr const char* reuseIdentifier = "HomeMoodDiaryFooterView";
    static constexpr double height = 33.33;

    HomeMoodDiaryFooterView();
    std::string className() const override { return "HomeMoodDiaryFooterView"; }

    void setDiaryModel(std::shared_ptr<HomeMoodDiaryModel> model);
    const std::shared_ptr<HomeMoodDiaryModel>& diaryModel() const { return diaryModel_; }
    void setUserId(std::optional<std::string> userId);
    const std::optional<std::string>& userId() const { return userId_; }

    platform::Label& timeLabel() const { return *row_.timeLabel; }
    MyButton& supportBtn() const { return *row_.supportBtn; }
    platform::Label& supportLabel() const { return *row_.supportLabel; }
    platform::ImageView& browseImageView() const { return *row_.browseImageView; }
    platform::Label& browseLabel() const { return *row_.browseLabel; }
    platform::Button& delButton() const { return *row_.delButton; }

    // The relative post time (ui/texts/PostTimeText.h), seen now.
    static std::string created_at(double milliseconds);

private:
    bool own() const { return !userId_.has_value(); }

    std::shared_ptr<HomeMoodDiaryModel> diaryModel_;
    std::optional<std::string> userId_;
    DiaryBottomRowViews row_;
};

}  // namespace muyou
