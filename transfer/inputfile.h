// An input file for the import, read with read(2) in bounded chunks: a regular file, or
// standard input for "-" (a pipe, a terminal or a file). Nothing is mapped, so another
// program cutting the file short cannot end the process; a file that changes while it
// is read, or that is larger than the bound, is refused. A regular file may be read in
// pieces, as often as wanted, without ever being held whole, and by several threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // About two million cards of vCard.
    static constexpr std::size_t defaultMaxBytes = std::size_t{512} << 20;

    enum class Outcome {
        read,
        unreadable,   // missing, not a regular file, too large, a read error: the file is passed over
        changed,      // another program wrote to it or cut it short while it was read
    };

    // Reads path whole; error says what became of it ("PATH: No such file or directory",
    // ...) unless the outcome is read. A named pipe, device or directory is refused at
    // once, so that one with no writer, or one without end, cannot hold the import.
    Outcome open(const std::string& path, std::string& error, std::size_t maxBytes = defaultMaxBytes);
    // Opens path as open does, but reads a regular file only when asked, in pieces;
    // anything else (standard input) is read whole at once, as open reads it.
    Outcome start(const std::string& path, std::string& error, std::size_t maxBytes = defaultMaxBytes);
    // Read whole: by open, or by start for what is not a regular file.
    bool whole() const { return fd_ < 0 || whole_; }
    // Reads a regular file whole after start.
    Outcome readWhole(std::string& error);
    std::string_view bytes() const { return bytes_; }
    // Of a regular file opened by start: up to most bytes from offset on into to, 0 at its
    // end or once it failed. The file is looked at after each piece: when another program
    // has written to it, or it ends before its size, it fails, and failure() says how.
    std::size_t readAt(long long offset, char* to, std::size_t most);
    Outcome failure(std::string& error) const
    {
        const std::lock_guard lock(failing_);
        error = failure_;
        return failed_;
    }
    long long size() const { return before_.size; }
    // Once its cards are taken: false, with error set, when another program has written to
    // the file since it was opened, so that what was read may be a state half written.
    bool stillAsRead(std::string& error) const;

private:
    Outcome readFrom(int fd, bool regular, std::string& error);

    std::string path_;
    std::size_t maxBytes_ = defaultMaxBytes;
    std::string bytes_;
    int fd_ = -1;            // a regular file's, kept open to be looked at again
    bool whole_ = false;
    // Of reading in pieces: set once, by the first reading that fails.
    std::atomic<Outcome> failed_{Outcome::read};
    std::string failure_;
    mutable std::mutex failing_;
    struct Times {
        long long size = 0, modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
    } before_;
};
