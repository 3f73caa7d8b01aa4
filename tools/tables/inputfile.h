// A whole input file for the import (or standard input for "-"): mapped when it is a
// regular file, so that a large one costs no copy, else read.
#pragma once

#include <string>
#include <string_view>

class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False with error set ("PATH: No such file or directory", ...) when it cannot be read.
    bool open(const std::string& path, std::string& error);
    std::string_view bytes() const { return bytes_; }

private:
    std::string_view bytes_;
    std::string read_;
    void* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
};
