// The real-name accreditation form as a person uses it: the slots' layout and source alert, the
// uploads and what each answer leaves in the slots, the checks on "认证" in their order, the
// application with what acceptance and refusal leave, and the list's scrolling while typing.

#include <filesystem>

#include <gtest/gtest.h>

#include "AccreditationFixture.h"
#include "net/ImageCache.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/NavigationController.h"

namespace muyou::test {
namespace {

using platform::Rect;
using platform::test::Reply;

constexpr const char* kFullNumber = "11010519491231002X";

// The helpers expect the form to be open already. Their ASSERT macros leave just the helper when
// they fail, so the calling test runs on and may report further failures; the first one is the one
// to read.
class Accreditation : public AccreditationFixture {
protected:
    // The three slots filled, in slot order, with these addresses.
    void fillAllSlots() {
        // Must come before the picks, since the uploads take these answers in order of arrival.
        answerUploadsWith({"u-front", "u-back", "u-head"});
        for (std::size_t slot = 0; slot < 3; ++slot) fillSlot(slot);
        // Confirms the starting point here, so that a later failure in a test is about the
        // application and not about its photos.
        ASSERT_EQ(slots().btnList, (std::array<std::string, 3>{"u-front", "u-back", "u-head"}));
    }
    void typeEntries(const std::string& name, const std::string& number) {
        ASSERT_TRUE(ui.typeInto(nameField(), name));
        ASSERT_TRUE(ui.typeInto(numberField(), number));
        // Return closes the editing begun by typing, so the list is back in place before "认证" is
        // tapped.
        ASSERT_TRUE(ui.pressReturn());
        ASSERT_TRUE(ui.settle());
    }
    // Taps "认证" and expects `text` as the only toast, gone after half a second.
    void expectRefusalOnApply(const std::string& text) {
        ASSERT_TRUE(ui.tap("认证"));
        // Serves both kinds of refusal: one by the server needs its answer first, while one by the
        // form's own checks has no request to finish.
        finishRequests(0);
        // Comparing the whole list also fails when a second toast is up beside the expected one.
        EXPECT_EQ(ui.toasts(), std::vector<std::string>{text});
        advance(0.5);
        ASSERT_TRUE(ui.settle());
        EXPECT_TRUE(ui.toasts().empty());
    }
};

TEST_F(Accreditation, theFormIsLaidOutForA375PointScreen) {
    auto& shown = openForm();
    EXPECT_EQ(shown.titleLabelString(), "实名认证");
    EXPECT_DOUBLE_EQ(slots().frame().height(), 185);
    // The slots fill the width evenly: 15 + 95 + 30 = 140, 140 + 95 + 30 = 265, and 265 + 95 = 360
    // leaves 15 of the 375 points on the right.
    const std::array<Rect, 3> frames{Rect(15, 30, 95, 95), Rect(140, 30, 95, 95), Rect(265, 30, 95, 95)};
    const std::array<const char*, 3> captions{"身份证正面", "身份证反面", "清晰头像"};
    const std::array<int, 3> tags{100, 200, 300};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_EQ(slots().buttons[i]->frame(), frames[i]);
        EXPECT_EQ(slots().buttons[i]->tag(), tags[i]);
        EXPECT_EQ(slots().captions[i]->text(), captions[i]);
        // A caption starts where its button ends, 30 + 95 = 125, and its 60 points reach the
        // view's full height of 185.
        EXPECT_EQ(slots().captions[i]->frame(), Rect(frames[i].x(), 125, 95, 60));
    }
    const auto* footer = shown.mainTableView->tableFooterView().get();
    ASSERT_TRUE(footer);
    EXPECT_DOUBLE_EQ(footer->frame().height(), 162);
    // The button keeps 30 points on both sides: 375 - 2 * 30 = 315.
    EXPECT_EQ(shown.accreditationButton->frame(), Rect(30, 60, 315, 40));
    EXPECT_EQ(shown.accreditationButton->superview(), footer);

    EXPECT_EQ(nameField().placeholder(), "请正确填写姓名");
    EXPECT_EQ(numberField().placeholder(), "请正确填写身份证号");
    EXPECT_EQ(ui.find("真实姓名").frame(), Rect(10, 0, 60, 67));
    // The label ends at 70, the field starts 10 points later and ends at 365, 10 short of the
    // screen's edge.
    EXPECT_EQ(nameField().frame(), Rect(80, 0, 285, 67));

