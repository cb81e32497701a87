#pragma once
// Where one HTTP/1.1 request ends among the bytes a client has sent so far, read the way
// cpp-httplib's server reads them, so that a request is gathered whole without a thread waiting
// for its bytes, and only then parsed and answered by cpp-httplib. Only the framing is read here:
// the request line's method, the headers that say how long the body is ("Content-Length",
// "Transfer-Encoding: chunked") and whether the client waits for "100 Continue", and the chunks'
// sizes; everything else is for cpp-httplib to parse (and refuse).
//
// As cpp-httplib: the head ends at the first empty line ("\r\n") after the request line; only
// POST, PUT, PATCH, PRI and DELETE have a body; a body is chunked when the first
// "Transfer-Encoding" says "chunked", else it has the first "Content-Length" bytes, else it runs
// until the client stops sending; a chunked body ends after its last (empty) chunk and the line
// after it, or at the first chunk not followed by an empty line.
//
// Bounded: a head is at most `maxHead` bytes, a body (as sent, with its chunks' framing) at most
// `maxBody`. Incremental: feed() looks at each byte about once, so a body that arrives in many
// pieces costs time in proportion to its length.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace muyou::standin {

class RequestFramer {
public:
    enum class State {
        Head,         // the head is not whole yet
        Body,         // the head is whole, the body is not
        Whole,        // the request is whole: its first end() bytes
        HeadOnly,     // the head declares a body longer than maxBody: the request is the head alone,
                      // to be refused without its body
        HeadTooLong,  // no end of the head within maxHead bytes
        BodyTooLong,  // the body runs past maxBody; end() is where it reaches it
    };

    RequestFramer(std::size_t maxHead, std::size_t maxBody) : maxHead_(maxHead), maxBody_(maxBody) {}

    // Looks at `bytes`: the request's first bytes, those fed before and more. `ended`: the client
    // sends nothing more. Once a state other than Head or Body is answered, it stays.
    State feed(std::string_view bytes, bool ended);
    // Starts on the next request.
    void reset() { *this = RequestFramer(maxHead_, maxBody_); }

    State state() const { return state_; }
    // Where the request ends (Whole, HeadOnly, BodyTooLong).
    std::size_t end() const { return end_; }
    // Where the head ends, once it is whole.
    std::size_t headEnd() const { return headEnd_; }
    // Whether the head asks for "100 Continue" before the client sends its body.
    bool expectsContinue() const { return expectsContinue_; }
    std::size_t maxBody() const { return maxBody_; }

private:
    enum class Body { None, Length, Chunked, UntilEnd };
    enum class Chunk { Size, Data, AfterData, AfterLast };

    State readHead(std::string_view bytes);
    State readChunks(std::string_view bytes);
    State whole(std::size_t end) {
        end_ = end;
        return state_ = State::Whole;
    }

    std::size_t maxHead_, maxBody_;
    State state_ = State::Head;
    std::size_t lineEnd_ = std::string_view::npos;  // the request line's "\n"
    std::size_t scanned_ = 0;                       // the head's bytes looked at
    std::size_t headEnd_ = 0, end_ = 0;
    bool expectsContinue_ = false;
    Body body_ = Body::None;
    std::uint64_t length_ = 0;  // Length: the body's bytes
    Chunk chunk_ = Chunk::Size;
    std::size_t at_ = 0;        // Chunked: where the part being read begins
};

}  // namespace muyou::standin
