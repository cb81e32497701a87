#pragma once
// A raw loopback server for timing tests of the HTTP client: one thread serves any number of
// connections at once, each following the script of its path step by step (send bytes, pause,
// wait for the test's cue, stop reading, reset, close), and notes when it did each step on the steady clock, so a test
// judges the client against what the peer really did rather than what was planned.
//
// A connection reads the request head, then plays its script; everything the client sends
// after the head is read and dropped unless the script stops reading. A script that ends without
// a reset or close holds the connection open, silent, until the client closes it or the server
// stops.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

class ScriptedServer {
public:
    using Steady = std::chrono::steady_clock;

    struct Step {
        enum class Kind { Send, Pause, AwaitCue, StopReading, Reset, Close };
        Kind kind = Kind::Send;
        std::string bytes;       // Send
        double seconds = 0;      // Pause
    };
    using Script = std::vector<Step>;
    static Step send(std::string bytes) { return {Step::Kind::Send, std::move(bytes), 0}; }
    static Step pause(double seconds) { return {Step::Kind::Pause, {}, seconds}; }
    static Step awaitCue() { return {Step::Kind::AwaitCue, {}, 0}; }  // until the test calls cue()
    static Step stopReading() { return {Step::Kind::StopReading, {}, 0}; }
    static Step reset() { return {Step::Kind::Reset, {}, 0}; }      // an RST: close with no lingering
    static Step close() { return {Step::Kind::Close, {}, 0}; }      // an orderly close (FIN)

    // What happened on the connection of one path, on the server's steady clock.
    struct Record {
        int clientPort = 0;                       // the client's end of the connection
        std::string head;                         // the request line and headers
        Steady::time_point headAt{};              // had the whole request head
        // When each step was taken: a send, reset or close when it began (the client can see
        // none of it before), a pause when it ended.
        std::vector<Steady::time_point> stepAt;
        std::vector<Steady::time_point> stepDoneAt;  // a send: when the socket had all of it
        std::optional<Steady::time_point> lastSendAt;
        std::optional<Steady::time_point> endedAt;  // reset or closed by the script
        std::size_t bodyBytesRead = 0;            // of what followed the head
    };

    ScriptedServer();
    ~ScriptedServer();  // stops and joins; connections still open are closed
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;

    // The script of a path ("/case/7"); set before the request is made. An unscripted path gets
    // its connection closed at once.
    void script(const std::string& path, Script script);
    // Lets every connection waiting for the cue go on, now and from now on.
    void cue();
    // The record of a path's connection, once the head has arrived.
    std::optional<Record> record(const std::string& path) const;
    std::size_t connectionCount() const;

private:
    struct Connection;
    void serve();
    // Runs the steps of a connection that are due; returns false once it is over.
    bool play(Connection& connection);
    bool readFrom(Connection& connection);
    bool flush(Connection& connection);

    int listenFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Script> scripts_;
    std::map<std::string, Record> records_;
    std::size_t connections_ = 0;
    bool stopping_ = false;
    bool cued_ = false;
    std::thread thread_;
};

}  // namespace httptest
