/*
 * Lays out a person row in code and fills it from a JSON user record; the nib-based twin shares
 * the same filling function, so both rows show a record alike.
 */
#include "ui/lists/ListTableViewCell1.h"

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/lists/HeadImage.h"

namespace muyou {

using platform::Rect;
using platform::View;

namespace {

// Checks the record's type before searching it, so a null record, a missing key, or a number or
// null under the key yields an empty string.
std::string textAt(const platform::Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void fillPersonRow(platform::ImageView& head, platform::Label& name, const platform::Json& record) {
    // An empty address counts as blank in showHeadImage(), which then cancels any load still
    // running for a reused row.
    showHeadImage(head, textAt(record, "headPhotoUrl"), ListTableViewCell1::placeholderImageName);
    head.setCornerRadius(3);
    // Without clipping, the picture would keep its square corners despite the radius.
    head.setClipsToBounds(true);
    name.setText(textAt(record, "nickname"));
}

ListTableViewCell1::ListTableViewCell1(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    myImageView_ = View::make<platform::ImageView>(Rect(10, 10, 40, 40));
    contentView().addSubview(myImageView_);

    nameLabel_ = View::make<platform::Label>(Rect(60, 21, 100, 17));
    nameLabel_->setFont(platform::Font::system(16));
    contentView().addSubview(nameLabel_);

    // From 59.5 to 60, the last half point of the row.
    line_ = View::make(Rect(0, 59.5, platform::Screen::main().points.width, 0.5));
    line_->setBackgroundColor(colorWithHexString("#d2d2d2"));
    contentView().addSubview(line_);
}

ListTableViewCell1::~ListTableViewCell1() = default;

void ListTableViewCell1::setDic(platform::Json dic) {
    dic_ = std::move(dic);
    fillPersonRow(*myImageView_, *nameLabel_, dic_);
}

void listTableViewCell::setDataDic(platform::Json dataDic) {
    dataDic_ = std::move(dataDic);
    const auto head = headerImageView.lock();
    const auto name = nameLabel.lock();
    // The record is kept even when an outlet is unconnected, but neither view is filled then;
    // connecting one later needs another setDataDic().
    if (head && name) fillPersonRow(*head, *name, dataDic_);
}

}  // namespace muyou
