// A file's bytes handed over a piece at a time, so that a reader need not hold the file
// whole, and the window onto them that a reader scans.
#pragma once

#include "exchange/encodingchoice.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace exchange {

class TextSource {
public:
    virtual ~TextSource() = default;
    // Up to most bytes of what follows, into to; 0 at the end. A source that fails ends
    // there, and its owner tells why.
    virtual std::size_t read(char* to, std::size_t most) = 0;
};

// What a first reading of a whole file tells the readers that then get it in pieces: a
// file without a UTF-16 or UTF-32 mark, handed over without a UTF-8 one.
struct StreamFacts {
    bool hasLf = false;        // a line feed is somewhere in it
    EncodingChoice encoding;   // what chooseEncoding(all of it, "") gives
};

// Gathers the StreamFacts of a file from its pieces, fed in order.
class FactsProbe {
public:
    void feed(std::string_view piece)
    {
        hasLf_ = hasLf_ || piece.find('\n') != std::string_view::npos;
        encoding_.feed(piece);
    }
    bool isUtf8() const { return encoding_.isUtf8(); }
    // Once every piece is fed.
    StreamFacts facts() { return {hasLf_, encoding_.choice()}; }

private:
    bool hasLf_ = false;
    EncodingProbe encoding_;
};

// The part of a text that a reader is at: either a whole text given at once, or what a
// source has handed over since the window was last emptied in front.
class TextWindow {
public:
    explicit TextWindow(std::string_view whole) : text_(whole) {}
    // capacity bounds what the window holds at once; it must take the longest line a
    // reader keeps whole.
    TextWindow(TextSource& source, std::size_t capacity);
    TextWindow(const TextWindow&) = delete;
    TextWindow& operator=(const TextWindow&) = delete;

    std::string_view text() const { return text_; }
    // Appends more of the source to text(): false at its end, or when the window is full.
    // Offsets into text() and views of it stay valid.
    bool more();
    // Whether more() could ever give anything (it may still be full).
    bool ended() const { return source_ == nullptr || ended_; }
    bool full() const { return source_ != nullptr && size_ == capacity_; }
    // Lets go of the bytes before from, when that is worth it; returns by how much the
    // offsets of what is kept moved down. Views of text() are then no longer valid.
    std::size_t dropBefore(std::size_t from)
    {
        // Moving little often costs more than holding a piece or two more.
        if (source_ == nullptr || from == 0 || (from < pieceBytes && !full()))
            return 0;
        return moveDown(from);
    }

    // What the window takes from its source at a time.
    static constexpr std::size_t pieceBytes = std::size_t{1} << 20;

private:
    std::size_t moveDown(std::size_t from);

    TextSource* source_ = nullptr;
    // Never moved, so that views of it stay valid; only the pages used are ever touched.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0, size_ = 0;
    std::string_view text_;
    bool ended_ = false;
};

}  // namespace exchange
