#pragma once
// The stand-in's accounts, sessions, SMS codes, feedback and reports, and the rules of sign-up,
// sign-in and passwords, apart from HTTP. Every operation answers with an Outcome; the service
// turns it into the envelope's "errorCode" and "errormsg".
//
// The state lives in one SQLite file (WAL) through the platform's database wrapper. Every
// operation is one transaction and every value reaches SQLite bound. When any part of a change
// cannot be stored (a statement fails, a record cannot be written as JSON), the transaction is
// rolled back and the operation answers StoreFailed: what is stored and what was answered never
// disagree, and the next operation starts from the last stored state.
//
// An account is its public record (the user record that a sign-in returns, keyed by the
// client's field names, without "token") plus a salted password hash. A session token is
// accepted until it expires (the session lifetime after the sign-in) and ended by a password
// change or reset; only its SHA-256 digest is stored. A code is issued per phone and stays
// valid until it expires or a sign-up or reset uses it; only its HMAC-SHA256 under the state's
// code key (a file beside the state's file) is stored, so the state's file alone gives no code
// away. A state found without its key (or from a version that kept codes in clear) drops the codes
// it holds and gets a new key.
//
// Not thread-safe, except people(): the service locks around the rest.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Clock.h"
#include "platform/core/Database.h"
#include "standin/PasswordHash.h"
#include "standin/StandinService.h"

namespace muyou::standin {

class People;

// Guessing is limited: a code is spent after kCodeTries wrong tries, and kPasswordTries wrong
// passwords for one phone within kPasswordWindow refuse its sign-ins for kPasswordLockout, or
// until a password reset by SMS code for that phone (the code proves the owner).
inline constexpr int kCodeTries = 5;
inline constexpr int kPasswordTries = 10;
inline constexpr std::chrono::minutes kPasswordWindow{10};
inline constexpr std::chrono::minutes kPasswordLockout{15};
// Wrong pay passwords in a row before tries wait, and how long they wait: settings, with these
// defaults.
inline constexpr const char* kPayPasswordTriesSetting = "PayPasswordTries";
inline constexpr int kDefaultPayPasswordTries = 5;
inline constexpr const char* kPayPasswordLockoutSetting = "PayPasswordLockoutMinutes";
inline constexpr int kDefaultPayPasswordLockoutMinutes = 15;

enum class Outcome {
    Ok,
    MissingField,      // a required field is absent or empty
    BadPhone,          // not an 11-digit number beginning with 1
    PhoneRegistered,
    PhoneUnknown,
    WrongPassword,
    NoCode,            // no code was issued to the phone
    WrongCode,
    CodeExpired,
    BadToken,          // no session with that token, or an expired one
    WrongOldPassword,
    BadGrant,          // a social grant or sign-in without its open id or access token
    SocialIdTaken,     // the social account is bound to another account
    SocialTokenInvalid,  // an OAuth access token this service did not issue, or one expired
    TooManyTries,      // too many wrong passwords for the phone lately: sign-ins wait
    OrderUnknown,      // no order with that id is seen by the session's account
    OrderWrongSide,    // the order is not the session's to move that way
    OrderWrongState,   // the order's state does not allow the move
    BadOrder,          // a booking of nobody, of oneself or without its date and time
    OfferMissing,      // a booking of a person who offers no time
    TagNotOffered,     // a booking for a tag the person's offer does not hold
    NotText,           // a field's name or value is not UTF-8 text
    StoreFailed,       // the change could not be stored and was undone
    UnknownPerson,     // no account of the id asked about
    UnknownOffer,      // no offer of the user with the id given
    PayPasswordSet,    // a pay password is set already: it is changed, not set again
    WrongPayPassword,  // the old pay password does not match
    BadPayPassword,    // a pay password that is not six digits
    TradeUnknown,      // no unpaid trade of that number
    WeChatNotBound,    // a withdrawal to WeChat by an account without a bound WeChat
    NoPayPassword,     // a withdrawal before a pay password is set
    BadAmount,         // an amount that is not a whole number of fen above 0
    BalanceTooLow,     // more than the balance
    PayPasswordLocked, // too many wrong pay passwords in a row lately: tries wait
    NotTradeOwner,     // a payment names an account other than the one its trade was issued to
    UnknownPost,       // no diary post with the id given (to delete: none of the session's own)
    NoSuchSkillPost,   // an order on, or the detail of, a skill or demand post that is not there
    SkillPostClosed,   // an order on a post its owner has closed
    NotPostOwner,      // a change of a skill or demand post by someone other than its owner
    FriendRequestOfSelf,      // a friend request to oneself
    FriendRequestUnknown,     // no request of that id (and applicant) made to the session's account
    FriendRequestAnswered,    // the request was agreed to or refused already
    BadFriendAnswer,          // an answer other than "1" (agree) or "2" (refuse)
    NotOwnImId,               // an IM id sent as the caller's own that is not the session's
    NotAPicture,       // an upload that is no JPEG or PNG, or one that does not decode whole
    PictureTooLarge,   // an upload over the byte limit, or whose header declares too many pixels
    CodeTooSoon,       // a code asked for a phone sooner after its last one than the code interval
    CodeDailyLimit,    // a code asked for a phone that had its day's codes already
};

// An account record's balance in fen; 0 when it has none or holds no whole number.
std::int64_t balanceOf(const nlohmann::json& record);

// A field's text read as a whole decimal number and nothing else (an id, a paging value); none
// for anything else, the empty text included.
std::optional<std::int64_t> wholeNumberOf(std::string_view text);
// The same, without a sign: a count, a paging value, an id that is never negative.
std::optional<std::int64_t> naturalNumberOf(std::string_view text);

// The envelope's "errorCode" (0 for Ok) and "errormsg" for a refusal.
int errorCode(Outcome outcome);
std::string refusalText(Outcome outcome);

// A real-name application: the name and ID number as typed, the three photos' addresses.
struct RealnameApplication {
    std::string realname, idnumber;
    std::string identitycard, identitycardnegative, personalphoto;
    bool operator==(const RealnameApplication&) const = default;
};

struct Account {
    nlohmann::json record;  // the public user record; "phone" is a number, "_id" an integer
    PasswordHash password;  // empty: the account cannot sign in with a password until a reset

