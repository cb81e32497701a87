#pragma once
// The notice list "小柚推送": the texts of the notices the service sent by remote notification,
// newest first, each in a speech bubble under its date. The rows are read once, when the
// screen loads, from the list the notification handler keeps in the defaults under
// "PushInterfaceViewControllerData" (each entry the notice text followed by its ten-character
// date); readPushNotices() is that reading, without a window. Rows take no taps.
//
// Pushed from the chat tab it shows the stack's back button; presented for a notification
// (`isPop` set before it loads) it shows a 45 x 20 "fanhui" button that dismisses the
// presented stack.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

// The defaults key of the stored notices.
inline constexpr const char* kPushNoticesKey = "PushInterfaceViewControllerData";
// The date of an entry that carries none of its own.
inline constexpr const char* kUndatedNoticeDate = "2016-01-01";

// One row of the list.
struct PushInterfaceModel {
    std::string contentString;  // the notice text
    std::string timeString;     // "yyyy-MM-dd"
    bool operator==(const PushInterfaceModel&) const = default;
};

// One stored entry as a row: an entry of more than ten UTF-16 units whose last ten read as a
// "yyyy-MM-dd" date splits into content and date; any other is all content, dated 2016-01-01.
PushInterfaceModel pushInterfaceModelFromEntry(const std::string& entry);
// The stored entries as rows, in stored order; none when the key is missing or holds no list.
std::vector<PushInterfaceModel> readPushNotices();

class PushInterfaceTableViewCell : public platform::TableViewCell {
public:
    PushInterfaceTableViewCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
    std::string className() const override { return "PushInterfaceTableViewCell"; }

    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> contettLabel;       // the notice text
    std::shared_ptr<platform::ImageView> myImageView;    // the sender icon
    std::shared_ptr<platform::ImageView> backgrundImg;   // the bubble

    // Shows the row: its date, and its text in a bubble as high as the text (at most 500).
    void setModel(const PushInterfaceModel& model);
    const PushInterfaceModel& model() const { return model_; }
    // Lays out a bare text as setModel does, leaving the date alone.
    void cellSetModel(const std::string& content);
    // The row height for a notice text: its height within 268 x 1000, plus 110.
    static double heightForCell(const std::string& content);

private:
    PushInterfaceModel model_;
};

class PushInterfaceViewController : public BaseViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    PushInterfaceViewController();
    ~PushInterfaceViewController() override;
    std::string className() const override { return "PushInterfaceViewController"; }

    bool isPop = false;            // presented for a notification: set before the view loads
    std::string message;           // kept for callers; unused
    std::shared_ptr<platform::TableView> tableView;
    std::vector<PushInterfaceModel> dataArray;

    void setModel();               // reads the stored entries into dataArray
    void boundaryTableView();      // the bar's colours and the table
    void creatCancelBarButtonAction();
    void doCancelBarButtonAction();

    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
