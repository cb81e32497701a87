// Where a request ends among the bytes a client sent: whole requests of every body kind, each
// fed at once and byte by byte; heads and bodies past their limits; hostile framing.

#include "standin/RequestFramer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace muyou::standin {
namespace {

using State = RequestFramer::State;

// Both limits are small so that short strings can reach them. The head limit counts the request
// line, the headers and the closing empty line: a row with 19 bytes, 256 - 23 = 233 letters and 4
// closing bytes is exactly 256 and still Whole.
constexpr std::size_t kMaxHead = 256;
// Several rows below spell this limit out as 64, 65 or hexadecimal 40, so a new value means
// changing them too. For chunked bodies it counts the raw bytes, size lines included: a chunk of
// 64 bytes behind its 4-byte line "40\r\n" makes 68 and is BodyTooLong.
constexpr std::size_t kMaxBody = 64;

// One row of the table: what the client sent, and where the framer must say the request stops.
// `end` is an offset from the first byte of the request, so it includes the head.
struct FramerCase {
    const char* name;
    std::string bytes;
    State state;
    std::size_t end;  // for Whole, HeadOnly, BodyTooLong
    // Passed to feed() as its second argument: true says that nothing follows `bytes`. It decides
    // the case of a PUT without a length, which is Whole with it and stays in Body without it.
    bool ended = false;
};

// Feeds `bytes` at once, and one byte more at a time; both must agree.
State framed(const FramerCase& c, std::size_t& end, bool& continues) {
    RequestFramer framer(kMaxHead, kMaxBody);
    const State atOnce = framer.feed(c.bytes, c.ended);
    end = framer.end();
    continues = framer.expectsContinue();
    RequestFramer byByte(kMaxHead, kMaxBody);
    State state = State::Head;
    // Each feed gets the whole prefix so far, not just the new byte, because the framer expects
    // the buffer from the request's start. The loop stops at the first final state, so the bytes
    // of a following request are never fed here. With empty input it does not run and the state
    // stays Head.
    for (std::size_t n = 1; n <= c.bytes.size(); ++n) {
        state = byByte.feed(std::string_view(c.bytes).substr(0, n), c.ended && n == c.bytes.size());
        if (state != State::Head && state != State::Body) break;
    }
    EXPECT_EQ(state, atOnce) << "byte by byte";
    // While the request is still in Head or Body there is no end to compare.
    if (state != State::Head && state != State::Body) {
        EXPECT_EQ(byByte.end(), end) << "byte by byte";
    }
    return atOnce;
}

TEST(RequestFramerTest, findsTheEndOfEachKindOfRequest) {
    const std::string get = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string post = "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
    // The capital in "Chunked" is deliberate input: the coding has to be recognised in any case.
    const std::string chunked = "POST /a HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n";
    // Ends given as plain numbers are counted by hand. The GET with a Content-Length has 16 bytes
    // of request line, 19 of header and 2 of empty line, so it ends at 37 and "hello" is left
    // over. With two lengths of 2 and 4, the head takes 57 bytes and the first length gives 59.
    const std::vector<FramerCase> cases = {
        {"a GET, with the next request behind it", get + "GET /b", State::Whole, get.size()},
        {"a GET's Content-Length is not read", "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", State::Whole, 37},
        {"a head without headers", "GET / HTTP/1.1\r\n\r\n", State::Whole, 18},
        {"a head not whole", "GET / HTTP/1.1\r\nHost: x\r\n", State::Head, 0},
        {"a request line not whole", "GET / HT", State::Head, 0},
        {"a body of its length", post + "hello" + "GET", State::Whole, post.size() + 5},
        {"a body not whole", post + "hel", State::Body, 0},
        {"the header's name in any case, its value among spaces",
         "POST / HTTP/1.1\r\ncontent-length: \t 3 \t\r\n\r\nabcdef", State::Whole, 45},
        {"the first Content-Length counts", "POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 4\r\n\r\nabcd",
         State::Whole, 59},
        {"a zero length", "DELETE / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", State::Whole, 40},
        {"a header line without its \\r is not read",
         "POST / HTTP/1.1\r\nContent-Length: 9\nX: y\r\nContent-Length: 1\r\n\r\nxy", State::Whole, 63},
        {"... nor does it end the head, which the empty line after it does",
         "POST / HTTP/1.1\r\nContent-Length: 9\n\r\nContent-Length: 1\r\n\r\nx", State::Body, 0},
        {"chunks", chunked + "3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\nGET", State::Whole, chunked.size() + 24},
        {"chunks not whole", chunked + "3\r\nabc\r\n2\r\nd", State::Body, 0},
        {"the last chunk's line not whole", chunked + "0\r\n", State::Body, 0},
        {"a chunk followed by more than its size ends the body",
         chunked + "2\r\nabc\r\n", State::Whole, chunked.size() + 8},
        {"a chunk size that cannot be read ends the request", chunked + "zz\r\nabc", State::Whole, chunked.size() + 4},
        {"a negative chunk size ends the request", chunked + "-1\r\n", State::Whole, chunked.size() + 4},
        {"a body without a length runs to the end", "PUT / HTTP/1.1\r\n\r\nabc", State::Whole, 21, true},
        {"... and waits for it", "PUT / HTTP/1.1\r\n\r\nabc", State::Body, 0},
        {"a declared body over the limit: the head alone", "POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\nabc",
         State::HeadOnly, 39},
        {"a length past 64 bits", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         State::HeadOnly, 60},
        {"a body at the limit", "POST / HTTP/1.1\r\nContent-Length: 64\r\n\r\n" + std::string(64, 'b'), State::Whole,
         39 + 64},
        {"a body without a length past the limit", "POST / HTTP/1.1\r\n\r\n" + std::string(65, 'b'),
         State::BodyTooLong, 19 + 64},
        {"chunks past the limit", chunked + "40\r\n" + std::string(64, 'c') + "\r\n0\r\n\r\n", State::BodyTooLong,
         chunked.size() + 64},
        {"a chunk too long for the limit", chunked + "ffffffff\r\n" + std::string(60, 'c'), State::BodyTooLong,
         chunked.size() + 64},
        {"a head at its limit", "GET / HTTP/1.1\r\nX: " + std::string(kMaxHead - 23, 'h') + "\r\n\r\n", State::Whole,
         kMaxHead},
        {"a head one byte past it", "GET / HTTP/1.1\r\nX: " + std::string(kMaxHead - 22, 'h') + "\r\n\r\n",
         State::HeadTooLong, kMaxHead},
        {"a request line past it", std::string(kMaxHead, 'G'), State::HeadTooLong, kMaxHead},
        {"bare line feeds never end a head", "GET / HTTP/1.1\n\n\n\n" + std::string(kMaxHead, '\n'), State::HeadTooLong,
         kMaxHead},
        {"nothing at all", "", State::Head, 0},
        {"an empty first line", "\r\n\r\n", State::Whole, 4},
        {"binary bytes", std::string("\0\xff\r\n\r\n", 6), State::Whole, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t end = 0;
        bool continues = false;
        const auto state = framed(c, end, continues);
        EXPECT_EQ(state, c.state);
        // A HeadTooLong row is judged by its state here; its end is only compared between the two
        // ways of feeding.
        if (state == State::Whole || state == State::HeadOnly || state == State::BodyTooLong) {
            EXPECT_EQ(end, c.end);
        }
        EXPECT_FALSE(continues);
    }
}

// The value is trimmed of spaces but compared with its case, so "100-Continue" does not count. The
// question is asked after the head has been fed and before the body, which is when a client would
// be waiting.
TEST(RequestFramerTest, tellsAClientThatWaitsToContinue) {
    const struct {
        const char* value;
        bool continues;
    } cases[] = {{"100-continue", true}, {"  100-continue  ", true}, {"100-Continue", false}, {"200-continue", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        RequestFramer framer(kMaxHead, kMaxBody);
        const auto head = std::string("POST / HTTP/1.1\r\nExpect: ") + c.value + "\r\nContent-Length: 4\r\n\r\n";
        EXPECT_EQ(framer.feed(head, false), State::Body);
        EXPECT_EQ(framer.expectsContinue(), c.continues);
        EXPECT_EQ(framer.headEnd(), head.size());
        // The head is passed again in front of the body, since each feed takes the request from
        // its first byte.
        EXPECT_EQ(framer.feed(head + "abcd", false), State::Whole);
    }
}

// Many tiny chunks, and a chunk size line as long as the limit allows, each fed in small pieces:
// whole, cut off, never read again and again.
TEST(RequestFramerTest, manyPiecesCostTheirLengthOnce) {
    // The chunks take 6 bytes each and fill 4,194,288 bytes; the last chunk adds 5, which leaves
    // the body 11 below the limit, so it must come out Whole.
    constexpr std::size_t kBig = 4 * 1024 * 1024;
    std::string bytes = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    const auto head = bytes.size();
    while (bytes.size() < head + kBig - 16) bytes += "1\r\nx\r\n";
    bytes += "0\r\n\r\n";
    RequestFramer framer(64 * 1024, kBig);
    State state = State::Head;
    // Steps of 7 against chunks of 6 put the cut at every position within a chunk. The bound lets
    // one step run past the end, where min() shortens it to the full request. Nothing is timed,
    // but with about 600,000 feeds, a framer that started over each time would make the test
    // crawl.
    for (std::size_t n = 7; n < bytes.size() + 7 && (state == State::Head || state == State::Body); n += 7) {
        state = framer.feed(std::string_view(bytes).substr(0, std::min(n, bytes.size())), false);
    }
    EXPECT_EQ(state, State::Whole);
    EXPECT_EQ(framer.end(), bytes.size());

    // A size line of zeros alone never grows in value and never ends, so only the count of bytes
    // can stop it.
    std::string zeros = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(kBig + 10, '0');
    RequestFramer cut(64 * 1024, kBig);
    state = State::Head;
    for (std::size_t n = 4096; state == State::Head || state == State::Body; n += 4096) {
        state = cut.feed(std::string_view(zeros).substr(0, std::min(n, zeros.size())), false);
        // The loop has no bound of its own; this ends the test if the framer still wants more
        // after seeing all the bytes.
        ASSERT_LE(n, zeros.size() + 4096);
    }
    EXPECT_EQ(state, State::BodyTooLong);
}

TEST(RequestFramerTest, startsAfreshForTheNextRequest) {
    RequestFramer framer(kMaxHead, kMaxBody);
    EXPECT_EQ(framer.feed("POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n", false), State::HeadOnly);
    // After HeadOnly the same framer must read from offset 0 again, with nothing kept of the old
    // length or end. The new request then ends at 16 + 2 = 18.
    framer.reset();
    EXPECT_EQ(framer.feed("GET / HTTP/1.1\r\n", false), State::Head);
    EXPECT_EQ(framer.feed("GET / HTTP/1.1\r\n\r\n", false), State::Whole);
    EXPECT_EQ(framer.end(), 18u);
}

}  // namespace
}  // namespace muyou::standin