    std::int64_t id() const;
    std::string phone() const;
};

// How often codes may be sent to one phone: one per `interval`, `perDay` in any 24 hours.
struct CodeLimits {
    platform::Duration interval{60};
    std::int64_t perDay = 10;
};

// Where the state is kept, for how long a session lasts and how often codes are sent.
struct StateOptions {
    // The folder of the state's file (made, or narrowed, to be its owner's only; the file is
    // the owner's only too). Every commit there reaches the disk before it is acknowledged.
    // None: a temporary folder of its own, removed with the state.
    std::optional<std::filesystem::path> dataDir;
    // How long a sign-in's session token is accepted.
    platform::Duration sessionLifetime = std::chrono::hours(24 * 30);
    CodeLimits codeLimits{};
};

class StandinState {
public:
    // Opens the state's file, creating it when missing. A new file is seeded with the accounts
    // of a list of user records (users.json): a record needs "_id" and "phone" and gets an IM
    // identity when it has none. Throws std::runtime_error when the seed is malformed, or the
    // file cannot be made, opened or written, or is not a state of this service.
    // A new file (or one of an earlier version) is also given the people's pages of
    // `seedPages` (standin/StandinOffers.cpp: offers, photos, friendships of seeded accounts); a
    // file of a version that had pages gives the seeded offers, once, to the seeded accounts that
    // have none.
    static std::unique_ptr<StandinState> open(const StateOptions& options, const nlohmann::json& seedUsers,
                                              const nlohmann::json& seedPages = nlohmann::json::array());
    ~StandinState();
    StandinState(const StandinState&) = delete;
    StandinState& operator=(const StandinState&) = delete;