    ASSERT_TRUE(ui.tap(*slots().buttons[1]));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "请选择图片来源");
    EXPECT_EQ(alerts[0].message, "");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"取消", "拍照", "从手机相册选择"}));
    ASSERT_TRUE(ui.tapAlertButton("取消"));
    ASSERT_TRUE(ui.settle());
    // Cancelling has to end the matter: no picker opens and no upload goes out.
    EXPECT_EQ(ui.imagePicker(), nullptr);
    EXPECT_TRUE(api.requestsTo(kUpload).empty());
}

TEST_F(Accreditation, withoutACameraTheDeviceSaysSoAndNothingIsSent) {
    platform::mediaScript().cameraAvailable = false;
    openForm();
    ASSERT_TRUE(ui.tap(*slots().buttons[0]));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    const auto alerts = ui.alerts();
    // A single alert means the source alert has made way for the error and does not lie under it.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "错误信息!");
    EXPECT_EQ(alerts[0].message, "当前设备不支持拍摄功能");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"确认"});
    EXPECT_TRUE(api.requestsTo(kUpload).empty());
}

TEST_F(Accreditation, eachUploadFillsTheSlotTappedAndLeavesNoCopyOnDisk) {
    // The answers follow the order of the picks, not of the slots: the first pick is for slot 2
    // and so takes "u-head". A form that filled its slots in order of arrival would fail here.
    answerUploadsWith({"u-head", "u-front", "u-back", "u-back-2"});
    openForm();
    fillSlot(2, platform::Color::rgb(200, 40, 90));
    fillSlot(0);
    // A slot without an upload holds an empty string, which the check on "认证" reads as a missing
    // photo.
    EXPECT_EQ(slots().btnList, (std::array<std::string, 3>{"u-front", "", "u-head"}));
    fillSlot(1);
    fillSlot(1, platform::Color::rgb(30, 90, 200));
    EXPECT_EQ(slots().btnList, (std::array<std::string, 3>{"u-front", "u-back-2", "u-head"}))
        << "a second pick for slot 2 replaces only slot 2";

    const auto uploads = api.requestsTo(kUpload);
    ASSERT_EQ(uploads.size(), 4u);
    for (const auto& upload : uploads) {
        EXPECT_EQ(upload.field("token"), "tok-9");
        ASSERT_EQ(upload.files.size(), 1u);
        EXPECT_EQ(upload.files[0].name, "photos");
        // The file name is the same whichever slot was tapped, so it cannot tell the uploads
        // apart.
        EXPECT_EQ(upload.files[0].fileName, "0.png");
    }
    for (const auto& button : slots().buttons) {
        ASSERT_TRUE(button->currentImage());
        // The camera photo is 900 points wide, so a width of 95 shows that the slot holds a
        // version scaled to its own size.
        EXPECT_DOUBLE_EQ(button->currentImage()->size().width, 95) << "the photo shows on its slot";
    }
    EXPECT_FALSE(std::filesystem::exists(ImageCache::cacheFolderPath() + "/headimage.png"));
}

TEST_F(Accreditation, aRefusedUploadShowsItsWordsForASecondAndStillCountsAsMissing) {
    // The answers are used in order, so the third pick meets the refusal, which has a non-zero
    // errorCode and no address.
    api.routeSequence(kUpload, {Reply::json(R"({"errorCode":0,"errormsg":"上传成功","data":"u-front"})"),
                                Reply::json(R"({"errorCode":0,"errormsg":"上传成功","data":"u-back"})"),
                                Reply::json(R"({"errorCode":3,"errormsg":"图片太模糊"})")});
    openForm();
    fillSlot(0);
    fillSlot(1);
    // The steps of fillSlot written out, without its closing settle, so that the message can be
    // looked at right after the answer.
    ASSERT_TRUE(ui.tap(*slots().buttons[2]));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("拍照"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.takePhoto());
    finishRequests(0);
    EXPECT_EQ(ui.findByText("图片太模糊").size(), 1u);
    advance(0.9);
    EXPECT_EQ(ui.findByText("图片太模糊").size(), 1u) << "shown for a whole second";
    // 0.9 + 0.5 makes 1.4 seconds since the answer, past the one second the message stays.
    advance(0.5);
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(ui.findByText("图片太模糊").empty());
    EXPECT_EQ(slots().btnList, (std::array<std::string, 3>{"u-front", "u-back", ""}));
    // The refused photo must not stay on the button, or the slot would look filled while its
    // address is empty.
    EXPECT_FALSE(slots().buttons[2]->currentImage());

    // Name and number are valid here, so the refusal that follows can come from nothing but the
    // empty third slot.
    typeEntries("张三", kFullNumber);
    expectRefusalOnApply("请上传验证图片");
    EXPECT_TRUE(api.requestsTo(kApply).empty());
}

