#pragma once
// The person row of the friend and follower lists, laid out for a 60-point row: a 40 x 40 head
// image at (10, 10) with corners rounded by 3, the nickname at (60, 21) in the 16-point system
// font, and a 0.5-point "#d2d2d2" rule at the bottom across the screen. The lists register it
// for "listTableViewCell" and hand each cell its row's user record with setDic().
//
// `listTableViewCell` is its twin whose two views come from the nib "listTableViewCell"
// (connected to its outlets); it fills them the same way from setDataDic().

#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

// Fills a person row's views from a user record: "headPhotoUrl" loads into the image through
// the image downloader over the placeholder "预览信息加载中" (the placeholder stays when the
// record has no address), "nickname" goes into the label (empty when absent). Values that are
// not texts count as absent.
void fillPersonRow(platform::ImageView& head, platform::Label& name, const platform::Json& record);

class ListTableViewCell1 : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "listTableViewCell";
    static constexpr double rowHeight = 60;
    static constexpr const char* placeholderImageName = "预览信息加载中";

    explicit ListTableViewCell1(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                std::string reuseIdentifier = {});
    ~ListTableViewCell1() override;
    std::string className() const override { return "ListTableViewCell1"; }

    const std::shared_ptr<platform::ImageView>& myImageView() const { return myImageView_; }
    const std::shared_ptr<platform::Label>& nameLabel() const { return nameLabel_; }
    const platform::ViewRef& line() const { return line_; }

    const platform::Json& dic() const { return dic_; }
    void setDic(platform::Json dic);

private:
    std::shared_ptr<platform::ImageView> myImageView_;
    std::shared_ptr<platform::Label> nameLabel_;
    platform::ViewRef line_;
    platform::Json dic_;
};

class listTableViewCell : public platform::TableViewCell {
public:
    using TableViewCell::TableViewCell;
    std::string className() const override { return "listTableViewCell"; }

    // Outlets, set by the nib.
    std::weak_ptr<platform::ImageView> headerImageView;
    std::weak_ptr<platform::Label> nameLabel;

    const platform::Json& dataDic() const { return dataDic_; }
    // Keeps the record and fills the connected outlets.
    void setDataDic(platform::Json dataDic);

private:
    platform::Json dataDic_;
};

}  // namespace muyou
