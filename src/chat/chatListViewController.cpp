/*
 * Lists the user's conversations by joining two sources: the IM client gives the ids, the previews
 * and the unread counts, and the peer look-up gives the records that become rows. An appearance
 * prunes and sorts the conversations, puts their ids in huanxinids_ and sends them to the look-up;
 * an accepted reply replaces conversationModels_, which the table callbacks then read by row
 * index. The chat screen does not read that list directly but a snapshot in chatPeers_, so
 * keepPeersForChat() has to follow a change of the list or of the session's user. Replies capture
 * the screen weakly and do nothing once it has gone.
 */
#include "chat/chatListViewController.h"

#include <algorithm>

#include "app/PushInterfaceViewController.h"
#include "chat/ChatListCell.h"
#include "chat/ConvertToCommonEmoticonsHelper.h"
#include "chat/friendListViewController.h"
#include "diary/ChatFriendActionController1.h"
#include "net/KeyValue.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Color.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/BarItems.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/overlays/JRToast.h"
#include "ui/texts/DateCategory.h"

namespace muyou {

namespace kits = platform::kits;
using platform::Color;
using platform::IndexPath;
using platform::Rect;
using platform::View;

namespace {

constexpr const char* kNetworkFailure = "网络连接错误，请稍后再试";
// Two rows of kHeaderRowHeight fill 0 to 140, which leaves 10 points of the list's background
// between the header rows and the first conversation.
constexpr double kHeaderHeight = 150;
constexpr double kHeaderRowHeight = 70;

Color chatListBackground() { return Color::rgb(245, 245, 245); }

// One white header row: its picture, title, bottom rule and a transparent button over all.
std::shared_ptr<platform::Button> headerRow(View& header, double y, const char* image, const char* title) {
    const double width = platform::Screen::main().points.width;
    auto row = View::make(Rect(0, y, width, kHeaderRowHeight));
    row->setBackgroundColor(Color::whiteColor());
    header.addSubview(row);
    auto picture = View::make<platform::ImageView>(Rect(10, 10, 50, 50));
    picture->setImage(platform::Image::named(image));
    picture->setCornerRadius(4);
    picture->setClipsToBounds(true);
    row->addSubview(picture);
    // The picture ends at 10 + 50 = 60, so the title starts at x = 70 and has 200 points, whatever
    // the screen's width.
    auto label = View::make<platform::Label>(Rect(picture->frame().maxX() + 10, 15, 200, 30));
    label->setText(title);
    label->setTextColor(colorWithHexString("#111111").value_or(Color::black()));
    label->setFont(platform::Font::system(16));
    row->addSubview(label);
    // The rule takes the row's last point, 69 to 70, so it stays inside the row and is not covered
    // by a row that starts at y = 70.
    auto rule = View::make(Rect(0, 69, width, 1));
    rule->setBackgroundColor(colorWithHexString("#D2D2D2").value_or(Color::gray()));
    row->addSubview(rule);
    // Added last, so it lies over the picture, the title and the rule and takes a tap anywhere in
    // the row. The caller can reach the row again as this button's superview.
    auto button = View::make<platform::Button>(Rect(0, 0, width, kHeaderRowHeight));
    button->setBackgroundColor(Color::clear());
    button->setAccessibilityLabel(title);
    row->addSubview(button);
    return button;
}

}  // namespace

std::shared_ptr<platform::ViewController> makeFriendListScreen() { return std::make_shared<friendListViewController>(); }

// A null client is kept as null and resolved at each use by client(). didSelectRow() passes the
// same null on, and the chat's constructor then takes the shared client too.
chatListViewController::chatListViewController(std::shared_ptr<kits::IMClient> client) : client_(std::move(client)) {}

// The delegate is removed by raw pointer, because self() cannot hand out a shared pointer once the
// last owner has let go.
chatListViewController::~chatListViewController() { unregisterNotifications(); }

// Works only while a shared_ptr owns the screen, so the constructor and the destructor must not
// call it.
std::shared_ptr<chatListViewController> chatListViewController::self() {
    return std::static_pointer_cast<chatListViewController>(shared_from_this());
}

kits::IMClient& chatListViewController::client() const { return client_ ? *client_ : kits::IMClient::shared(); }

// Without a store the preview is built from the message the kit itself holds; there is no read
// that could fail, so the flag is false. A conversation without a message gives an empty
// PreviewRead.
kits::IMStore::PreviewRead chatListViewController::latestOf(const kits::IMConversation& conversation) const {
    if (const auto store = client().store()) return store->latestPreview(conversation.chatter());
    const auto latest = conversation.latestMessage();
    if (!latest) return {};
    return {kits::IMStore::previewOf(*latest), false};
}

namespace {

// Keeps the order and the number of the conversations, since the callers match the store's answers
// to them by index.
std::vector<std::string> chattersOf(const kits::IMConversations& conversations) {
    std::vector<std::string> chatters;
    chatters.reserve(conversations.size());
    for (const auto& conversation : conversations) chatters.push_back(conversation->chatter());
    return chatters;
}

}  // namespace

// The result is matched to the conversations by index, so it has to hold one entry for each of
// them, in their order, also where nothing was found.
std::vector<kits::IMStore::PreviewRead> chatListViewController::latestOf(const kits::IMConversations& conversations) const {
    if (const auto store = client().store()) return store->latestPreviews(chattersOf(conversations));
    std::vector<kits::IMStore::PreviewRead> out;
    for (const auto& conversation : conversations) out.push_back(latestOf(*conversation));
    return out;
}

void chatListViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("消息");
    // The bar button belongs to this screen's own navigation item. A shared pointer captured in
    // its action would keep the screen alive through itself.
    const std::weak_ptr<chatListViewController> weak = self();
    auto friends = platform::BarButtonItem::withTitle("租友");
    friends->setAction([weak](platform::BarButtonItem&) {
        if (auto screen = weak.lock()) screen->openFriendList();
    });
    navigationItem().setRightBarButtonItem(friends);
    huanxinids_.clear();
    // Runs here so that the conversations are in the client before the first appearance prunes and
    // sorts them.
    client().loadAllConversationsFromDatabase();
    view()->setBackgroundColor(Color::whiteColor());
    // Called for its effect: it makes tableView_, which the next line adds to the view.
    tableView();
    view()->addSubview(tableView_);
}

