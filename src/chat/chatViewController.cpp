/*
 * Shows one conversation as a table of message rows with time rows between them, and sends what
 * the input bar, the recorder and the image picker deliver. messages_ holds the kit's messages and
 * dataSource_ the rows made from them; both belong to the main loop and have to change together. A
 * loaded or added message is modelled on messageQueue_ by formatMessages(), then a posted
 * main-loop step fills in names, puts the rows in and reloads the table. Queue and loop both run
 * in order, which keeps rows in sequence and lets a report find a row queued before it.
 * chatTagDate_, the time of the latest time row, is touched by both threads and guarded by
 * tagMutex_.
 */
#include "chat/chatViewController.h"

#include <algorithm>
#include <limits>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "chat/ChatRouterEvents.h"
#include "chat/ChatSendHelper.h"
#include "chat/DXRecordView.h"
#include "chat/EMChatViewCell.h"
#include "chat/voice/EMCDDeviceManager.h"
#include "platform/media/AudioSession.h"
#include "platform/media/MovieExport.h"
#include "platform/core/CryptoLibrary.h"
#include "platform/core/Log.h"
#include "platform/views/overlays/EditMenu.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SerialQueue.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/overlays/ViewControllerHUD.h"
#include "ui/texts/DateCategory.h"

namespace muyou {

namespace kits = platform::kits;
using platform::IndexPath;
using platform::WallTime;

namespace {

// The size of the first page and of an earlier page pulled in. didReceiveOfflineMessages() works
// out a larger one, as its page replaces the whole list.
constexpr int kChatPageSize = 20;
constexpr double kTimeRowHeight = 40;
// Half the refused-content hint's height and a gap: its centre stays this far above the input bar.
constexpr double kRefusedHintHalfHeight = 30;

// The newest messages: every stamp lies before this. Messages carry the service's time, which
// may run ahead of this device's clock, so "now" is no bound for the latest page.
std::int64_t latestPageBound() {
    return std::numeric_limits<std::int64_t>::max();
}

// Whether an image, a video or a voice: those are acknowledged only once opened.
bool isMedia(const kits::IMMessage& message) {
    const auto kind = message.bodyType();
    return kind == kits::IMMessageBodyType::Image || kind == kits::IMMessageBodyType::Video ||
           kind == kits::IMMessageBodyType::Voice;
}

bool notDownloaded(kits::IMDownloadStatus status) {
    // Compares the number behind the enumerator, so it depends on the order of IMDownloadStatus:
    // values from 2 upwards count as still to be fetched.
    return static_cast<int>(status) >= 2;
}

// The shared device manager as the screen's audio device.
class SharedDeviceAudio final : public ChatAudioDevice {
public:
    void asyncStartRecordingWithFileName(const std::string& fileName, StartCompletion completion) override {
        EMCDDeviceManager::sharedInstance().asyncStartRecordingWithFileName(
            fileName, [completion](std::optional<VoiceError> error) { completion(chatError(error)); });
    }
    void asyncStopRecordingWithCompletion(StopCompletion completion) override {
        EMCDDeviceManager::sharedInstance().asyncStopRecordingWithCompletion(
            [completion](std::optional<std::string> recordPath, int duration, std::optional<VoiceError> error) {
                // A missing path becomes an empty string, so the receiver has to look at the error
                // before it uses the path, as didStopRecording() does.
                completion(recordPath.value_or(""), duration, chatError(error));
            });
    }
    void cancelCurrentRecording() override { EMCDDeviceManager::sharedInstance().cancelCurrentRecording(); }
    void stopPlaying() override { EMCDDeviceManager::sharedInstance().stopPlaying(); }
    void disableProximitySensor() override { EMCDDeviceManager::sharedInstance().disableProximitySensor(); }
    double emPeekRecorderVoiceMeter() override { return EMCDDeviceManager::sharedInstance().emPeekRecorderVoiceMeter(); }
    // Asks for the record permission; only an answer given during the call counts.
    bool canRecord() override {
        bool granted = true;
        platform::AudioSession::shared().requestRecordPermission([&granted](bool answer) { granted = answer; });
        return granted;
    }

private:
    // Keeps the manager's error type out of the ChatAudioDevice interface: domain and code are
    // copied, and no error stays no error.
    static std::optional<ChatVoiceError> chatError(const std::optional<VoiceError>& error) {
        if (!error) return std::nullopt;
        return ChatVoiceError{error->domain, error->code};
    }
};

// Drops the time rows a message row no longer follows (its messages were left out).
void dropLoneTimeRows(std::vector<ChatRow>& rows) {
    // Goes backwards, so an erased row does not shift those still to be looked at. For time A,
    // time B, message, B is kept because a message follows it, and A goes because a time row does;
    // a time row at the very end goes too.
    for (std::size_t i = rows.size(); i-- > 0;) {
        if (rows[i].time && (i + 1 == rows.size() || rows[i + 1].time)) rows.erase(rows.begin() + std::ptrdiff_t(i));
    }
}

// Gives the new models of messages shown before the texts measured for them: a long text is
// not laid out again when the rows are made anew.
void keepMeasuredTexts(const std::vector<ChatRow>& shown, std::vector<ChatRow>& rows) {
    // Keyed by the message object, which stays the same while its models are made anew. The raw
    // pointers last just for this call, during which both row lists are alive.
    std::unordered_map<const kits::IMMessage*, const MessageModel*> measured;
    for (const ChatRow& row : shown) {
        if (row.model && row.model->message && row.model->measuredText) {
            measured.emplace(row.model->message.get(), row.model.get());
        }
    }
    for (ChatRow& row : rows) {
        if (!row.model || !row.model->message) continue;
        const auto found = measured.find(row.model->message.get());
        // A measured text fits nothing but the content it was measured for, so it is handed on
        // only when the content is unchanged.
        if (found != measured.end() && found->second->content == row.model->content) {
            row.model->measuredText = found->second->measuredText;
        }
    }
}

// Hands a worker's hold on the screen back to the main loop, so that the screen (which joins
// its worker when it goes) is never released on the worker itself.
void releaseOnMain(std::shared_ptr<chatViewController>&& screen) {
    // The posted task has an empty body; what matters is that the captured pointer is let go on
    // the main loop. The caller's own pointer is empty after this, so a weak one has to be taken
    // before the call.
    if (screen) platform::RunLoop::main().post([keep = std::move(screen)] {});
}

}  // namespace

chatViewController::chatViewController(std::string chatter, int conversationType,
                                       std::shared_ptr<kits::IMClient> client)
    : chatter_(std::move(chatter)),
      conversationType_(conversationType),
      client_(client ? std::move(client) : kits::IMClient::shared().shared_from_this()),
      audioDevice_(std::make_shared<SharedDeviceAudio>()) {
    // A number outside the range moves to the nearest kind, -1 to 0 and 7 to 2, so the cast gives
    // no value beyond 0 to 2.
    auto type = static_cast<kits::IMConversationType>(std::clamp(conversationType, 0, 2));
    conversation_ = im().conversationForChatter(chatter_, type);
    // The client may have no conversation to give; the screen then still opens, and
    // loadMoreMessagesFrom() returns without loading.
    if (conversation_) {
        conversation_->enableReceiveMessage(true);
        conversation_->markAllMessagesAsRead(true);
    }
}

// Puts the screen under a shared_ptr from the start, which self() and the delegates set from it
// depend on.
std::shared_ptr<chatViewController> chatViewController::initWithChatter(const std::string& chatter,
                                                                        int conversationType,
                                                                        std::shared_ptr<kits::IMClient> client) {
    return std::make_shared<chatViewController>(chatter, conversationType, std::move(client));
}

chatViewController::~chatViewController() {
    if (tableView_) {
        // Something else may hold the table a little longer than the screen lives, so it is cut
        // off from its data source and delegate first.
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
    if (refreshControl_) refreshControl_->setDelegate({});
    if (chatToolBar_) chatToolBar_->setDelegate({});
    if (audioDevice_) audioDevice_->stopPlaying();
    // The screen becomes the shared manager's delegate in viewDidLoad(), so without a loaded view
    // there is nothing of its own to clear.
    if (isViewLoaded()) {
        // The delegate is held weakly: once this screen is being released it has expired, so
        // an expired one is the screen's own and is cleared; another screen's stays.
        auto& devices = EMCDDeviceManager::sharedInstance();
        if (devices.delegate().expired()) devices.setDelegate({});
    }
    // The observer is registered with a raw pointer and its handler captures the same, so it must
    // be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    im().removeDelegate(static_cast<kits::IMClientDelegate*>(this));
    if (imagePicker_ && imagePicker_->presentingViewController()) imagePicker_->dismissViewController(false);
    // The worker finishes what is queued (its tasks hold the screen weakly) before the lists go.
    messageQueue_.reset();
}

// client_ is not null: the constructor puts the shared client in place of a missing one.
kits::IMClient& chatViewController::im() const { return *client_; }

std::shared_ptr<chatViewController> chatViewController::self() {
    return std::static_pointer_cast<chatViewController>(shared_from_this());
}

// --- View ---

void chatViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    registerBecomeActive();
    view()->setBackgroundColor(colorWithHexString("#f5f5f5"));
    if (auto* navigation = navigationController()) navigation->navigationBar().setTintColor(platform::Color::whiteColor());
    setEdgesForExtendedLayout(platform::RectEdgeNone);

    auto title = platform::View::make<platform::Label>(platform::Rect(0, 0, 0, 25));
    title->setText(name_);
    title->setTextColor(platform::Color::whiteColor());
    title->setFont(platform::Font::system(18));
    // sizeToFit() finds the width the name needs; the next line keeps that width and sets the
    // height back to 25.
    title->sizeToFit();
    title->setFrame(platform::Rect(0, 0, title->frame().width(), 25));
    navigationItem().setTitleView(title);

    // Voices play through the shared device manager, which tells the screen of the sensor.
    EMCDDeviceManager::sharedInstance().setDelegate(std::static_pointer_cast<EMCDDeviceManagerDelegate>(self()));
    // Removed before it is added, so the client holds this screen just once.
    im().removeDelegate(static_cast<kits::IMClientDelegate*>(this));
    im().addDelegate(std::static_pointer_cast<kits::IMClientDelegate>(self()));

    // Has to exist before the first load below, because loadMoreMessagesFrom() and addMessage()
    // return at once without a queue.
    messageQueue_ = std::make_unique<platform::SerialQueue>("muyou.chat.messages");
    isScrollToBottom_ = true;

    // The input bar across the bottom, with the one-to-one chat's more panel.
    const platform::Rect bounds = view()->bounds();
    const double barHeight = DXMessageToolBar::defaultHeight();
    chatToolBar_ = DXMessageToolBar::initWithFrame(
        platform::Rect(0, bounds.height() - barHeight, bounds.width(), barHeight));
    // The flexible top margin keeps the bar at the bottom when the view's height changes.
    chatToolBar_->setAutoresizingMask(platform::FlexibleTopMargin | platform::FlexibleRightMargin);
    chatToolBar_->setDelegate(std::static_pointer_cast<DXMessageToolBarDelegate>(self()));
    // The frame is in the bar's own coordinates: y = barHeight puts the panel directly under the
    // input row, 80 points high.
    auto moreView = DXChatBarMoreView::initWithFrame(platform::Rect(0, barHeight, bounds.width(), 80), isChatGroup());
    moreView->setDelegate(std::static_pointer_cast<DXChatBarMoreViewDelegate>(self()));
    moreView->setBackgroundColor(platform::Color::rgb(240, 242, 247));
    moreView->setAutoresizingMask(platform::FlexibleTopMargin);
    chatToolBar_->setMoreView(moreView);

    // Ends where the bar begins. didChangeFrameToHeight() sets the height anew when the bar's
    // height changes.
    tableView_ = platform::View::make<platform::TableView>(
        platform::Rect(0, 0, bounds.width(), bounds.height() - chatToolBar_->frame().height()),
        platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::FlexibleWidth | platform::FlexibleHeight);
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self()));
    tableView_->setBackgroundColor(platform::Color::rgb(248, 248, 248));
    tableView_->setTableFooterView(platform::View::make(platform::Rect()));
    tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    view()->addSubview(tableView_);
    // The screen holds the table and the table holds the recognizer, so a shared pointer in the
    // handler would close a ring and the screen would not be released.
    std::weak_ptr<chatViewController> weakSelf = self();
    auto longPress = std::make_shared<platform::LongPressGestureRecognizer>([weakSelf](platform::GestureRecognizer& recognizer) {
        if (auto screen = weakSelf.lock()) screen->handleLongPress(static_cast<platform::LongPressGestureRecognizer&>(recognizer));
    });
    longPress->minimumPressDuration = 0.5;
    tableView_->addGestureRecognizer(longPress);

    refreshControl_ = platform::View::make<platform::DragRefreshControl>();
    refreshControl_->setDelegate(std::static_pointer_cast<platform::DragRefreshControlDelegate>(self()));
    refreshControl_->upInset = 0;
    refreshControl_->disappearsWhenDraggedBack = true;
    refreshControl_->bodyColor = refreshControl_->skinColor = refreshControl_->shadowColor = platform::Color::gray();
    refreshControl_->lineWidth = 1;
    refreshControl_->shadowBlur = 4;
    tableView_->addSubview(refreshControl_);
    // Added after the table, so the bar and its panels lie over the rows.
    view()->addSubview(chatToolBar_);
    if (auto recordView = dynamic_cast<DXRecordView*>(chatToolBar_->recordView())) {
        std::weak_ptr<chatViewController> weak = self();
        // Asks the device the screen has at that moment, so one given later through
        // setAudioDevice() is metered as well. The level is 0 once the screen or the device is
        // gone.
        recordView->setVoiceMeter([weak] {
            auto screen = weak.lock();
            return screen && screen->audioDevice_ ? screen->audioDevice_->emPeekRecorderVoiceMeter() : 0.0;
        });
    }

    auto tap = std::make_shared<platform::TapGestureRecognizer>([this](platform::GestureRecognizer& recognizer) {
        // Taps on the input bar are its own (the text area, the panels' keys).
        const auto* bar = chatToolBar_.get();
        if (bar && bar->bounds().contains(recognizer.locationInView(bar))) return;
        keyBoardHidden();
    });
    // With cancelling off, a tap that hides the keyboard still reaches the row or the button under
    // it.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);

    // Comes last because it needs the queue and its result needs the table. The rows arrive in a
    // later main-loop step, so the table is empty until then.
    loadMoreMessagesFrom(latestPageBound(), kChatPageSize, false);
}

void chatViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The flag spares a single appearance: when it is false the scroll position is kept, and the
    // flag is set again for the next time.
    if (isScrollToBottom_) {
        scrollViewToBottom(false);
    } else {
        isScrollToBottom_ = true;
    }
    setIsInvisible(false);
}

void chatViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Covers what arrived while the chat was open, so leaving it does not bring the conversation
    // back as unread in the list.
    if (conversation_) conversation_->markAllMessagesAsRead(true);
    if (audioDevice_) audioDevice_->disableProximitySensor();
    setIsInvisible(true);
}

// The flag changes before the catch-up, since shouldAckMessage() refuses while isInvisible_ is
// set.
void chatViewController::setIsInvisible(bool invisible) {
    isInvisible_ = invisible;
    if (!invisible) catchUpReceipts();
}

// Makes up for receipts held back while the screen was covered or the app was in the background.
// shouldAckMessage() leaves out messages marked isReadAcked, and passing false leaves out
// pictures, videos and voices, which wait until they are opened.
void chatViewController::catchUpReceipts() {
    kits::IMMessages unacked;
    for (const auto& message : messages_) {
        if (shouldAckMessage(*message, false)) unacked.push_back(message);
    }
    if (!unacked.empty()) sendHasReadResponseForMessages(unacked);
    if (conversation_) conversation_->markAllMessagesAsRead(true);
}

