/*
 * Turns the given names into row models and keeps two records of the ticks in step: the flag on
 * each model, which picks the row's image, and the ordered name list, which confirm hands out. The
 * table and the footer both talk to one Wiring object, which passes their calls on to the card.
 * The card then changes its records and reloads the tapped row, or calls its own delegate.
 */
#include "posts/SkillWeekPickView.h"

#include <algorithm>

#include "platform/views/core/Screen.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/text/TextLayout.h"
#include "ui/pickers/MVCustomPickerFooterView.h"

namespace muyou {

using namespace platform;

SkillWeekPickCell::SkillWeekPickCell(TableViewCellStyle style, std::string reuseId)
    : TableViewCell(style, std::move(reuseId)) {
    // Every name sits where "周一" would, so the ticks of all rows line up.
    const Font font = Font::system(17);
    const Size sample = textSize("周一", font);
    // The name starts half a sample width plus 30 points left of the screen's centre. On a
    // 375-point screen with a 34-point sample, x is 187.5 - 17 - 30 = 140.5.
    const double x = Screen::main().bounds().width() / 2 - sample.width / 2 - 30;
    label = View::make<Label>(Rect(x, 10, sample.width, sample.height));
    label->setFont(font);
    contentView().addSubview(label);
    // A square as high as the text, whose right edge stays 10 points left of the name.
    myImageView = View::make<ImageView>(Rect(x - 10 - sample.height, 10, sample.height, sample.height));
    contentView().addSubview(myImageView);
}

void SkillWeekPickCell::setPickModel(std::shared_ptr<SkillWeekPickModel> model) {
    pickModel_ = std::move(model);
    // Without a model the row keeps the text and image it showed before.
    if (!pickModel_) return;
    label->setText(pickModel_->weekString);
    myImageView->setImage(Image::named(pickModel_->isSelected ? "选中" : "未选中"));
}

// Keeps the table and footer interfaces out of the card's public header. It holds no state beyond
// the reference to the card, so row counts and contents are read live from the card's models.
class SkillWeekPickView::Wiring : public TableViewDataSource,
                                  public TableViewDelegate,
                                  public MVCustomPickerFooterViewDelegate {
public:
    explicit Wiring(SkillWeekPickView& card) : card_(card) {}

    int numberOfRows(TableView&, int) override { return int(card_.dataArray_.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        auto cell = std::static_pointer_cast<SkillWeekPickCell>(table.dequeueReusableCell(SkillWeekPickCell::identifier, indexPath));
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setPickModel(card_.dataArray_.at(std::size_t(indexPath.row)));
        return cell;
    }
    void didSelectRow(TableView&, IndexPath indexPath) override { card_.didSelectRow(indexPath.row); }

    void transformCancelBtnAction() override { card_.transformCancelBtnAction(); }
    void transformConfirmBtnAction() override { card_.transformConfirmBtnAction(); }

private:
    SkillWeekPickView& card_;  // the card owns the wiring
};

SkillWeekPickView::SkillWeekPickView(const Rect& frame, std::vector<std::string> array)
    : View(frame), array_(std::move(array)), wiring_(std::make_shared<Wiring>(*this)) {
    setBackgroundColor(Color::whiteColor());
    setCornerRadius(5);
    setClipsToBounds(true);
    for (const auto& name : array_) {
        auto model = std::make_shared<SkillWeekPickModel>();
        model->weekString = name;
        dataArray_.push_back(std::move(model));
    }
    const double w = frame.width(), h = frame.height();
    // The list runs from 20 points below the top to the footer. A 300-point card gives it 232
    // points (20 to 252) above the 48-point bar; below 68 points the height stops at 0 rather than
    // going negative.
    mainTableView_ = View::make<TableView>(Rect(0, 20, w, std::max(0.0, h - 48 - 20)), TableViewStyle::Plain);
    mainTableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    mainTableView_->registerClass<SkillWeekPickCell>(SkillWeekPickCell::identifier);
    mainTableView_->setDataSource(wiring_);
    mainTableView_->setDelegate(wiring_);
    addSubview(mainTableView_);
    footer_ = View::make<MVCustomPickerFooterView>(Rect(0, h - 48, w, 48));
    footer_->setDelegate(wiring_);
    addSubview(footer_);
}

SkillWeekPickView::~SkillWeekPickView() = default;

void SkillWeekPickView::didSelectRow(int row) {
    if (row < 0 || std::size_t(row) >= dataArray_.size()) return;
    auto& model = *dataArray_[std::size_t(row)];
    if (model.isSelected) {
        // Removal goes by text, which relies on the names being distinct.
        std::erase(selectArray_, model.weekString);
    } else {
        selectArray_.push_back(model.weekString);
    }
    model.isSelected = !model.isSelected;
    // The reload makes the table ask for the row again, and that reads the flag, so the flag has
    // to be flipped first.
    mainTableView_->reloadRows({IndexPath{0, row}}, TableViewRowAnimation::None);
}

void SkillWeekPickView::transformCancelBtnAction() {
    if (auto d = delegate()) d->transformWeekPickBtnCancel();
}

void SkillWeekPickView::transformConfirmBtnAction() {
    const auto days = selectArray_;  // the delegate may let go of the card
    if (auto d = delegate()) d->transformWeekPickBtnConfirm(days);
}

}  // namespace muyou