// Makes the table on the first call and returns the same one later. That call also builds the
// header and with it dian_, so dian() may be used only after it.
platform::TableView& chatListViewController::tableView() {
    if (!tableView_) {
        tableView_ = View::make<platform::TableView>(platform::Screen::main().bounds(), platform::TableViewStyle::Plain);
        tableView_->setBackgroundColor(chatListBackground());
        tableView_->setAutoresizingMask(platform::FlexibleHeight);
        tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
        tableView_->setBounces(false);
        tableView_->registerClass<ChatListCell>(ChatListCell::reuseIdentifier);
        const auto me = self();
        tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(me));
        tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(me));
        tableView_->setTableHeaderView(makeHeaderView());
    }
    return *tableView_;
}

platform::ViewRef chatListViewController::makeHeaderView() {
    auto header = View::make(Rect(0, 0, platform::Screen::main().points.width, kHeaderHeight));
    header->setBackgroundColor(chatListBackground());
    const std::weak_ptr<chatListViewController> weak = self();
    auto actions = headerRow(*header, 0, "zuyoudongtai", "好友动态");
    actions->addTarget(weak, &chatListViewController::openFriendActions, platform::ControlEventTouchUpInside);
    // The dot lies over the picture and under the row's button, and takes no touches.
    dian_ = View::make<platform::Button>(Rect(53, 7, 10, 10));
    dian_->setBackgroundColor(Color::red());
    // Half of the 10-point side, which turns the square into a circle. It covers x 53 to 63 and y
    // 7 to 17, across the picture's top right corner at (60, 10).
    dian_->setCornerRadius(5);
    dian_->setHidden(true);
    dian_->setUserInteractionEnabled(false);
    dian_->setAccessibilityLabel("好友动态新动态");
    // headerRow() returns just the button, so the row is found as its superview; the dot's frame
    // is therefore in the row's coordinates.
    actions->superview()->insertSubviewBelow(dian_, actions.get());
    auto notices = headerRow(*header, kHeaderRowHeight, "xiaoyou", "小柚推送");
    notices->addTarget(weak, &chatListViewController::openNotices, platform::ControlEventTouchUpInside);
    return header;
}