void chatViewController::registerBecomeActive() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::Application::didBecomeActiveNotification, [this](const platform::Notification&) {
            didBecomeActive();
        });
}

// Making the rows anew also reaches catchUpReceipts(), so receipts refused in the background go
// out now if the screen is on view.
void chatViewController::didBecomeActive() { reloadData(); }

// --- Formatting ---

WallTime chatViewController::chatTagDate() const {
    std::lock_guard lock(tagMutex_);
    return chatTagDate_.value_or(WallTime{});
}

// Without a tag the next message formatted is compared with the zero time, so it opens with a time
// row.
void chatViewController::clearChatTagDate() {
    std::lock_guard lock(tagMutex_);
    chatTagDate_.reset();
}

// A time row is made when a message lies more than 60 seconds from the last time row, not from the
// last message. After a cleared tag, 10:00:00 gets one, 10:00:40 does not, and 10:01:30 does, as
// it is 90 seconds from 10:00:00. A gap of exactly 60 seconds gives none.
chatViewController::Formatted chatViewController::formatMessages(const kits::IMMessages& messages) {
    Formatted formatted;
    for (const auto& message : messages) {
        const WallTime date = dateWithTimeIntervalInMilliSecondSince1970(double(message->timestamp));
        {
            // Held over the test and the update together, because the main loop may clear or set
            // the tag while the worker formats. It is taken anew for each message, so the main
            // loop does not wait for a whole page.
            std::lock_guard lock(tagMutex_);
            const WallTime tag = chatTagDate_.value_or(WallTime{});
            // The absolute difference lets a message older than the tag open a time row as well.
            if (std::chrono::abs(date - tag) > std::chrono::seconds(60)) {
                formatted.times.push_back(date);
                // A null model fills the time row's place, so times and models stay equally long
                // and finishRows() can tell the kinds apart by times[i].
                formatted.models.push_back(nullptr);
                chatTagDate_ = date;
            }
        }
        formatted.times.push_back(std::nullopt);
        formatted.models.push_back(MessageModelManager::modelWithMessage(message, client_.get()));
    }
    return formatted;
}

// Without a delegate, or when it answers none, the IM id serves as the name. An empty answer
// counts as a name and is shown as such.
void chatViewController::fillSender(MessageModel& model) {
    auto delegate = delelgate_.lock();
    const auto nickname = delegate ? delegate->nickNameWithChatter(model.username) : std::nullopt;
    model.nickName = nickname.value_or(model.username);
    if (delegate) {
        const auto avatar = delegate->avatarWithChatter(model.username);
        // An answer that does not start as a web address, for example an empty text, leaves the
        // model's head image as it was.
        if (avatar && (avatar->starts_with("http://") || avatar->starts_with("https://"))) model.headImageURL = *avatar;
    }
}

// Turns the worker's result into table rows on the main loop. The models are shared objects, so
// the names filled in here are the ones the rows show, although formatted itself is const.
std::vector<ChatRow> chatViewController::finishRows(const Formatted& formatted, bool titleFromBatch) {
    std::vector<ChatRow> rows;
    rows.reserve(formatted.models.size());
    auto delegate = delelgate_.lock();
    for (std::size_t i = 0; i < formatted.models.size(); ++i) {
        if (formatted.times[i]) {
            rows.push_back({formattedTime(*formatted.times[i]), nullptr});
            continue;
        }
        auto& model = formatted.models[i];
        fillSender(*model);
        // The screen's own title follows the batch's last nickname, as the delegate answered it.
        if (titleFromBatch && delegate) setTitle(delegate->nickNameWithChatter(model->username).value_or(""));
        rows.push_back({std::nullopt, model});
    }
    return rows;
}

// --- Loading ---

