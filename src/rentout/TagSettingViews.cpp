/*
 * Lays out the header, footer and cell views of tag grids once, in their constructors, from the
 * screen width at that moment. The header for custom tags is stacked from the top, with lower
 * parts placed from the frames of those above, so a changed height moves what follows. The
 * constructors attach no actions; the controls are left as members for the owner to wire. Only the
 * cell takes data afterwards, through `setModel`, which refills the text and recolours the box.
 */
#include "rentout/TagSettingViews.h"

#include "platform/media/Image.h"
#include "platform/views/core/Screen.h"
#include "ui/base/ColorUtil.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using namespace platform;

namespace {

double tagSettingScreenWidth() { return Screen::main().bounds().width(); }

std::shared_ptr<Button> tagSettingImageButton(const Rect& frame, const char* image, const char* label) {
    auto button = View::make<Button>(frame, ButtonType::Custom);
    button->setImage(Image::named(image));
    button->setCornerRadius(3);
    // Without clipping, the image would be drawn over the rounded corners.
    button->setClipsToBounds(true);
    // The button shows only an image, so screen readers need this text.
    button->setAccessibilityLabel(label);
    return button;
}

}  // namespace

// --- PersonalCustomLabelHeaderView ---

PersonalCustomLabelHeaderView::PersonalCustomLabelHeaderView() {
    const double W = tagSettingScreenWidth();
    const Font measured = Font::system(16);
    const Font shown = Font::system(18);
    const Size L = sizeWithFont("自定义", measured, {0, 0});

    band = View::make(Rect(0, 0, W, 10));
    band->setBackgroundColor(Color::rgb(245, 245, 245));
    addSubview(band);

    customLabel = View::make<Label>(Rect(10, 25, L.width, L.height));
    customLabel->setFont(shown);
    customLabel->setText("自定义");
    addSubview(customLabel);

    textField = View::make<TextField>(Rect(L.width + 20, 25, W - L.width - 40, L.height));
    textField->setFont(measured);
    textField->setPlaceholder("请输入标签");
    addSubview(textField);

    // The add button stands this far below the band, the delete button as far below the line.
    const double belowBand = (L.height + 4) / 2;
    // The offset centres the 26-high button on the text row. With a text height of 20 it is 12:
    // the button spans 22 to 48, the row 25 to 45, and both have their middle at 35.
    addButton = tagSettingImageButton(Rect(W - 70, band->frame().maxY() + belowBand, 60, 26), "添加1", "添加");
    addSubview(addButton);

    // The line lies 10 below the "自定义" row, as in the chooser's custom grid.
    line = View::make(Rect(0, customLabel->frame().maxY() + 10, W, 0.5));
    line->setBackgroundColor(hexColor("#969696"));
    addSubview(line);

    const Size tags = sizeWithFont("自定义标签", shown, {0, 0});
    tagsLabel = View::make<Label>(Rect(10, line->frame().maxY() + 15, tags.width, tags.height));
    tagsLabel->setFont(shown);
    tagsLabel->setText("自定义标签");
    addSubview(tagsLabel);

    delButton = tagSettingImageButton(Rect(W - 70, line->frame().maxY() + belowBand, 60, 26), "删除1", "删除");
    addSubview(delButton);
}

// --- PersonalCustomLabelFooterView ---

PersonalCustomLabelFooterView::PersonalCustomLabelFooterView() {
    saveButton = View::make<Button>(Rect(20, 40, tagSettingScreenWidth() - 40, 40), ButtonType::Custom);
    saveButton->setTitle("保存");
    saveButton->setTitleColor(Color::whiteColor());
    saveButton->setBackgroundColor(Color::rgb(126, 206, 244));
    saveButton->setCornerRadius(6);
    addSubview(saveButton);
}

// --- PersonalLabelSettingCell ---

PersonalLabelSettingCell::PersonalLabelSettingCell() {
    const double width = (tagSettingScreenWidth() - 50) / 3;
    // Adds one side of the box and returns it, so that `setModel` can recolour it later.
    auto stroke = [this](const Rect& frame) {
        auto view = View::make(frame);
        view->setBackgroundColor(hexColor("#969696"));
        contentView().addSubview(view);
        return view;
    };
    line1 = stroke(Rect(0, 0, width, 0.5));
    line2 = stroke(Rect(0, 30, width, 0.5));
    line3 = stroke(Rect(0, 0.5, 0.5, 30));
    line4 = stroke(Rect(width - 0.5, 0.5, 0.5, 29));
    // Inset by the 0.5 stroke on each side, so the text area does not cover the box: a 90-wide
    // cell has an 89-wide label.
    label = View::make<Label>(Rect(0.5, 0.5, width - 1, 29));
    label->setFont(Font::system(14));
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(hexColor("#646464"));
    contentView().addSubview(label);
}

// Sets both colours on each call, so a reused cell does not keep the selected look of its former
// tag. A null model is stored but leaves the drawing unchanged.
void PersonalLabelSettingCell::setModel(LabelRef model) {
    model_ = std::move(model);
    if (!model_) return;
    const Color color = hexColor(model_->isSelected ? "#54c4f1" : "#969696");
    label->setText(model_->tag);
    label->setTextColor(color);
    for (const auto& line : {line1, line2, line3, line4}) line->setBackgroundColor(color);
}

// --- PersonalLabelSettingHeaderView ---

PersonalLabelSettingHeaderView::PersonalLabelSettingHeaderView() {
    const Size size = sizeWithFont("热门标签", Font::system(16), {0, 0});
    label = View::make<Label>(Rect(10, 20, size.width, size.height));
    label->setFont(Font::system(18));
    label->setText("热门标签");
    addSubview(label);
}

}  // namespace muyou
