/*
 * Draws one row of the skill list: service and schedule date on the left, order count and state to
 * the right of a divider. The constructor places the labels with sample texts, and `cellSetModel`
 * must run before display to replace them.
 */
#include "posts/SkillManagementTableViewCell.h"

#include "net/KeyValue.h"
#include "platform/views/core/Screen.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Label;
using platform::Rect;
using platform::View;

SkillManagementTableViewCell::SkillManagementTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    // Right-hand positions are measured from the screen's width, not the cell's: at 375 the
    // divider sits at 295 and the count at 330.
    const double W = platform::Screen::main().bounds().width();
    // Returns the label so that those changing later can be kept in members; the fixed caption's
    // is dropped, as the content view holds it.
    auto label = [this](const Rect& frame, const std::string& text, const char* colour, double size) {
        auto made = View::make<Label>(frame);
        setLabel(*made, text, colour, size);
        contentView().addSubview(made);
        return made;
    };
    label(Rect(20, 15, 70, 20), "线下服务:", "111111", 16);
    serviceConter = label(Rect(90, 15, 150, 20), "逛街购物", "111111", 16);
    endTime = label(Rect(20, 40, 150, 20), "档期:2015-09-20", "646464", 14);
    auto divider = View::make(Rect(W - 80, 10, 0.8, 50));
    divider->setBackgroundColor(hexColor("d2d2d2"));
    contentView().addSubview(divider);
    number = label(Rect(W - 45, 15, 40, 20), "2人", "fca2ca", 16);
    state = label(Rect(W - 55, 40, 50, 20), "已下单", "646464", 16);
}

void SkillManagementTableViewCell::setLabel(Label& label, const std::string& text, const std::string& colour,
                                            double fontSize) {
    label.setText(text);
    label.setTextColor(hexColor(colour));
    label.setFont(platform::Font::system(fontSize));
}

void SkillManagementTableViewCell::cellSetModel(const SkillManagementModel& model) {
    serviceConter->setText(model.rentalrange.value_or(""));
    endTime->setText("档期:" + model.datetime.value_or(""));
    number->setText(model.count.value_or("0") + "人");
    // A missing type, or one that yields no integer, is shown as closed, just like 0.
    const auto type = model.type ? kv::integerValue(*model.type) : std::nullopt;
    if (!type || *type == 0) state->setText("已关闭");
    else if (*type == 1) state->setText("已下单");
}

}  // namespace muyou
