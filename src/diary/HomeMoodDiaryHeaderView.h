#pragma once
// The section header of the collection diary: the post's text (14 pt, RGB (100, 100, 100), any
// number of lines) at (10, 20), W - 30 wide, as high as the text. The header is the text's height
// + 20 high (heightForView); the diary gives an own post with an empty text no header at all.

#include <memory>
#include <string>
#include <string_view>

#include "diary/HomeMoodDiaryModel.h"
#include "platform/views/lists/CollectionView.h"

namespace platform {
class Label;
}

namespace muyou {

class HomeMoodDiaryHeaderView : public platform::CollectionReusableView {
public:
    static constexpr const char* reuseIdentifier = "HomeMoodDiaryHeaderView";

    HomeMoodDiaryHeaderView();
    std::string className() const override { return "HomeMoodDiaryHeaderView"; }

    void setDiaryModel(std::shared_ptr<HomeMoodDiaryModel> model);
    const std::shared_ptr<HomeMoodDiaryModel>& diaryModel() const { return diaryModel_; }

    std::shared_ptr<platform::Label> desLabel;

    // The text's height, as the diary's rows measure it (14 pt at W - 30).
    static double heightForString(std::string_view text);
    static double heightForView(const HomeMoodDiaryModel& model);

private:
    std::shared_ptr<HomeMoodDiaryModel> diaryModel_;
};

}  // namespace muyou
