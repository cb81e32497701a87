/*
 * Shows a post's text above its photos and tells the collection how high that header must be. The
 * label and the header take their height from the same function, so the text fits the space
 * reserved for it.
 */
#include "diary/HomeMoodDiaryHeaderView.h"

#include "diary/MoodDiaryCellLayout.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"

namespace muyou {

HomeMoodDiaryHeaderView::HomeMoodDiaryHeaderView() {
    desLabel = make<platform::Label>(platform::Rect());
    desLabel->setFont(platform::Font::system(14));
    desLabel->setTextColor(platform::Color::rgb(100, 100, 100));
    desLabel->setTextAlignment(platform::TextAlignment::Left);
    // Zero lifts the line limit, so long text wraps.
    desLabel->setNumberOfLines(0);
    addSubview(desLabel);
}

void HomeMoodDiaryHeaderView::setDiaryModel(std::shared_ptr<HomeMoodDiaryModel> model) {
    diaryModel_ = std::move(model);
    const std::string text = diaryModel_ ? diaryModel_->dyname : std::string();
    desLabel->setText(text);
    desLabel->setFrame(platform::Rect(10, 20, platform::Screen::main().points.width - 30, heightForString(text)));
}

double HomeMoodDiaryHeaderView::heightForString(std::string_view text) {
    return text.empty() ? 0 : diaryTextHeight(text, platform::Screen::main().points.width);
}

double HomeMoodDiaryHeaderView::heightForView(const HomeMoodDiaryModel& model) {
    // The 20 is the label's top offset: a text 34 high needs a header of 54.
    return heightForString(model.dyname) + 20;
}

}  // namespace muyou