    // "isSingn" (forSignUp): a registered phone is refused; otherwise an unknown phone is. A code
    // sent at `now` counts against the phone's code limits (CodeTooSoon, CodeDailyLimit): asking
    // for new codes is no way round the tries each code allows.
    Outcome requestCode(const std::string& phone, bool forSignUp, const std::string& code, platform::WallTime now,
                        platform::WallTime expires);
    // Creates the account; `created` receives its identity on success.
    Outcome signUp(const std::string& phone, const std::string& password, const std::string& code,
                   platform::WallTime now, AccountCreated* created);
    // On success `record` receives the user record with a fresh "token" and "lastLogin".
    Outcome login(const std::string& phone, const std::string& password, platform::WallTime now,
                  nlohmann::json* record);
    Outcome resetPassword(const std::string& phone, const std::string& code, const std::string& password,
                          platform::WallTime now);
    Outcome changePassword(const std::string& token, const std::string& oldPassword,
                           const std::string& newPassword, platform::WallTime now);

    // The codes the state holds, by phone; each with its text when this state issued it since it
    // was opened (kept in memory only, for the tests' read-only view), else an empty text.
    std::map<std::string, IssuedCode> issuedCodes() const;
    // `signedIn` is whether the account holds a session that has not expired at `now`.
    std::vector<AccountView> accounts(platform::WallTime now) const;
    std::optional<AccountView> account(const std::string& phone, platform::WallTime now) const;
    // The people of the home list: a snapshot of every account's public record, replaced after
    // each stored change of a record. Thread-safe.
    std::shared_ptr<const People> people() const;

    // The state's file.
    const std::filesystem::path& file() const { return file_; }

    static bool isPhoneNumber(const std::string& phone);

    // --- Social accounts (QQ, WeChat, Weibo; StandinSocial.cpp) ---
    // A social account is found by its open id under the platform's record key ("qqOpenid",
    // "wechatOpenid", "xinLangUid"); one made by a first sign-in has no phone and no password.
    // A grant with a session token binds the open id to that session's account (refused when
    // another account holds it); without one it keeps the platform's profile (nickname, gender,
    // head image) for the account a first sign-in makes. `info` is the grant's user information
    // with its open id under `idField` ("openid" or "uid").
    Outcome socialGrant(const std::string& recordKey, const std::string& idField, const nlohmann::json& info,
                        const std::string& sessionToken, platform::WallTime now);
    // Finds or makes the account of the open id; `record` as for login().
    Outcome socialSignIn(const std::string& recordKey, const std::string& openid, platform::WallTime now,
                         nlohmann::json* record);

    // --- The profile (StandinProfile.cpp) ---
    // Stores the profile fields the editor sends ("nickname", "age", "horoscope", "gender",
    // "height", "vocation", "area", "introduction", "wechartAccount") into the session's
    // account; fields not sent keep their values. Ages, sexes, industry and city ids are kept
    // as integers (a text without a number as 0), the height as a number; the texts as sent.
    // BadToken when no session holds the token.
    Outcome updateProfile(const std::string& token, const std::multimap<std::string, std::string>& fields,
                          platform::WallTime now);

    // --- Feedback and reports (StandinForms.cpp) ---
    // Keeps what the session's account sends; BadToken when no session holds the token.
    Outcome saveFeedback(const std::string& token, const std::string& title, const std::string& detail,
                         platform::WallTime now);
    Outcome saveComplaint(const std::string& token, const std::string& beComplainUser, const std::string& reason,
                          const std::string& descript, platform::WallTime now);
    std::vector<ReceivedFeedback> feedbacks() const;
    std::vector<ReceivedComplaint> complaints() const;