// The removal precedes the refresh, so the id of a removed conversation is not looked up. The last
// call renews the chat's snapshot, because the session's IM id or head image may have changed
// although the rows have not.
void chatListViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    getActionCount();
    removeEmptyConversationsFromDB();
    refreshDataSource();
    registerNoitifications();
    keepPeersForChat();
}

void chatListViewController::viewWillDisappear(bool animated) {
    unregisterNotifications();
    BaseViewController::viewWillDisappear(animated);
}

void chatListViewController::registerNoitifications() {
    unregisterNotifications();
    client().addDelegate(std::weak_ptr<kits::IMClientDelegate>(self()), nullptr);
}

void chatListViewController::unregisterNotifications() { client().removeDelegate(this); }

// --- Red dot ---

std::optional<std::string> actionCountOf(const std::optional<Json>& data) {
    if (!data || !data->is_object()) return std::nullopt;
    const auto count = data->find("count");
    // A whole number is required: 12 gives the text "12", while a count sent as the string "12"
    // gives none and so leaves the dot as it is.
    if (count == data->end() || !count->is_number_integer()) return std::nullopt;
    return std::to_string(count->get<std::int64_t>());
}

// The dot marks a difference from the previous reply. With "3" stored, a reply of 5 shows the dot
// and stores "5"; the next reply of 5 hides it, whether or not the row was opened in between.
void chatListViewController::getActionCount() {
    const std::weak_ptr<chatListViewController> weak = self();
    NamedRequests().getActionCountByToken(CommonRequestService::sessionToken(),
                                          [weak](const std::optional<Json>& data, const StatusManager& status) {
        auto screen = weak.lock();
        // A nonzero networkStatus, like a reply without a usable count, leaves both the dot and
        // the stored count untouched.
        if (!screen || status.networkStatus != 0) return;
        const auto seen = actionCountOf(data);
        if (!seen) return;
        auto& defaults = platform::UserDefaults::standard();
        if (defaults.stringForKey(kActionCountKey) == *seen) {
            // dian_ exists once the table's header has been made; viewDidLoad() sees to that
            // before the first appearance sends this request.
            screen->dian_->setHidden(true);
        } else {
            screen->dian_->setHidden(false);
            defaults.setString(*seen, kActionCountKey);
        }
    });
}

// --- Conversations ---

void chatListViewController::removeEmptyConversationsFromDB() {
    // Both lists come from this one snapshot, so latest[i] speaks of conversations[i].
    const auto conversations = client().conversations();
    const auto latest = latestOf(conversations);
    std::vector<std::string> chatters;
    for (std::size_t i = 0; i < conversations.size(); ++i) {
        const auto& conversation = *conversations[i];
        // Only a conversation known to be empty goes; one whose messages could not be read stays
        // with them.
        if (latest[i].failed) {
            platform::logError("chat list: the newest message of {} cannot be read; the conversation is kept",
                               conversation.chatter());
            continue;
        }
        // A chat room goes even when it has messages. One whose newest message could not be read
        // has already been passed over above and stays.
        if (!latest[i].preview || conversation.conversationType() == kits::IMConversationType::ChatRoom)
            chatters.push_back(conversation.chatter());
    }
    if (!chatters.empty()) client().removeConversationsByChatters(chatters, true);
}

// Takes a snapshot of the client's conversations and returns it sorted; neither the client nor
// huanxinids_ is changed here.
kits::IMConversations chatListViewController::loadDataSource() const {
    auto conversations = client().conversations();
    // The newest message's time of each (none counts as 0); only the times are read, not whole previews.
    std::vector<std::int64_t> times;
    times.reserve(conversations.size());
    if (const auto store = client().store()) {
        // A missing time still takes its place, as 0; leaving it out would shift the later times
        // onto the wrong conversations.
        for (const auto& time : store->latestTimestamps(chattersOf(conversations))) times.push_back(time.value_or(0));
    } else {
        for (const auto& read : latestOf(conversations)) times.push_back(read.preview ? read.preview->timestamp : 0);
    }
    std::vector<std::pair<std::int64_t, std::shared_ptr<kits::IMConversation>>> timed;
    timed.reserve(conversations.size());
    // Ties each time to its conversation before the sort, which would otherwise break the match by
    // index. The pointers are moved out, so conversations must not be read after this loop.
    for (std::size_t i = 0; i < conversations.size(); ++i) timed.emplace_back(times[i], std::move(conversations[i]));
    // Stable, so equal times keep the client's order: the times 5, 0, 9, 0 become 9, 5 and then
    // the two without a message as they stood.
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    kits::IMConversations sorted;
    sorted.reserve(timed.size());
    for (auto& [time, conversation] : timed) sorted.push_back(std::move(conversation));
    return sorted;
}

