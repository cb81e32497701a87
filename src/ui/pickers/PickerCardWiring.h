#pragma once
// The go-between of a picker card and its wheels and footer: a card serves as its wheels' data
// source and delegate and as its footer's delegate through one of these, which it owns, so the
// wheels and footer hold no reference back to the card. Each call is handed to the card's
// member of the same name; a card without `widthForComponent` lets its wheels share the width.

#include <optional>
#include <string>

#include "platform/views/pickers/PickerView.h"
#include "ui/pickers/MVCustomPickerFooterView.h"

namespace muyou {

template <typename Card>
class PickerCardWiring : public platform::PickerViewDataSource,
                         public platform::PickerViewDelegate,
                         public MVCustomPickerFooterViewDelegate {
public:
    explicit PickerCardWiring(Card& card) : card_(card) {}

    int numberOfComponents(platform::PickerView&) override { return card_.numberOfComponents(); }
    int numberOfRowsInComponent(platform::PickerView&, int component) override {
        return card_.numberOfRowsInComponent(component);
    }
    std::optional<double> widthForComponent(platform::PickerView&, int component) override {
        if constexpr (requires(Card& card) { card.widthForComponent(component); }) {
            return card_.widthForComponent(component);
        } else {
            return std::nullopt;
        }
    }
    std::optional<double> rowHeightForComponent(platform::PickerView&, int component) override {
        return card_.rowHeightForComponent(component);
    }
    std::optional<std::string> titleForRow(platform::PickerView&, int row, int component) override {
        return card_.titleForRow(row, component);
    }
    platform::ViewRef viewForRow(platform::PickerView&, int row, int component, platform::ViewRef reusing) override {
        return card_.viewForRow(row, component, std::move(reusing));
    }
    void didSelectRow(platform::PickerView&, int row, int component) override { card_.didSelectRow(row, component); }

    void transformCancelBtnAction() override { card_.transformCancelBtnAction(); }
    void transformConfirmBtnAction() override { card_.transformConfirmBtnAction(); }

private:
    Card& card_;  // the card owns the wiring
};

}  // namespace muyou