    // --- Orders (StandinOrders.cpp) ---
    // A booking is made by the session's account for the booked user "jid" on that user's
    // current offer "lenId" (another id: UnknownOffer; no offer: OfferMissing), for tags the
    // offer holds ("skill", joined by ","; "可以租" or empty: none chosen; another tag:
    // TagNotOffered). The offer's tags are the standard tags its "rentalrange" lists by id,
    // named by `tagNames`, and its own tags ("skill"). A booking starts pending and standing.
    // Each side sees it until that side deletes it; an order is expired (its "endtime" 1) once
    // its date and time have passed at `now`. The fields are the request's, by their names.
    using OrderFields = std::multimap<std::string, std::string>;
    using TagNames = std::map<std::int64_t, std::string>;
    // A request for a meeting with the account "yid", kept for that account: BadOrder for nobody
    // or oneself, MissingField for an empty date, time, place, phone or requirement.
    Outcome requestMeeting(const std::string& token, const OrderFields& fields, platform::WallTime now);
    std::int64_t meetingRequestCount(std::int64_t invited) const;
    Outcome insertOrder(const std::string& token, const OrderFields& fields, const TagNames& tagNames,
                        platform::WallTime now);
    // The orders the session's account made (`booker`) or was booked for, newest first, each as
    // the list shows it; `from` and `pageSize` page the booker's list (none: all).
    Outcome ordersOf(const std::string& token, bool booker, std::int64_t from, std::optional<std::int64_t> pageSize,
                     platform::WallTime now, nlohmann::json* list);
    // One order as its side sees it, for the detail's "user".
    Outcome orderDetail(const std::string& token, bool booker, const std::string& orderid, platform::WallTime now,
                        nlohmann::json* user);
    // The booked user answers a pending order: "1" agrees, "2" refuses.
    Outcome answerOrder(const std::string& token, const std::string& status, const std::string& orderid,
                        const std::string& sendId, platform::WallTime now);
    // "type" "2": the booker cancels a pending or agreed order; "1": the booked user an agreed one.
    Outcome cancelOrder(const std::string& token, const std::string& orderid, const std::string& type,
                        platform::WallTime now);
    // Hides a finished order (cancelled, expired or refused) from the side of "type".
    Outcome deleteOrder(const std::string& token, const std::string& type, const std::string& orderid,
                        platform::WallTime now);
    // --- The wallet (StandinWallet.cpp): balances in fen, pay passwords kept hashed, trades ---
    // The session's balance, with the counts of its unpaid ("payCount") and paid
    // ("completCount") trades.
    Outcome walletOf(const std::string& token, platform::WallTime now, nlohmann::json* data);
    // Sets the first pay password (the record's "containspaypwd" becomes 1).
    Outcome setPayPassword(const std::string& token, const std::string& password, platform::WallTime now);
    // Changes it; the old one must match (an account without one takes any old text).
    Outcome changePayPassword(const std::string& token, const std::string& oldPassword,
                              const std::string& newPassword, platform::WallTime now);
    // A new trade number of 15 characters [0-9A-Z] for the session's account, unpaid.
    Outcome issueTradeNumber(const std::string& token, platform::WallTime now, std::string* number);
    // The WeChat Pay platform's own orders (its side, apart from the marketplace's trades): an
    // order for an issued, uncredited trade number at `fee` fen under the platform's id
    // `prepay`, replacing an unpaid order of that number; TradeUnknown for a number not issued,
    // credited or paid already.
    Outcome placeWeChatPayOrder(const std::string& number, std::int64_t fee, const std::string& prepay);
    // The payer confirmed the order of `prepay`: it is paid, once; its trade number.
    std::optional<std::string> confirmWeChatPayOrder(const std::string& prepay);
    // What the platform knows of the order of a trade number: its fee and whether it is paid.
    struct PaymentOrder {
        std::int64_t fee = 0;
        bool paid = false;
    };
    std::optional<PaymentOrder> weChatPayOrder(const std::string& number) const;
    // The marketplace credits an issued trade that a payment platform reports paid, at the fee it
    // charged, once: TradeUnknown for a number not issued or credited already, or a fee of 0 or
    // less; with `owner`, NotTradeOwner unless the trade was issued to that account.
    Outcome creditTrade(const std::string& number, std::int64_t fee, std::optional<std::int64_t> owner = std::nullopt);
    // Pays `amount` fen (decimal text) out of the session's balance to its bound WeChat, checked
    // against the pay password.
    Outcome withdrawToWeChat(const std::string& token, const std::string& amount, const std::string& payPassword,
                             platform::WallTime now);
    // --- People's pages: rent-out offers, photos, friendships (StandinOffers.cpp) ---
    // Keeps a new offer of the user: `fields` are the offer's client fields as sent ("price",
    // "starttime", "endtime", "rentalrange", "skill", "ask", "phone", "wechat", ...; an object).
    // Answers the new offer's id, or 0 when it could not be stored (nothing is kept then). An
    // offer with a picture for the home page ("personalimages") makes it the account's
    // "personalimages", the picture of its home card, as the profile's personal image does: the
    // one set last shows.
    std::int64_t saveOffer(std::int64_t userId, const nlohmann::json& fields, std::int64_t createTimeMs);
    // The user's offers, newest first (of one time, the later saved first): each the fields plus
    // "_id", "userId" and "createTime" (Unix milliseconds).
    std::vector<nlohmann::json> offersOf(std::int64_t userId) const;
    std::optional<nlohmann::json> latestOffer(std::int64_t userId) const;
    // Removes the offer; false when the user has no offer of that id.
    bool deleteOffer(std::int64_t userId, std::int64_t offerId);
    // The user's photos in their order (names relative to the photo folder, or URLs).
    std::vector<std::string> photosOf(std::int64_t userId) const;
    // The ids of the user's friends, ascending.
    std::vector<std::int64_t> friendsOf(std::int64_t userId) const;
    // The public record of an account (as a sign-in returns it, without "token"), or none.
    std::optional<nlohmann::json> recordOf(std::int64_t userId) const;
    // Ends the friendship of the two, both ways; false when they were not friends.
    bool removeFriendship(std::int64_t userId, std::int64_t friendId);
    // --- Follow relations (StandinFollows.cpp): one user follows another, one way ---
    // The ids the user follows, and the ids of the user's followers, in the order they began.
    std::vector<std::int64_t> followedBy(std::int64_t userId) const;
    std::vector<std::int64_t> followersOf(std::int64_t userId) const;

