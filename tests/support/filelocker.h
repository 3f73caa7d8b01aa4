// Another program holding a transaction on a table file: the sqlite3 tool, in a process
// of its own, from start() until release() (or for a set time), so that tests meet a
// file that is busy under someone else.
#pragma once

#include <cstdio>
#include <string>

class FileLocker {
public:
    // write: BEGIN IMMEDIATE, as a writer such as an import holds it (others still read,
    // nobody else writes); exclusive: BEGIN EXCLUSIVE (nobody else reads either).
    enum class Hold { write, exclusive };

    explicit FileLocker(const std::string& path, Hold hold = Hold::exclusive);
    ~FileLocker();   // releases
    FileLocker(const FileLocker&) = delete;
    FileLocker& operator=(const FileLocker&) = delete;

    // Returns once the tool holds the file; false when it could not take it.
    bool start();
    // The same, but the tool lets go by itself after ms milliseconds.
    bool startFor(int ms);
    // Lets the tool commit and waits until it has ended.
    void release();

private:
    bool launch(const std::string& waitCommand);

    std::string path_, release_;
    Hold hold_;
    FILE* tool_ = nullptr;
};