void chatViewController::loadMoreMessagesFrom(std::int64_t timestamp, int count, bool append) {
    if (!messageQueue_ || !conversation_) return;
    // The task keeps the screen alive until it has run; the main-loop steps hold it weakly.
    messageQueue_->async([self = self(), timestamp, count, append]() mutable {
        // The read and the modelling run on the worker, so a large page does not hold up the main
        // loop.
        auto loaded = self->conversation_->loadNumbersOfMessages(count, timestamp);
        Formatted formatted = self->formatMessages(loaded);
        std::weak_ptr<chatViewController> weak = self;
        releaseOnMain(std::move(self));
        platform::RunLoop::main().post([weak, loaded, formatted = std::move(formatted), append] {
            auto screen = weak.lock();
            if (!screen) return;
            // Cleared before the early returns below, so a page that is empty or brings nothing
            // new does not block the next pull.
            if (append) screen->loadingEarlier_ = false;
            if (loaded.empty()) return;
            std::vector<ChatRow> rows = screen->finishRows(formatted, true);
            // The number of rows that stood there before this page. It stays 0 when the page
            // replaces the list.
            std::size_t earlier = 0;
            kits::IMMessages fresh;
            if (!append) {
                // A message added meanwhile comes after this page in its own step and shows once:
                // it is either in the page already or added then.
                screen->messages_ = loaded;
                screen->dataSource_ = std::move(rows);
                fresh = loaded;
            } else {
                // Only messages not shown yet: the list may have been loaded again meanwhile.
                std::erase_if(rows, [&](const ChatRow& row) {
                    return row.model && row.model->message &&
                           screen->showsMessage(row.model->message->from, row.model->message->messageId);
                });
                dropLoneTimeRows(rows);
                for (const auto& message : loaded) {
                    if (!screen->showsMessage(message->from, message->messageId)) fresh.push_back(message);
                }
                if (fresh.empty()) return;
                screen->messages_.insert(screen->messages_.begin(), fresh.begin(), fresh.end());
                auto& data = screen->dataSource_;
                // When the page already shows the same time text as the list's first time row,
                // that row is dropped. If both say 10:05, the messages below it simply continue
                // under the page's 10:05 instead of repeating it.
                if (!data.empty() && data.front().time) {
                    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
                        if (it->time && *it->time == *data.front().time) {
                            data.erase(data.begin());
                            break;
                        }
                    }
                }
                // Counted after the repeated time row is gone, so total - earlier is exactly the
                // number of rows put in front.
                earlier = data.size();
                data.insert(data.begin(), rows.begin(), rows.end());
                std::lock_guard lock(screen->tagMutex_);
                // Formatting the earlier page left the tag at an old time. The next message is
                // added at the end, so it has to be measured against the newest message shown.
                screen->chatTagDate_ =
                    dateWithTimeIntervalInMilliSecondSince1970(double(screen->messages_.back()->timestamp));
            }
            screen->tableView_->reloadData();
            const auto total = screen->dataSource_.size();
            if (total > earlier) {
                // Puts the page's last row at the top, so the reader stays near the former first
                // message: 25 new rows before 30 old ones give 55 - 30 - 1 = row 24. For a first
                // page earlier is 0, and the target is the newest message.
                screen->tableView_->scrollToRow(IndexPath{0, int(total - earlier - 1)},
                                                platform::TableViewScrollPosition::Top, false);
            }
            // Limited to the messages this page added, so an earlier page does not start downloads
            // or receipts again for what is already shown.
            for (const auto& message : fresh) screen->downloadMessageAttachments(message);
            kits::IMMessages unacked;
            for (const auto& message : fresh) {
                if (screen->shouldAckMessage(*message, false)) unacked.push_back(message);
            }
            if (!unacked.empty()) screen->sendHasReadResponseForMessages(unacked);
        });
    });
}

// Rebuilds the rows from messages_ on the main loop, not on the queue. The tag is cleared first,
// so the list starts with a time row again.
void chatViewController::reloadData() {
    clearChatTagDate();
    std::vector<ChatRow> rows = finishRows(formatMessages(messages_), true);
    // Must come before the rows are replaced, since the measured texts are taken from the old
    // ones.
    keepMeasuredTexts(dataSource_, rows);
    dataSource_ = std::move(rows);
    if (tableView_) tableView_->reloadData();
    if (!isInvisible_) catchUpReceipts();
}

// Time rows have no model and are passed over. A message whose row is still being made on the
// worker gives none.
std::optional<std::size_t> chatViewController::rowOfMessage(const std::string& sender, const std::string& messageId) const {
    for (std::size_t i = 0; i < dataSource_.size(); ++i) {
        const auto& model = dataSource_[i].model;
        if (model && model->message && model->message->from == sender && model->message->messageId == messageId) return i;
    }
    return std::nullopt;
}

// Asks messages_, which receives a message in the same main-loop step as dataSource_ receives its
// row.
bool chatViewController::showsMessage(const std::string& sender, const std::string& messageId) const {
    return std::any_of(messages_.begin(), messages_.end(), [&](const kits::IMMessageRef& m) {
        return m && m->from == sender && m->messageId == messageId;
    });
}

// Without a login the id is empty, so rowOfMessage() then finds no message that names its sender.
std::string chatViewController::myId() const {
    const auto login = im().loginInfo();
    return login ? login->username : std::string();
}

// Remakes a single row after something about its message has changed, usually a finished download.
// Messages of other conversations end here, so callers need not sort them out.
void chatViewController::reloadTableViewDataWithMessage(const kits::IMMessageRef& message) {
    if (!messageQueue_ || !message || message->conversationChatter != chatter_) return;
    // The worker models a copy of its own: the kit goes on changing the message meanwhile.
    messageQueue_->async([self = self(), message, copy = MessageModelManager::copyForWorker(*message)]() mutable {
        auto model = MessageModelManager::modelWithMessage(copy, self->client_.get());
        std::weak_ptr<chatViewController> weak = self;
        releaseOnMain(std::move(self));
        platform::RunLoop::main().post([weak, message, model] {
            // The model was made from the copy, so it is handed the kit's own message before it
            // enters the rows, where cellForRow() and keepMeasuredTexts() compare messages by
            // object.
            MessageModelManager::adoptOriginal(*model, message);
            auto screen = weak.lock();
            if (!screen || screen->dataSource_.empty()) return;
            // Looked up after the worker is done, not before, since pages or messages may have
            // moved the row in the meantime.
            const auto row = screen->rowOfMessage(message->from, message->messageId);
            if (!row) return;
            screen->fillSender(*model);
            screen->tableView_->beginUpdates();
            // One model takes the place of another, so the number of rows stays the same and
            // reloading this one is enough.
            screen->dataSource_[*row].model = model;
            screen->tableView_->reloadRows({IndexPath{0, int(*row)}}, platform::TableViewRowAnimation::None);
            screen->tableView_->endUpdates();
        });
    });
}