// huanxinids_ changes at once, but the rows wait for the look-up. Until it is accepted the two
// lists may differ in length and order, so a row index must not be used on huanxinids_.
void chatListViewController::refreshDataSource() {
    huanxinids_.clear();
    for (const auto& conversation : loadDataSource()) huanxinids_.push_back(conversation->chatter());
    loadHeaderImagesAndNickName(huanxinids_);
}

void chatListViewController::loadHeaderImagesAndNickName(const std::vector<std::string>& chatIds) {
    if (!UserPersonalInfo::instance()->personChatId) return;
    const std::weak_ptr<chatListViewController> weak = self();
    lookUpPeers(chatIds, peerLookups_, [weak](PeerLookupOutcome outcome) {
        auto screen = weak.lock();
        if (!screen) return;
        switch (outcome.kind) {
            case PeerLookupOutcome::Kind::Accepted:
                screen->conversationModels_ = std::make_shared<const ConversationModels>(std::move(outcome.peers));
                // Previews kept for the former rows go first, so the reload below reads the store
                // afresh. The chat's snapshot is renewed too, as it still points to the former
                // list.
                screen->rowPreviews_.clear();
                screen->keepPeersForChat();
                // The table may not exist yet, since refreshDataSource() is public and can run
                // before the view is loaded.
                if (screen->tableView_) screen->tableView_->reloadData();
                break;
            case PeerLookupOutcome::Kind::Refused: JRToast::showWithText(outcome.errormsg, 1); break;
            // Changes nothing and shows nothing; the former rows stay.
            case PeerLookupOutcome::Kind::NoObject: break;
            case PeerLookupOutcome::Kind::Failed: JRToast::showWithText(kNetworkFailure, 1); break;
        }
    });
}

std::string chatListViewController::lastMessageTextByConversation(const kits::IMConversation& conversation) const {
    return lastMessageTextOf(latestOf(conversation).preview);
}

// Kinds without a text of their own show a fixed word in brackets. No preview, no body type or
// another kind gives an empty text, and the row keeps its time and unread count.
std::string chatListViewController::lastMessageTextOf(const std::optional<kits::IMStore::LatestPreview>& latest) {
    if (!latest || !latest->lastBodyType) return {};
    switch (*latest->lastBodyType) {
        case kits::IMMessageBodyType::Text: return ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(latest->text);
        case kits::IMMessageBodyType::Image: return "[图片]";
        case kits::IMMessageBodyType::Video: return "[视频]";
        case kits::IMMessageBodyType::Location: return "[位置]";
        case kits::IMMessageBodyType::Voice: return "[音频]";
        default: return {};
    }
}

std::string chatListViewController::lastMessageTimeByConversation(const kits::IMConversation& conversation) const {
    return lastMessageTimeOf(latestOf(conversation).preview);
}

// No message gives an empty text rather than the time 0 written out as a date.
std::string chatListViewController::lastMessageTimeOf(const std::optional<kits::IMStore::LatestPreview>& latest) {
    return latest ? formattedTimeFromTimeInterval(latest->timestamp) : std::string();
}

int chatListViewController::unreadMessageCountByConversation(const kits::IMConversation& conversation) {
    return conversation.unreadMessagesCount();
}