TEST_F(Accreditation, theChecksRunInOrderHalfASecondEach) {
    // Two addresses for two picks; the third slot stays empty for the first check.
    answerUploadsWith({"u-front", "u-back"});
    openForm();
    fillSlot(0);
    fillSlot(1);
    expectRefusalOnApply("请上传验证图片");  // name and number missing too
    // A new sequence for the one upload still to come. With it the photos are complete and the
    // check moves on to the name.
    answerUploadsWith({"u-head"});
    fillSlot(2);
    expectRefusalOnApply("请填写姓名");
    // Three blanks are no name, and since the name is checked before the number, the message stays
    // the same although the number is empty too.
    typeEntries("   ", "");
    expectRefusalOnApply("请填写姓名");
    ASSERT_TRUE(ui.typeInto(nameField(), "张三"));
    ASSERT_TRUE(ui.pressReturn());
    expectRefusalOnApply("请填写身份证号");
    // 16 digits are neither 15 nor 18, so the number is present but its form is wrong.
    ASSERT_TRUE(ui.typeInto(numberField(), "1101051949123100"));
    ASSERT_TRUE(ui.pressReturn());
    expectRefusalOnApply("身份证号填写不正确");
    // All the refusals above came from the form itself; none may have sent an application.
    EXPECT_TRUE(api.requestsTo(kApply).empty());
}

TEST_F(Accreditation, anAcceptedApplicationIsSentOnceAndPutsTheCentreUnderReview) {
    // The handler waits on this future, which keeps the first application unanswered until
    // release() and leaves time for a second tap.
    HeldReply answer;
    auto released = answer.future();
    api.routeHandler(kApply, [released](const platform::test::RecordedRequest&) {
        released.wait();
        return Reply::json(R"({"errorCode":0,"errormsg":"提交成功,请等待审核"})");
    });
    openForm();
    fillAllSlots();
    // The blanks and the small x are deliberate: the fields sent are compared with exactly this
    // text further down.
    typeEntries(" 张三 ", "11010519491231002x");
    // Acceptance takes the form off the stack. This shared pointer keeps it alive, so that its
    // state and its toast can still be read afterwards.
    auto held = std::static_pointer_cast<AccreditationViewController>(form().shared_from_this());

    ASSERT_TRUE(ui.tap("认证"));
    // The first application must have reached the server before the second tap, or the tap would
    // not test a form that is already applying.
    ASSERT_TRUE(waitFor([&] { return api.requestsTo(kApply).size() == 1; }));
    ASSERT_TRUE(ui.tap("认证")) << "the second tap lands while the first application runs";
    EXPECT_TRUE(held->isApplying());
    answer.release();
    finishRequests(0);
    const auto sent = api.requestsTo(kApply);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].field("token"), "tok-9");
    EXPECT_EQ(sent[0].field("realname"), " 张三 ");
    EXPECT_EQ(sent[0].field("idnumber"), "11010519491231002x");
    EXPECT_EQ(sent[0].field("identitycard"), "u-front");
    EXPECT_EQ(sent[0].field("identitycardnegative"), "u-back");
    EXPECT_EQ(sent[0].field("personalphoto"), "u-head");

    // The type moves from 0, not applied, to 1. The centre's row shows "审核中" for it and stops
    // opening the form.
    EXPECT_EQ(UserPersonalInfo::instance()->type, 1.0);
    // The toast is looked up in the form's own view, through the pointer held above.
    const auto toasts = ui.within(*held->view()).findAll<platform::Toast>(true);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->text(), "提交成功,请等待审核");
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.topController(), &centre());
    // One controller left on the stack: the form has been removed, not covered by another centre.
    EXPECT_EQ(stack().viewControllers().size(), 1u);
    EXPECT_EQ(row({0, 3}).detailLabel->text(), "审核中");
    ASSERT_TRUE(ui.tapRow(table(), {0, 3}));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.topController(), &centre()) << "the row no longer opens the form";
}