    // Sets fields of the public record of the session's account (StandinUserPictures.cpp).
    Outcome setRecordFields(const std::string& token, const nlohmann::json& fields, platform::WallTime now);
    // The account that holds an unexpired session of `token`, or none.
    std::optional<std::int64_t> sessionAccount(const std::string& token, platform::WallTime now) const;

    // --- Mood diaries (StandinDiary.cpp) ---
    // A post is a text ("dyname", kept as sent) and image URLs (joined by ",", kept as sent) of
    // its author, with its time; its likes are one per account. Each answers false, 0 or an
    // empty list when the change cannot be stored or the post is not there.
    // Keeps a new post; answers its id, or 0 when it could not be stored.
    std::int64_t savePost(std::int64_t author, const std::string& dyname, const std::string& images,
                          std::int64_t createTimeMs);
    // The posts of the authors, newest first (of one time, the later saved first), skipping
    // `from`, at most `pageSize`: each {"_id", "personalid" (the author), "dyname", "images",
    // "createTime", "updateTime" (Unix milliseconds), "type" 0, "praiseCount" (views),
    // "readCount" (likes), "isPraise" (1 when `viewer` likes it, else 0)}.
    std::vector<nlohmann::json> postsOf(const std::vector<std::int64_t>& authors, std::int64_t viewer, std::int64_t from,
                                        std::int64_t pageSize) const;
    // Adds (`liked`) or takes back the viewer's like; false when no post has the id. A second
    // like of one viewer, or an unlike of a post not liked, changes nothing.
    bool setPostLike(std::int64_t post, std::int64_t viewer, bool liked);
    // Removes a post of the author with its likes and views; false when the author has no post
    // of the id.
    bool deletePost(std::int64_t author, std::int64_t post);
    // Counts one more view of the post; false when no post has the id.
    bool addPostView(std::int64_t post);
    // --- Friend requests (StandinFriendRequests.cpp) ---
    // The session's account asks the account `friendid` to become friends, with a message (none:
    // the request has none). Refused for oneself and for an id of no account.
    Outcome saveFriendRequest(const std::string& token, const std::string& friendid,
                              const std::optional<std::string>& message, platform::WallTime now);
    // The requests the session's account received, newest first, `from` on, at most `pageSize`
    // (none: all): each {"_id", "friendId", "gender", "status", "userId", "createTime",
    // "friendname", "headPhotoUrl", "nickname", "personChatId"}, the applicant's values from
    // their record as it is now ("friendname" the message; absent without one).
    Outcome friendRequestsOf(const std::string& token, std::int64_t from, std::optional<std::int64_t> pageSize,
                             platform::WallTime now, nlohmann::json* list);
    // The session's account answers a pending request made to it: "1" agrees, and the two become
    // friends; "2" refuses. `personChatId` must be the session's own IM id and `friendid` the
    // applicant of the request `id`.
    Outcome answerFriendRequest(const std::string& token, const std::string& personChatId, const std::string& id,
                                const std::string& friendid, const std::string& status, platform::WallTime now);
    // --- Real-name accreditation (StandinRealname.cpp) ---
    // Keeps the session's application (replacing an earlier one) and sets its record's "type" to 1.
    Outcome applyForRealname(const std::string& token, const RealnameApplication& application, platform::WallTime now);
    // The account's latest application, or none.
    std::optional<RealnameApplication> realnameApplicationOf(std::int64_t account) const;

