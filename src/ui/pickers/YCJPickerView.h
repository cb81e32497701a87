#pragma once
// The list picker: a rounded (radius 5), non-scrolling one-column list of texts without
// separators, 44 points a row, each text centred in the 20-point system font. Every tap on a row
// reports its text to the delegate at once, the same row again too; the list neither closes nor
// changes (its owner sizes it to the rows and removes it when told).

#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {
class Label;
class TableView;
}  // namespace platform

namespace muyou {

class YCJPickerViewDelegate {
public:
    virtual ~YCJPickerViewDelegate() = default;
    virtual void transformAction(const std::string& text) = 0;
};

// A row of the list picker: `label` at (0, 0, two thirds of the screen width, 44).
class YCJPickerViewCell : public platform::TableViewCell {
public:
    static constexpr const char* identifier = "YCJPickerViewCell";

    YCJPickerViewCell(platform::TableViewCellStyle style, std::string reuseId);
    std::string className() const override { return "YCJPickerViewCell"; }

    const std::string& string() const { return string_; }
    // Also shows the text in the label.
    void setString(std::string text);
    platform::Label& label() const { return *label_; }
    void setLabel(std::shared_ptr<platform::Label> label);

private:
    std::string string_;
    std::shared_ptr<platform::Label> label_;
};

class YCJPickerView : public platform::View {
public:
    static constexpr double rowHeight = 44;

    YCJPickerView(const platform::Rect& frame, std::vector<std::string> array);
    ~YCJPickerView() override;
    std::string className() const override { return "YCJPickerView"; }

    // Held weakly.
    std::shared_ptr<YCJPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<YCJPickerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::string>& array() const { return array_; }
    // New rows; the list reloads.
    void setArray(std::vector<std::string> array);
    platform::TableView& mainTableView() const { return *mainTableView_; }

    // A tap on row `row`.
    void didSelectRow(int row);

private:
    class Wiring;

    std::vector<std::string> array_;
    std::weak_ptr<YCJPickerViewDelegate> delegate_;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<platform::TableView> mainTableView_;
};

}  // namespace muyou