void chatViewController::downloadMessageAttachments(const kits::IMMessageRef& message) {
    const auto body = message ? message->firstBody() : nullptr;
    if (!body) return;
    switch (body->messageBodyType()) {
        case kits::IMMessageBodyType::Image:
        case kits::IMMessageBodyType::Video: {
            const auto& visual = static_cast<const kits::IMVisualMessageBody&>(*body);
            // The cast above rests on the body type just tested. A thumbnail that is there or on
            // its way is not asked for again.
            if (!notDownloaded(visual.thumbnailDownloadStatus)) return;
            std::weak_ptr<chatViewController> weak = self();
            im().asyncFetchMessageThumbnail(message, {}, [weak](const kits::IMMessageRef& fetched,
                                                                 const std::optional<kits::IMError>& error) {
                auto screen = weak.lock();
                if (!screen) return;
                if (error) {
                    showHint(*screen, "缩略图获取失败");
                } else {
                    screen->reloadTableViewDataWithMessage(fetched);
                }
            });
            return;
        }
        case kits::IMMessageBodyType::Voice: {
            const auto& voice = static_cast<const kits::IMVoiceMessageBody&>(*body);
            // No handler is given; the end of the download comes back through
            // didMessageAttachmentsStatusChanged().
            if (notDownloaded(voice.attachmentDownloadStatus)) im().asyncFetchMessage(message);
            return;
        }
        default:
            return;
    }
}

void chatViewController::scrollViewToBottom(bool animated) {
    if (!tableView_) return;
    const double content = tableView_->contentSize().height, frame = tableView_->frame().height();
    // Brings the end of the content to the table's lower edge: 900 points of content in a table of
    // 500 give an offset of 400. Shorter content would give a negative offset, so it is left where
    // it is.
    if (content > frame) tableView_->setContentOffset({0, content - frame}, animated);
}

// --- Table ---

int chatViewController::numberOfRows(platform::TableView&, int) { return int(dataSource_.size()); }

std::shared_ptr<platform::TableViewCell> chatViewController::cellForRow(platform::TableView& table, IndexPath indexPath) {
    const ChatRow& row = dataSource_.at(std::size_t(indexPath.row));
    if (row.time) {
        auto cell = table.dequeueReusableCell(EMChatTimeCell::reuseIdentifier);
        if (!cell) cell = std::make_shared<EMChatTimeCell>();
        cell->textLabel().setText(*row.time);
        return cell;
    }
    // A row without a time has a model; finishRows() makes no other kind, and this and
    // heightForRow() depend on it.
    const std::string identifier = EMChatViewCell::cellIdentifierForMessageModel(*row.model);
    // The cell that showed this message before, where it waits for reuse: a long text's bubble
    // then keeps what it laid out.
    auto cell = std::dynamic_pointer_cast<EMChatViewCell>(table.dequeueReusableCell(identifier, [&](const auto& queued) {
        const auto* shown = dynamic_cast<const EMChatViewCell*>(&queued);
        if (!shown || !shown->messageModel()) return false;
        // A remade row has a new model for the same message, so the message object is compared as
        // well as the model.
        return shown->messageModel() == row.model || (row.model->message && shown->messageModel()->message == row.model->message);
    }));
    if (!cell) cell = std::make_shared<EMChatViewCell>(row.model, identifier);
    cell->setMessageModel(row.model);
    return cell;
}

double chatViewController::heightForRow(platform::TableView&, IndexPath indexPath) {
    const ChatRow& row = dataSource_.at(std::size_t(indexPath.row));
    return row.time ? kTimeRowHeight : EMChatViewCell::tableViewHeightForRow(*row.model);
}

// The refresh control does not follow the table by itself here; this call and the one at the end
// of a drag pass the movement on to it.
void chatViewController::scrollViewDidScroll(platform::ScrollView&) {
    if (refreshControl_) refreshControl_->scrollViewDidScroll();
}

void chatViewController::scrollViewDidEndDragging(platform::ScrollView&, bool) {
    if (refreshControl_) refreshControl_->scrollViewDidEndDragging();
}

void chatViewController::dragRefreshControlDidBeginRefreshing(platform::DragRefreshControl& control) {
    // One earlier page at a time: a second pull before the first page is in would ask for the
    // same page again.
    if (!loadingEarlier_ && !messages_.empty()) {
        // Lets the earlier page open with a time row of its own. loadMoreMessagesFrom() sets the
        // tag back to the newest message once the page has brought something new.
        clearChatTagDate();
        loadingEarlier_ = true;
        // The stamp of the oldest message shown is the bound, so the page ends just before it.
        loadMoreMessagesFrom(messages_.front()->timestamp, kChatPageSize, true);
    }
    // Ended at once, also when nothing was asked for. It is loadingEarlier_ and not the control
    // that marks a page as under way.
    control.endRefresh();
}

// --- Sending ---

void chatViewController::sendTextMessage(const std::string& text) {
    // The five send methods work alike: the helper makes the message and addMessage() gives it a
    // row. addMessage() passes over null, so a send that made no message adds none.
    addMessage(ChatSendHelper::sendTextMessageWithString(text, chatter_, messageType(), false, nullptr,
                                                         client_.get()));
}

void chatViewController::sendImageMessage(const platform::ImageRef& image) {
    addMessage(ChatSendHelper::sendImageMessageWithImage(image, chatter_, messageType(), false, nullptr,
                                                         client_.get()));
}

void chatViewController::sendAudioMessage(std::shared_ptr<kits::IMChatVoice> voice) {
    addMessage(ChatSendHelper::sendVoice(std::move(voice), chatter_, messageType(), false, nullptr,
                                         client_.get()));
}

void chatViewController::sendVideoMessage(const kits::IMChatVideo& video) {
    addMessage(
        ChatSendHelper::sendVideo(video, chatter_, messageType(), false, nullptr, client_.get()));
}

void chatViewController::sendLocationLatitude(double latitude, double longitude, const std::string& address) {
    addMessage(ChatSendHelper::sendLocationLatitude(latitude, longitude, address, chatter_,
                                                    messageType(), false, nullptr, client_.get()));
}

// --- Input bar ---

void chatViewController::keyBoardHidden() {
    if (chatToolBar_) chatToolBar_->endEditing(true);
}

void chatViewController::inputTextViewWillBeginEditing(platform::TextView&) {
    // The edit menu is shared by the whole app, so items left in it from a message would turn up
    // over the text area too.
    platform::EditMenu::shared().setMenuItems({});
}