// Answers from rowPreviews_ when it can; otherwise it reads a batch that starts at this row, keeps
// it and answers from that.
kits::IMStore::PreviewRead chatListViewController::rowPreview(kits::IMStore& store, std::size_t row) {
    const auto& records = *conversationModels_;
    const std::string chatter = records[row].pensonChatId.value_or("");
    // Left out early because the batch below skips empty ids, and the final at() would then not
    // find this one.
    if (chatter.empty()) return {};
    if (const auto kept = rowPreviews_.find(chatter); kept != rowPreviews_.end()) return kept->second;
    // This row and those after it that the table can show at once.
    const double height = tableView_ ? tableView_->bounds().height() : 0;
    // The division is cut to whole rows, and 2 more cover a row cut off at the top and one at the
    // bottom: a table 600 high with rows of 70 would give 8 + 2 = 10. The count is at least 2, so
    // the asked row is in the batch.
    const std::size_t shown = std::size_t(std::max(0.0, height / ChatListCell::rowHeight)) + 2;
    std::vector<std::string> chatters;
    for (std::size_t i = row; i < records.size() && chatters.size() < shown; ++i) {
        const auto& id = records[i].pensonChatId;
        if (id && !id->empty() && !rowPreviews_.contains(*id)) chatters.push_back(*id);
    }
    // Tested before the inserts below: while the map holds something, a clearing task is already
    // waiting, and further batches of the same turn need none of their own.
    if (rowPreviews_.empty()) {
        const std::weak_ptr<chatListViewController> weak = self();
        platform::RunLoop::main().post([weak] {
            if (auto screen = weak.lock()) screen->rowPreviews_.clear();
        });
    }
    auto reads = store.latestPreviews(chatters);
    // reads[i] answers chatters[i]. Should two records share an id, it is read twice and the later
    // read stays.
    for (std::size_t i = 0; i < chatters.size(); ++i) rowPreviews_.insert_or_assign(chatters[i], std::move(reads[i]));
    return rowPreviews_.at(chatter);
}

// --- The chat's questions ---

void chatListViewController::keepPeersForChat() {
    auto copy = std::make_shared<ChatPeers>();
    copy->peers = conversationModels_;
    const auto user = UserPersonalInfo::instance();
    copy->ownChatId = user->personChatId;
    copy->ownHeadPhotoUrl = user->headPhotoUrl;
    // The lock covers just the swap of the pointer. The snapshot is filled before and not changed
    // afterwards, so a chat worker that still holds the former one can go on reading it.
    std::lock_guard lock(chatPeersMutex_);
    chatPeers_ = std::move(copy);
}

// Copies the pointer under the lock and searches outside it, so a long list does not hold up
// keepPeersForChat() on the main loop.
std::optional<std::string> chatListViewController::avatarWithChatter(const std::string& chatter) {
    std::shared_ptr<const ChatPeers> peers;
    {
        std::lock_guard lock(chatPeersMutex_);
        peers = chatPeers_;
    }
    // A peer with a record but without a head image ends here with none; the session's own image
    // is considered just for ids without a record.
    if (const auto* peer = peerWithChatId(*peers->peers, chatter)) return peer->headPhotoUrl;
    // Only the user's own IM id borrows the session's head image; anyone else unknown gets none.
    if (peers->ownChatId && *peers->ownChatId == chatter) return peers->ownHeadPhotoUrl;
    return std::nullopt;
}

// A record without a name gives none, for which the chat shows the IM id. An id without a record
// gives an empty string, which the chat takes as the name.
std::optional<std::string> chatListViewController::nickNameWithChatter(const std::string& chatter) {
    std::shared_ptr<const ChatPeers> peers;
    {
        std::lock_guard lock(chatPeersMutex_);
        peers = chatPeers_;
    }
    if (const auto* peer = peerWithChatId(*peers->peers, chatter)) return peer->name;
    return std::string();
}

// --- Table ---

int chatListViewController::numberOfRows(platform::TableView&, int) { return int(conversationModels_->size()); }