    // --- Skill and demand posts of the post form (StandinPosts.cpp): the table "posts" ---
    // Keeps the session's post as sent ("struts" "1" skill or "0" demand, else MissingField), open;
    // sets `id` to the new post's id.
    Outcome savePostOfForm(const std::string& token, const OrderFields& fields, platform::WallTime now,
                           std::int64_t* id);
    // The post of the id: {"_id", "userId" (the owner), "struts", "type" (1 open, 0 closed),
    // "createTime" (Unix milliseconds)} and each field the form sent, as its text; none when no
    // post has the id.
    std::optional<nlohmann::json> postOfForm(std::int64_t id) const;

    // --- Orders on skill and demand posts (StandinPostOrders.cpp) ---
    // The session's account answers the post "jlendId" with an order: kept with status 0 and
    // needAccept 0, with the order's fields as sent. Refused: no session, a post id of no post,
    // a closed post (its type 0).
    Outcome applyToPost(const std::string& token, const OrderFields& fields, platform::WallTime now);
    // The orders on a post, in the order placed: each as the post's detail lists it under
    // "users": the orderer's "_id", "nickname", "headPhotoUrl" (as the record holds it),
    // "gender", "age", "friendCount", "phone", "personChatId" and "type" from their record as it
    // is now, then the order's "orderId", "status" and "needAccept".
    std::vector<nlohmann::json> ordersOnPost(std::int64_t post) const;

    // --- The detail of a skill or demand post (StandinPostDetail.cpp) ---
    // The post "_id" (its decimal text) with its orders: `post` as postOfForm() gives it, none
    // when no post has the id; `users` the orders as ordersOnPost() lists them when the session's
    // account owns the post, an empty list for anyone else. Refused: no session.
    Outcome postWithOrders(const std::string& token, const std::string& postId, platform::WallTime now,
                           std::optional<nlohmann::json>* post, std::vector<nlohmann::json>* users) const;
    // The session's own post closes (its type 0; closing a closed post changes nothing). Refused:
    // no session, no post of the id, a post of another account.
    Outcome closePost(const std::string& token, const std::string& postId, platform::WallTime now);

    // --- The IM service (its own store: StandinIMStore::inFile over file()) ---
    // The IM password of the account with this IM id (an indexed look-up), none when none has it.
    std::optional<std::string> imPasswordOf(const std::string& imId) const;

private:
    StandinState() = default;
    void createOrderTable();
    void createImIndex();
    void createWalletTables();
    void createDiaryTables();
    void createFriendRequestTable();
    void createRealnameTables();
    // Creates the follow relations when the state has none, seeded from the pages' "follows".
    void createFollowTable(const nlohmann::json& seedPages);
    void createPostTables();
    void createPostOrderTable();
    void createCodeRequestTable();
    std::optional<PasswordHash> payPasswordOf(std::int64_t account) const;
    // A pay password checked against the account's, counted as the sign-in counts passwords.
    Outcome checkPayPassword(std::int64_t account, const std::string& password, platform::WallTime now);
    // Wrong guesses of a password, per key (a phone for sign-ins, "pay:" and the account id for
    // pay passwords): whether the key's tries are refused now; a wrong one counted (true when it
    // is the last allowed, which refuses the key's tries for `lockout`); a right one forgets them.
    bool guessesLocked(const std::string& key, platform::WallTime now);
    bool countWrongGuess(const std::string& key, int tries, platform::Duration lockout, platform::WallTime now);
    void forgetWrongGuesses(const std::string& key);
    std::optional<Account> findById(std::int64_t id) const;
    std::optional<platform::DatabaseRow> findOrder(const std::string& orderid) const;
    nlohmann::json orderAsSeen(const platform::DatabaseRow& order, bool booker, platform::WallTime now) const;
    // The order a cancel or delete of the session's account names, on the side of "type" ("2"
    // the booker, "1" the booked user): the order when the outcome is Ok, else the refusal.
    struct SideOrder {
        Outcome outcome = Outcome::Ok;
        std::optional<platform::DatabaseRow> order;
        bool byBooker = false;
    };
    SideOrder orderOfSide(const std::string& token, const std::string& type, const std::string& orderid,
                          platform::WallTime now) const;