TEST_F(Accreditation, anApplicationAcceptedAfterTheFormWasLeftStillPutsTheCentreUnderReview) {
    openForm();
    fillAllSlots();
    typeEntries("张三", kFullNumber);
    auto answer = holdNext(kApply, Reply::json(R"({"errorCode":0,"errormsg":"提交成功,请等待审核"})"),
                           Reply::json(R"({"errorCode":0,"errormsg":"提交成功,请等待审核"})"));
    // A weak pointer, since a shared one would keep the form alive and defeat the check that it is
    // gone.
    const std::weak_ptr<platform::Responder> left = form().shared_from_this();
    ASSERT_TRUE(ui.tap("认证"));
    // Going back before the request is out would test something else: here the application has to
    // be under way when the form closes.
    ASSERT_TRUE(waitFor([&] { return api.requestsTo(kApply).size() == 1; }));
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    ASSERT_EQ(ui.topController(), &centre());
    ASSERT_TRUE(left.expired()) << "the form is gone before the answer comes";

    answer->release();
    finishRequests();
    // With the form destroyed, the new type cannot depend on it: the answer must update the shared
    // user info and the centre's row without it.
    EXPECT_EQ(UserPersonalInfo::instance()->type, 1.0);
    EXPECT_EQ(row({0, 3}).detailLabel->text(), "审核中");
    ASSERT_TRUE(ui.tapRow(table(), {0, 3}));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(ui.topController(), &centre()) << "the form is not offered again";
    EXPECT_EQ(api.requestsTo(kApply).size(), 1u);
}

TEST_F(Accreditation, aRefusedApplicationShowsItsWordsAndKeepsTheEntries) {
    // A plain route gives the same refusal to both applications sent below.
    api.route(kApply, Reply::json(R"({"errorCode":5,"errormsg":"身份证号已被使用"})"));
    openForm();
    fillAllSlots();
    typeEntries("张三", kFullNumber);
    expectRefusalOnApply("身份证号已被使用");
    EXPECT_EQ(ui.topController(), &form());
    EXPECT_EQ(nameField().text(), "张三");
    EXPECT_EQ(numberField().text(), kFullNumber);
    EXPECT_EQ(slots().btnList, (std::array<std::string, 3>{"u-front", "u-back", "u-head"}));
    // A refusal leaves the type at 0, so the user still counts as not having applied.
    EXPECT_EQ(UserPersonalInfo::instance()->type, 0.0);
    ASSERT_TRUE(ui.tap(numberField()));  // "认证" straight from the keyboard
    ASSERT_TRUE(ui.settle());
    expectRefusalOnApply("身份证号已被使用");
    // Two in total: the refusal ended the first application, so the guard against double taps no
    // longer holds the button back.
    EXPECT_EQ(api.requestsTo(kApply).size(), 2u) << "a new tap after the answer sends again";
}

TEST_F(Accreditation, editingScrollsTheListUpAndATapElsewhereBringsItBack) {
    openForm();
    auto& list = *form().mainTableView;
    ASSERT_TRUE(ui.tap(numberField()));
    ASSERT_TRUE(ui.settle());
    // The list moves up by 40 points while a field is being edited.
    EXPECT_EQ(list.contentOffset(), platform::Point(0, 40));
    EXPECT_EQ(numberField().keyboardType(), platform::KeyboardType::NumbersAndPunctuation);
    EXPECT_EQ(nameField().keyboardType(), platform::KeyboardType::Default);
    // A caption is neither a field nor a button, so this tap can do nothing but end the editing.
    ASSERT_TRUE(ui.tap(*slots().captions[0]));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(list.contentOffset(), platform::Point(0, 0));
    EXPECT_FALSE(numberField().isFirstResponder());
    // No gesture recognizer may remain on the view once editing is over, so any used to catch the
    // outside tap has to be removed again.
    EXPECT_TRUE(form().view()->gestureRecognizers().empty());

    // The name field moves the list by the same 40 points, and Return undoes it just as the
    // outside tap did.
    ASSERT_TRUE(ui.tap(nameField()));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(list.contentOffset(), platform::Point(0, 40));
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(list.contentOffset(), platform::Point(0, 0));
}

}  // namespace
}  // namespace muyou::test