std::shared_ptr<platform::TableViewCell> chatListViewController::cellForRow(platform::TableView& table,
                                                                            IndexPath indexPath) {
    auto cell = std::static_pointer_cast<ChatListCell>(table.dequeueReusableCell(ChatListCell::reuseIdentifier, indexPath));
    // at() throws on an index past the list, so a change of conversationModels_ has to be followed
    // by a reload or by the matching row deletion.
    const auto& record = conversationModels_->at(std::size_t(indexPath.row));
    auto conversation = client().conversationForChatter(record.pensonChatId.value_or(""));
    cell->name = record.name.value_or("");
    // One read of the newest message's preview serves the time and the text.
    std::optional<kits::IMStore::LatestPreview> latest;
    // A record whose conversation the client does not have still gets a row with its name and head
    // image, but with no time, no text and 0 unread.
    if (conversation) {
        const auto store = client().store();
        latest = store ? rowPreview(*store, std::size_t(indexPath.row)).preview : latestOf(*conversation).preview;
    }
    cell->time = lastMessageTimeOf(latest);
    cell->detailMsg = lastMessageTextOf(latest);
    cell->unreadCount = conversation ? unreadMessageCountByConversation(*conversation) : 0;
    cell->refresh(record.headPhotoUrl);
    cell->setNeedsLayout();
    return cell;
}

double chatListViewController::heightForRow(platform::TableView&, IndexPath) { return ChatListCell::rowHeight; }

bool chatListViewController::canEditRow(platform::TableView&, IndexPath) { return true; }

void chatListViewController::commitEditingStyle(platform::TableView& table, platform::TableViewCellEditingStyle style,
                                                IndexPath indexPath) {
    if (style != platform::TableViewCellEditingStyle::Delete) return;
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= conversationModels_->size()) return;
    const auto chatter = (*conversationModels_)[std::size_t(indexPath.row)].pensonChatId.value_or("");
    // A record without an IM id has no conversation to remove, but its row goes all the same.
    if (!chatter.empty()) client().removeConversationByChatter(chatter, true);
    rowPreviews_.clear();
    auto rest = std::make_shared<ConversationModels>(*conversationModels_);
    // The list loses exactly this row before deleteRows() is called, so numberOfRows() already
    // gives the new count when the table asks for it.
    rest->erase(rest->begin() + indexPath.row);
    conversationModels_ = std::move(rest);
    keepPeersForChat();
    table.deleteRows({indexPath}, platform::TableViewRowAnimation::Fade);
}

void chatListViewController::didSelectRow(platform::TableView& table, IndexPath indexPath) {
    // Done before the checks, so the highlight goes away also when no chat opens.
    table.deselectRow(indexPath, true);
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= conversationModels_->size()) return;
    const auto& record = (*conversationModels_)[std::size_t(indexPath.row)];
    auto conversation = client().conversationForChatter(record.pensonChatId.value_or(""));
    if (!conversation) return;   // a record without an IM id has nobody to chat with
    auto chat = chatViewController::initWithChatter(conversation->chatter(), int(conversation->conversationType()), client_);
    chat->setName(record.name.value_or(""));
    // Set before the push, because the chat queues its first page while its view loads and asks
    // this delegate for the senders' names and head images.
    chat->setDelelgate(std::weak_ptr<chatViewControllerDelegate>(self()));
    push(chat, false);
}

// --- Screens opened ---

void chatListViewController::push(const std::shared_ptr<platform::ViewController>& screen, bool whiteBar) {
    auto* navigation = navigationController();
    if (!screen || !navigation) return;
    // The back button shown over a pushed screen comes from the navigation item of the screen
    // beneath it, so it is set here and not on the new screen.
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    screen->setHidesBottomBarWhenPushed(true);
    // The chat sets the same tint while its view loads, so didSelectRow() passes false.
    if (whiteBar) navigation->navigationBar().setTintColor(Color::whiteColor());
    navigation->pushViewController(screen, true);
}

void chatListViewController::openFriendActions() { push(std::make_shared<ChatFriendActionController1>(), true); }

void chatListViewController::openNotices() {
    auto notices = std::make_shared<PushInterfaceViewController>();
    notices->isPop = false;
    push(notices, false);
}

void chatListViewController::openFriendList() { push(makeFriendListScreen(), true); }

// --- IM kit ---

void chatListViewController::didReceiveOfflineMessages(const kits::IMMessages&) { refreshDataSource(); }
void chatListViewController::didFinishedReceiveOfflineMessages() { refreshDataSource(); }
void chatListViewController::didUnreadMessagesCountChanged() { refreshDataSource(); }

}  // namespace muyou