    // Runs `change` as one transaction: committed when it returns (whatever its outcome), rolled
    // back when it or the commit throws, which answers StoreFailed. The records it changed
    // reach the snapshot of people only after the commit.
    Outcome transaction(const std::function<Outcome()>& change);

    // The statements, throwing std::runtime_error on a failure.
    void execute(const char* sql, const std::vector<platform::DatabaseValue>& values = {});
    std::vector<platform::DatabaseRow> rows(const char* sql, const std::vector<platform::DatabaseValue>& values = {}) const;

    void createAndSeed(const std::vector<Account>& seed, const nlohmann::json& seedPages);
    void upgrade(std::int64_t version, const nlohmann::json& seedPages);
    // Stores the seeded pages of the accounts the state holds; throws when the seed is malformed.
    void insertPages(const nlohmann::json& seedPages);
    // The account a seeded page belongs to, or none when the state holds no such account (a state
    // made with other users); throws when the page names none.
    std::optional<std::int64_t> seededAccountOf(const nlohmann::json& page) const;
    // The offers of the seeded page of account `id`.
    void insertSeedOffers(std::int64_t id, const nlohmann::json& page);
    // The seeded offers of each seeded account that has no offer at all.
    void insertSeedOffersOfPeopleWithout(const nlohmann::json& seedPages);
    // The one account the query's rows give (columns record, salt, hash, iterations), or none.
    std::optional<Account> oneAccount(const char* sql, const std::vector<platform::DatabaseValue>& values) const;
    std::optional<Account> findByPhone(const std::string& phone) const;
    std::optional<Account> findBySession(const std::string& token, platform::WallTime now) const;
    std::optional<std::int64_t> socialHolder(const std::string& recordKey, const std::string& openid) const;
    // A new account gets the next id, an IM identity and its row.
    void insertAccount(Account& account);
    void insertRow(const Account& account);
    void storeRecord(const Account& account);
    void storePassword(const Account& account);
    // A new session for the account: its token, after "lastLogin" is set and stored.
    std::string startSession(Account& account, platform::WallTime now);
    void endSessions(const Account& account);
    // NoCode, CodeExpired, WrongCode or Ok.
    // A wrong code counts against the code; the kCodeTries-th spends it.
    Outcome checkCode(const std::string& phone, const std::string& code, platform::WallTime now);
    // Reads the code key from `file`, or makes and keeps a new one (dropping the codes held).
    void openCodeKey(const std::filesystem::path& file);
    // What is stored of a code sent to a phone.
    std::string codeDigest(const std::string& phone, const std::string& code) const;
    bool signedIn(std::int64_t id, platform::WallTime now) const;
    static AccountView view(const Account& account, bool signedIn);
    static void giveImIdentity(Account& account);

    std::filesystem::path temporaryFolder_;  // removed with the state; empty for a data folder
    std::filesystem::path file_;
    std::unique_ptr<platform::Database> db_;
    platform::Duration sessionLifetime_{};
    CodeLimits codeLimits_;
    std::string codeKey_;
    std::map<std::string, IssuedCode> codesSent_;  // the clear codes issued in this run, by phone
    std::size_t pruneCodesSentAt_ = 1024;
    std::vector<nlohmann::json> changedRecords_;  // by the transaction under way
    mutable std::mutex peopleMutex_;
    std::shared_ptr<const People> people_;
};

}  // namespace muyou::standin
