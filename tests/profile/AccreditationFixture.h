#pragma once
// The accreditation form opened from "我的" by a user who has not applied (type 0), against the
// loopback server `api`. Photos are taken with the scripted camera, one colour a pick.

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "PersonalCenterFixture.h"
#include "platform/views/controls/TextField.h"
#include "profile/AccreditationViewController.h"

namespace muyou::test {

class AccreditationFixture : public PersonalCenterFixture {
protected:
    static constexpr const char* kUpload = "realname/uploadRealname";
    static constexpr const char* kApply = "realname/realnameInsert";

    AccreditationViewController& openForm() {
        auto session = defaultSession();
        session["type"] = 0;
        openCentre(session);
        EXPECT_TRUE(ui.tapRow(table(), {0, 3}));
        EXPECT_TRUE(ui.settle());
        auto* form = ui.top<AccreditationViewController>();
        if (!form) throw platform::test::DriverFailure("the form did not open");
        return *form;
    }
    AccreditationViewController& form() const {
        auto* shown = ui.top<AccreditationViewController>();
        if (!shown) throw platform::test::DriverFailure("the form is not on top");
        return *shown;
    }
    PresonAccreditationHeadView& slots() const { return *form().headView; }

    // Picks a photo of `color` from the camera for slot 0, 1 or 2 and lets the upload answer.
    void fillSlot(std::size_t slot, platform::Color color = platform::Color::rgb(240, 160, 60)) {
        platform::mediaScript().cameraPhoto = platform::Image::solid(color, {900, 900});
        ASSERT_TRUE(ui.tap(*slots().buttons.at(slot)));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton("拍照"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.takePhoto());
        finishRequests(0);
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.top<AccreditationViewController>());
    }
    // Each upload answers with the next of `urls`.
    void answerUploadsWith(const std::vector<std::string>& urls) {
        std::vector<platform::test::Reply> replies;
        for (const auto& url : urls) {
            replies.push_back(platform::test::Reply::json(
                platform::Json{{"errorCode", 0}, {"errormsg", "上传成功"}, {"data", url}}.dump()));
        }
        api.routeSequence(kUpload, std::move(replies));
    }
    // The fields of the two rows (found by row: a typed text hides the placeholder).
    platform::TextField& field(int row) const {
        auto* cell = dynamic_cast<PersonalAccreditationCell*>(form().mainTableView->cellForRow({0, row}));
        if (!cell) throw platform::test::DriverFailure("no row");
        return *cell->textField;
    }
    platform::TextField& nameField() const { return field(0); }
    platform::TextField& numberField() const { return field(1); }
};

}  // namespace muyou::test