void chatViewController::didChangeFrameToHeight(double toHeight) {
    platform::Rect rect = tableView_->frame();
    rect.origin.y = 0;
    // toHeight is what the bar now takes up: in a view 600 high, a bar of 250 leaves the table
    // 350.
    rect.size.height = view()->frame().height() - toHeight;
    std::weak_ptr<platform::TableView> table = tableView_;
    platform::View::animate(0.3, [table, rect] {
        if (auto view = table.lock()) view->setFrame(rect);
    });
    scrollViewToBottom(false);
}

bool chatViewController::didSendText(const std::string& text) {
    // An empty text sends nothing but is still answered with true.
    if (!text.empty()) sendTextMessage(text);
    return true;
}

void chatViewController::setAudioDevice(std::shared_ptr<ChatAudioDevice> device) {
    audioDevice_ = std::move(device);
}

// Without an audio device the answer is true; the recording view then appears, and
// didStartRecordingVoiceAction() starts nothing.
bool chatViewController::canRecord() { return !audioDevice_ || audioDevice_->canRecord(); }

std::string chatViewController::voiceFileName() {
    const auto seconds = std::int32_t(std::int64_t(platform::RunLoop::main().clock().nowMillis()) / 1000);
    // The number comes from the secure generator, as every file name the app makes.
    std::uint32_t draw = 0;
    if (!platform::randomBytes(std::span(reinterpret_cast<unsigned char*>(&draw), sizeof draw)))
        throw std::runtime_error("the secure random generator failed");
    // The two numbers are joined without padding: 1700000000 and a draw ending in 00042 give
    // "170000000042". The draw tells apart recordings made within the same second.
    return std::to_string(seconds) + std::to_string(draw % 100000);
}

void chatViewController::didStartRecordingVoiceAction(platform::View& recordView) {
    if (!canRecord()) return;
    const platform::Rect bounds = view()->bounds();
    recordView.setCenter({bounds.midX(), bounds.midY()});
    // The record view becomes a child of the screen's view, centred in it and brought in front of
    // the bar. The parent needs shared ownership, while the callback brings just a reference.
    view()->addSubview(recordView.sharedFromThis());
    view()->bringSubviewToFront(&recordView);
    if (audioDevice_) audioDevice_->asyncStartRecordingWithFileName(voiceFileName(), [](const auto&) {});
}

void chatViewController::didCancelRecordingVoiceAction(platform::View&) {
    if (audioDevice_) audioDevice_->cancelCurrentRecording();
}

void chatViewController::didFinishRecoingVoiceAction(platform::View&) {
    if (!audioDevice_) return;
    std::weak_ptr<chatViewController> weak = self();
    // The completion of a finished recording comes on the recorder's thread: the screen's lists
    // and views are the main thread's.
    audioDevice_->asyncStopRecordingWithCompletion(
        [weak](const std::string& recordPath, int duration, const std::optional<ChatVoiceError>& error) {
            platform::RunLoop::main().postFromAnyThread([weak, recordPath, duration, error] {
                if (auto screen = weak.lock()) screen->didStopRecording(recordPath, duration, error);
            });
        });
}

void chatViewController::didStopRecording(const std::string& recordPath, int duration,
                                          const std::optional<ChatVoiceError>& error) {
    if (error) {
        showHudInView(*this, *view(), "录音时间太短了");
        // The button stays off for the one second the message is shown, so no new recording starts
        // beneath it. The delayed step hides the message and turns the button on together.
        chatToolBar_->recordButton().setEnabled(false);
        std::weak_ptr<chatViewController> weak = self();
        platform::RunLoop::main().postAfter(platform::Duration(1.0), [weak] {
            auto screen = weak.lock();
            if (!screen) return;
            hideHud(*screen);
            screen->chatToolBar_->recordButton().setEnabled(true);
        });
        return;
    }
    auto voice = std::make_shared<kits::IMChatVoice>();
    voice->localPath = recordPath;
    voice->displayName = "audio";
    voice->duration = duration;
    sendAudioMessage(voice);
}

// --- More panel ---

void chatViewController::presentImagePicker(platform::ImagePickerSourceType source, std::vector<std::string> mediaTypes) {
    view()->endEditing(true);
    // Made on first use and kept. The source and the media types are set on every call, since one
    // picker serves both the photo library and the camera.
    if (!imagePicker_) {
        imagePicker_ = std::make_shared<platform::ImagePickerController>();
        imagePicker_->setDelegate(std::static_pointer_cast<platform::ImagePickerControllerDelegate>(self()));
    }
    imagePicker_->setSourceType(source);
    imagePicker_->setMediaTypes(std::move(mediaTypes));
    presentViewController(imagePicker_, true);
    // No receipts go out while the picker covers the messages. didFinishPickingMedia() and
    // didCancel() both lift this again, which also sends those held back.
    setIsInvisible(true);
}

void chatViewController::moreViewPhotoAction(DXChatBarMoreView&) {
    presentImagePicker(platform::ImagePickerSourceType::PhotoLibrary, {platform::mediaTypeImage});
}

void chatViewController::moreViewTakePicAction(DXChatBarMoreView&) {
    presentImagePicker(platform::ImagePickerSourceType::Camera, {platform::mediaTypeImage, platform::mediaTypeMovie});
}

void chatViewController::moreViewLocationAction(DXChatBarMoreView&) { moreViewLocationAction(); }

void chatViewController::moreViewAudioCallAction(DXChatBarMoreView&) { view()->endEditing(true); }

void chatViewController::moreViewVideoCallAction(DXChatBarMoreView&) { view()->endEditing(true); }

// --- Image picker ---

std::optional<std::filesystem::path> chatViewController::convert2Mp4(const std::filesystem::path& movie) {
    // Exported with the highest-quality preset beside the picked file, with the extension
    // "mp4"; a movie offered no such preset cannot be sent as MPEG-4. The caller waits for the
    // export, as the video goes out only once its file is whole.
    const auto presets = platform::MovieExportSession::exportPresetsCompatibleWithAsset(movie);
    if (std::find(presets.begin(), presets.end(), platform::kMovieExportPresetHighestQuality) == presets.end()) {
        return std::nullopt;
    }
    auto target = movie;
    target.replace_extension("mp4");
    // A picked ".mp4" file is the MPEG-4 copy already; exporting onto it would destroy it.
    if (target == movie) return target;
    platform::MovieExportSession session(movie, platform::kMovieExportPresetHighestQuality);
    session.setOutputURL(target);
    session.exportAsynchronously({});
    session.waitUntilDone();
    // The wait ends for a failed export as well, so the status decides whether there is a file to
    // use.
    if (session.status() != platform::MovieExportSession::Status::Completed) {
        platform::logf("movie export failed: {}", session.error());
        return std::nullopt;
    }
    std::error_code error;
    // The file itself is checked too. With the error_code form a failing file system leads to none
    // instead of an exception.
    if (!std::filesystem::is_regular_file(target, error)) return std::nullopt;
    return target;
}

