#pragma once
// The industry card of the profile editor: two wheels, the industry groups of
// "vocationWhole.plist" on the left (in the file's order) and the industries of the chosen group
// on the right, over the cancel/confirm bar. The file is read once, when the card is made; the
// card starts on the first industry of the first group. Moving the group wheel turns the industry
// wheel back to its first row and takes that industry as the choice; a group without industries
// leaves no choice (no id, no name).
//
// Without the file, or with one holding no group, the card shows the HUD error
// "网络连接失败，请重启该app~~~~~~" and stays empty: no wheels and no buttons (its owner lets a tap
// on the dimming layer close it). "确定" reports the current choice, "取消" the cancel; the card
// never closes itself.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/views/core/View.h"

namespace platform {
class PickerView;
}

namespace muyou {

class MVCustomPickerFooterView;

// One industry: its id (the record's "_id", sent as the profile's "vocation") and its name.
struct PersonalVocationModel {
    std::optional<double> Id;
    std::string industrylist;
};

class PersonalVocationSelectViewDelegate {
public:
    virtual ~PersonalVocationSelectViewDelegate() = default;
    virtual void transformPersonalVocationSelectViewCancelAction() = 0;
    virtual void transformPersonalVocationSelectViewConfirmAction(const PersonalVocationModel& model) = 0;
};

class PersonalVocationSelectView : public platform::View {
public:
    static constexpr const char* kMissingListText = "网络连接失败，请重启该app~~~~~~";

    explicit PersonalVocationSelectView(const platform::Rect& frame);
    ~PersonalVocationSelectView() override;
    std::string className() const override { return "PersonalVocationSelectView"; }

    std::shared_ptr<PersonalVocationSelectViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PersonalVocationSelectViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Whether the list had groups: false leaves the card empty.
    bool hasList() const { return mainPickerView_ != nullptr; }
    const platform::Json& dataDic() const { return dataDic_; }
    long long selectRow() const { return selectRow_; }
    const PersonalVocationModel& model() const { return model_; }
    // None on an empty card.
    platform::PickerView* mainPickerView() const { return mainPickerView_.get(); }
    MVCustomPickerFooterView* footerView() const { return footer_.get(); }

    // The wheels' data source and delegate.
    int numberOfComponents() const { return 2; }
    int numberOfRowsInComponent(int component) const;
    std::string titleForRow(int row, int component) const;
    double rowHeightForComponent(int component) const;
    platform::ViewRef viewForRow(int row, int component, platform::ViewRef reusing) const;
    void didSelectRow(int row, int component);

    // The footer's delegate.
    void transformCancelBtnAction();
    void transformConfirmBtnAction();

private:
    class Wiring;
    // The records of the group at `selectRow`.
    const platform::Json* groupRecords() const;
    void takeRecord(int row);

    std::weak_ptr<PersonalVocationSelectViewDelegate> delegate_;
    platform::Json dataDic_ = platform::Json::object();
    long long selectRow_ = 0;
    PersonalVocationModel model_;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<platform::PickerView> mainPickerView_;
    std::shared_ptr<MVCustomPickerFooterView> footer_;
};

}  // namespace muyou
