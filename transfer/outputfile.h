// Writing an export: to standard output, or to a file that appears whole or not at all.
#pragma once

#include "transfer/outputsync.h"

#include <cstdint>
#include <memory>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    // Removes an unfinished temporary file.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts a temporary file beside path, which replaces path when finished; a device,
    // pipe or link of that name is written through instead; an empty path is standard
    // output.
    bool open(const std::string& path, std::string& error);
    // Writes out and empties it.
    bool write(std::string& out, std::string& error);
    // Flushes to disk and gives the file its name: a failed flush of any part of the
    // file, in the background or now, fails it.
    bool finish(std::string& error);

private:
    bool fail(int err, std::string& error);

    std::string path_, temporary_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    std::unique_ptr<OutputSync> sync_;   // from the first megabytes of a file on
};
