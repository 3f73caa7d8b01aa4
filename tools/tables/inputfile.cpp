/*
 * Gives a file or standard input as one string_view. A regular file with content is mapped;
 * anything else, or a file that cannot be mapped, is read into a string. The view points into the
 * mapping or the string, so it must not outlive the object.
 */
#include "tools/tables/inputfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool fail(const std::string& path, int err, std::string& error)
{
    error = path + ": " + std::strerror(err);
    return false;
}

}  // namespace

InputFile::~InputFile()
{
    if (mapped_)
        munmap(mapped_, mappedSize_);
}

bool InputFile::open(const std::string& path, std::string& error)
{
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(path, errno, error);
    // A mapping stays valid after its descriptor is closed. The argument is worked out first, so
    // errno is read before close can change it.
    const auto done = [&](bool ok) {
        if (!standardInput)
            close(fd);
        return ok;
    };
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return done(fail(path, errno, error));
    if (S_ISDIR(st.st_mode))
        return done(fail(path, EISDIR, error));
    // mmap refuses a length of 0, and some special files report size 0 yet have content, so these
    // are read.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            mapped_ = p;
            mappedSize_ = static_cast<std::size_t>(st.st_size);
            bytes_ = std::string_view(static_cast<const char*>(p), mappedSize_);
            return done(true);
        }
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done(fail(path, errno, error));
        }
        read_.append(buffer, static_cast<std::size_t>(n));
    }
    // Set only after the last append, since growing can move the string's memory.
    bytes_ = read_;
    return done(true);
}