void chatViewController::didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) {
    if (media.mediaType == platform::mediaTypeMovie) {
        // Copied before the picker is dismissed, because media is just a reference and may not
        // outlast it.
        const auto movie = media.mediaURL;
        picker.dismissViewController(true);
        const auto mp4 = convert2Mp4(movie);
        if (!mp4) {
            // Nothing is sent and the picked movie is kept.
            showHint(*this, "视频转换失败");
        } else {
            std::error_code error;
            // The picked movie is removed once its MPEG-4 copy exists. When both paths are the
            // same it is the very file about to be sent, so it stays; a failed removal is logged
            // and the video is sent anyway.
            if (*mp4 != movie && std::filesystem::exists(movie) && !std::filesystem::remove(movie, error)) {
                platform::logf("failed to remove file, error:{}.", error.message());
            }
            kits::IMChatVideo video;
            video.localPath = mp4->string();
            video.displayName = "video.mp4";
            sendVideoMessage(video);
        }
    } else {
        const auto image = media.originalImage;
        picker.dismissViewController(true);
        if (image) sendImageMessage(image);
    }
    setIsInvisible(false);
}

void chatViewController::didCancel(platform::ImagePickerController& picker) {
    picker.dismissViewController(true);
    setIsInvisible(false);
}

void chatViewController::moreViewLocationAction() {
    view()->endEditing(true);
    auto location = std::make_shared<LocationViewController>();
    location->setDelegate(std::static_pointer_cast<LocationViewDelegate>(self()));
    // Without a navigation controller nothing opens, and the new screen is released when the
    // method ends.
    if (auto* nav = navigationController()) nav->pushViewController(location, true);
}

void chatViewController::addMessage(const kits::IMMessageRef& message) {
    if (!message || !messageQueue_) return;
    // Counts the messages between here and their main-loop step. didReceiveOfflineMessages() adds
    // the count to its page size, so the page has room for them as well.
    ++pendingAdds_;
    std::weak_ptr<chatViewController> weak = self();
    // The worker models a copy of its own: the kit goes on changing the message meanwhile.
    messageQueue_->async([weak, message, copy = MessageModelManager::copyForWorker(*message)] {
        auto screen = weak.lock();
        if (!screen) return;
        // Runs in queue order, so the tag moves on message by message. The result is one model,
        // preceded by a time row if more than 60 seconds have passed since the last one.
        Formatted formatted = screen->formatMessages({copy});
        releaseOnMain(std::move(screen));
        platform::RunLoop::main().post([weak, message, formatted = std::move(formatted)] {
            for (const auto& model : formatted.models) {
                if (model) MessageModelManager::adoptOriginal(*model, message);
            }
            auto screen = weak.lock();
            if (!screen) return;
            // Counted down before the check for a message already shown; otherwise such a message
            // would stay in the count for good.
            --screen->pendingAdds_;
            // A page loaded meanwhile may hold it already (it was stored before it was added).
            if (screen->showsMessage(message->from, message->messageId)) return;
            // The message and its rows go in within one step, so showsMessage() and the table
            // agree at any later one.
            screen->messages_.push_back(message);
            auto rows = screen->finishRows(formatted, false);
            screen->dataSource_.insert(screen->dataSource_.end(), rows.begin(), rows.end());
            screen->tableView_->reloadData();
            if (!screen->dataSource_.empty()) {
                screen->tableView_->scrollToRow(IndexPath{0, int(screen->dataSource_.size() - 1)},
                                                platform::TableViewScrollPosition::Bottom, true);
            }
        });
    });
}

// --- Receipts ---

bool chatViewController::shouldAckMessage(const kits::IMMessage& message, bool read) const {
    // Receipts are for one-to-one messages from the other side that are not acknowledged yet and
    // are on view. A refusal because of the background or a covered screen is not final, as
    // catchUpReceipts() asks again.
    if (message.messageType != kits::IMConversationType::Chat) return false;
    if (message.isReadAcked) return false;
    const auto login = im().loginInfo();
    if (login && message.from == login->username) return false;
    if (platform::Application::shared().state() == platform::ApplicationState::Background) return false;
    if (isInvisible_) return false;
    return !isMedia(message) || read;
}

bool chatViewController::shouldMarkMessageAsRead() const {
    return platform::Application::shared().state() != platform::ApplicationState::Background && !isInvisible_;
}

void chatViewController::markMessagesAsRead(const kits::IMMessages& messages) {
    if (!messageQueue_) return;
    // Captures the conversation and not the screen, so the queued work neither needs the screen
    // nor keeps it alive. sendHasReadResponseForMessages() does the same with the client.
    messageQueue_->async([conversation = conversation_, messages] {
        for (const auto& message : messages) conversation->markMessageWithId(message->messageId, true);
    });
}

void chatViewController::sendHasReadResponseForMessages(const kits::IMMessages& messages) {
    if (!messageQueue_) return;
    messageQueue_->async([client = client_, messages] {
        for (const auto& message : messages) client->sendReadAckForMessage(message);
    });
}

// --- Events ---

void chatViewController::routerEventWithName(const std::string& name, const RouterUserInfo& userInfo) {
    if (name == kResendButtonTapEventName) {
        const auto found = userInfo.find(kShouldResendCell);
        if (found == userInfo.end()) return;
        // The entry has to hold exactly this shared_ptr type, as any_cast throws on another one.
        // An empty pointer is allowed and ends at the check below.
        const auto cell = std::any_cast<std::shared_ptr<EMChatViewCell>>(found->second);
        const auto model = cell ? cell->messageModel() : nullptr;
        if (!model || !model->message) return;
        const int status = model->status();
        // A tap is acted on in the states 3 and 0; in another state nothing is sent again.
        if (status != 3 && status != 0) return;
        const auto message = model->message;
        im().asyncResendMessage(message);
        // A resend is a send of now: its row goes last, where the peer will show it too.
        std::erase_if(messages_, [&](const auto& shown) {
            return shown->messageId == message->messageId && shown->from == message->from;
        });
        // The old entry was taken out just above, so the message is in the list once. reloadData()
        // then builds the rows from the new order, time rows included.
        messages_.push_back(message);
        reloadData();
        if (!dataSource_.empty()) {
            tableView_->scrollToRow(IndexPath{0, int(dataSource_.size() - 1)}, platform::TableViewScrollPosition::Bottom,
                                    true);
        }
        return;
    }
    // Head images, links, pictures, voices and locations are opened by the media screens.
    if (routeMediaEvent(name, userInfo)) return;
    // What neither branch above has taken goes on to the base router.
    EventRouter::routerEventWithName(name, userInfo);
}

