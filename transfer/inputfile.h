// A whole input file for the import, read with read(2) in bounded chunks: a regular
// file, or standard input for "-" (a pipe, a terminal or a file). Nothing is mapped, so
// another program cutting the file short cannot end the process; a file that changes
// while it is read, or that is larger than the bound, is refused.
#pragma once

#include <cstddef>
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
    std::string_view bytes() const { return bytes_; }
    // Once its cards are taken: false, with error set, when another program has written to
    // the file since it was opened, so that what was read may be a state half written.
    bool stillAsRead(std::string& error) const;

private:
    std::string path_;
    std::string bytes_;
    int fd_ = -1;            // a regular file's, kept open to be looked at again
    struct Times {
        long long size = 0, modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
    } before_;
};
