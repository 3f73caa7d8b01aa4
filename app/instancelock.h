// "Another copy is running", per user and machine: a lock on a file in the user's
// runtime directory, held for the life of the process and released by the system when
// the process ends in any way.
#pragma once

#include <string>

class TInstanceLock {
public:
    enum class Result { acquired, heldByAnother, unavailable };

    TInstanceLock() = default;
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the lock in the usual directory (see lockDirectory).
    Result acquire();
    // Takes the lock on the lock file in dir, which must be a real directory of this
    // user that no one else can enter.
    Result acquireIn(const std::string& dir);
    // What went wrong when the result was unavailable.
    const std::string& error() const { return error_; }

    // $XDG_RUNTIME_DIR when it is set and absolute; else /tmp/ringlore-<uid>, made
    // private when it is missing. "" (and why in error) when neither can be used.
    static std::string lockDirectory(std::string& error);
    // tmpRoot/ringlore-<uid>, made 0700 when missing; refused when it is a link, no
    // directory, or another user's. Made private when it is ours but open to others.
    static std::string privateDirectory(const std::string& tmpRoot, std::string& error);

    static constexpr const char* fileName = "ringlore.lock";

private:
    int fd_ = -1;
    std::string error_;
};