// --- IM kit callbacks ---

void chatViewController::didSendMessage(const kits::IMMessageRef& message, const std::optional<kits::IMError>&) {
    if (!message) return;
    if (const auto row = rowOfMessage(message->from, message->messageId)) {
        auto& shown = dataSource_[*row].model->message;
        // The state is copied over, because the reported message may be another object than the
        // one the row shows.
        if (shown) shown->deliveryState = message->deliveryState;
    }
    tableView_->reloadData();
}

void chatViewController::didReceiveMessage(const kits::IMMessageRef& message) {
    platform::logLine("收到消息了");
    if (!message || message->conversationChatter != chatter_) return;
    addMessage(message);
    // The receipt and the read mark are queued behind the work for the row, and just while the
    // screen is on view. Otherwise catchUpReceipts() makes up for them when it is shown again.
    if (shouldAckMessage(*message, false)) sendHasReadResponseForMessages({message});
    if (shouldMarkMessageAsRead()) markMessagesAsRead({message});
}

void chatViewController::didReceiveCmdMessage(const kits::IMMessageRef& message) {
    if (message && message->conversationChatter == chatter_) showHint(*this, "有透传消息");
}

void chatViewController::didReceiveHasReadResponse(const kits::IMReceipt& receipt) {
    // A receipt is of a message of mine, from the one this chat is with.
    if (receipt.from != chatter_) return;
    // receipt.chatId is matched against message ids here. With myId() as the sender, a message of
    // the peer that has the same id is not hit.
    if (const auto row = rowOfMessage(myId(), receipt.chatId)) {
        if (auto& shown = dataSource_[*row].model->message) shown->isReadAcked = true;
    }
    tableView_->reloadData();
}

void chatViewController::didMessageAttachmentsStatusChanged(const kits::IMMessageRef& message,
                                                            const std::optional<kits::IMError>& error) {
    if (error || !message) return;
    const auto body = message->firstBody();
    if (!body) return;
    // A row is remade when its download has succeeded; other states leave it as it is. The
    // conversation is not checked here, since reloadTableViewDataWithMessage() drops messages of
    // other chats.
    switch (body->messageBodyType()) {
        case kits::IMMessageBodyType::Image:
        case kits::IMMessageBodyType::Video:
            if (static_cast<const kits::IMVisualMessageBody&>(*body).thumbnailDownloadStatus ==
                kits::IMDownloadStatus::Successed) {
                reloadTableViewDataWithMessage(message);
            }
            return;
        case kits::IMMessageBodyType::Voice:
            if (static_cast<const kits::IMVoiceMessageBody&>(*body).attachmentDownloadStatus ==
                kits::IMDownloadStatus::Successed) {
                reloadTableViewDataWithMessage(message);
            }
            return;
        default:
            return;
    }
}

void chatViewController::didReceiveMessageId(const std::string& messageId, const std::string& chatter,
                                             const kits::IMError& error) {
    platform::logLine("错误消息");
    if (chatter != chatter_) return;
    if (!messageQueue_) return;
    // A message just sent may still be on its way to the table: its row is made on the worker and
    // put in on the main loop. The report is looked at after the rows queued before it, so a
    // quick refusal still finds its message's row.
    std::weak_ptr<chatViewController> weak = self();
    messageQueue_->async([weak, messageId, error] {
        platform::RunLoop::main().post([weak, messageId, error] {
            if (auto screen = weak.lock()) screen->markMessageFailed(messageId, error);
        });
    });
}

void chatViewController::markMessageFailed(const std::string& messageId, const kits::IMError& error) {
    const auto row = rowOfMessage(myId(), messageId);   // the service reports on messages of mine
    if (!row) return;
    // rowOfMessage() returns just rows that have both a model and a message, so neither pointer
    // needs a test.
    auto message = dataSource_[*row].model->message;
    message->deliveryState = kits::IMDeliveryState::Failed;
    auto model = MessageModelManager::modelWithMessage(message, client_.get());
    std::weak_ptr<chatViewController> weak = self();
    const std::size_t index = *row;
    platform::RunLoop::main().post([weak, model, index] {
        auto screen = weak.lock();
        if (!screen || index >= screen->dataSource_.size()) return;
        screen->tableView_->beginUpdates();
        screen->dataSource_[index].model = model;
        screen->tableView_->reloadRows({IndexPath{0, int(index)}}, platform::TableViewRowAnimation::None);
        screen->tableView_->endUpdates();
    });
    // 1014 is the code answered with the hint about improper content. For other codes the row's
    // failed state is the whole answer.
    if (error.errorCode() == 1014) showHint(*this, "你的消息包含不当言论", refusedHintOffset());
}

double chatViewController::refusedHintOffset() const {
    // 50 points below the hint's usual place, less the input bar's height, so it sits above the
    // bar; and never lower than just above the bar's top, however high the bar has grown (a
    // long text, an open panel, the keyboard under it).
    const double barHeight = chatToolBar_ ? chatToolBar_->frame().height() : 0;
    double offset = 50 - barHeight;
    auto* window = platform::Application::shared().keyWindow();
    // Without a window the bar's top cannot be placed, so the plain offset is used without the
    // limit.
    if (!chatToolBar_ || !window || !chatToolBar_->window()) return offset;
    const double barTop = chatToolBar_->convertPointTo(platform::Point{0, 0}, nullptr).y;
    // How far the hint's centre lies below the window's middle at offset 0. It has to agree with
    // where showHint() puts the hint, or the limit below is worked out for the wrong place.
    const double usual = platform::Screen::main().bounds().height() == 568 ? 200 : 150;
    const double centre = window->bounds().height() / 2 + usual + offset;
    // In a window 800 high, a bar of 50 with its top at 750 gives offset 0 and centre 400 + 150 =
    // 550, above the limit 720, so nothing changes. With the keyboard up and the top at 450 the
    // limit is 420, and the offset becomes -130.
    if (centre > barTop - kRefusedHintHalfHeight) offset -= centre - (barTop - kRefusedHintHalfHeight);
    return offset;
}

void chatViewController::didReceiveOfflineMessages(const kits::IMMessages& messages) {
    if (messages.empty()) return;
    if (shouldMarkMessageAsRead() && conversation_) conversation_->markAllMessagesAsRead(true);
    // The whole list is made anew, so its first message has to open with a time row.
    clearChatTagDate();
    // Large enough to hold what is shown, what is on its way and what just came: 40 shown, 2
    // pending and 5 offline messages ask for 47. A plain page of 20 would drop earlier messages
    // the reader had pulled in.
    loadMoreMessagesFrom(latestPageBound(), int(messages_.size()) + pendingAdds_ + int(messages.size()), false);
}

}  // namespace muyou
