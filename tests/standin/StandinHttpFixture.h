#pragma once
// The stand-in over HTTP against the project's seed, its clock standing still at `now` and every
// SMS code "246810": post() sends a form to one of its paths and answers the decoded envelope;
// signIn() gives a seeded phone the password "secret1" through the reset and answers the token
// of a sign-in.

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {

class StandinHttpFixture : public platform::test::Fixture {
protected:
    static constexpr platform::WallTime now{std::chrono::seconds(1'800'000'000)};

    void SetUp() override {
        Fixture::SetUp();
        StandinOptions options;
        options.clock = [] { return now; };
        options.smsCode = "246810";
        service = std::make_unique<StandinService>(options);
        service->start();
    }
    void TearDown() override {
        service.reset();
        Fixture::TearDown();
    }

    nlohmann::json post(const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", service->port());
        const auto result = client.Post(("/muyou/" + path).c_str(), fields);
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        return nlohmann::json::parse(result->body);
    }
    std::string signIn(const std::string& phone) {
        EXPECT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", phone}, {"isSingn", "0"}})["errorCode"], 0);
        EXPECT_EQ(post("user/findPwd", {{"token", ""}, {"phone", phone}, {"phoneCode", "246810"}, {"pwd", "secret1"}})["errorCode"], 0);
        return post("user/login", {{"token", ""}, {"phone", phone}, {"pwd", "secret1"}})["data"].value("token", std::string());
    }

    std::unique_ptr<StandinService> service;
};

}  // namespace muyou::standin
