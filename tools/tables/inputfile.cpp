#include "tools/tables/inputfile.h"

#include <fcntl.h>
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

bool readInputFile(const std::string& path, std::string& bytes, std::string& error)
{
    bytes.clear();
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(path, errno, error);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        if (!standardInput)
            close(fd);
        return fail(path, err, error);
    }
    if (S_ISDIR(st.st_mode)) {
        if (!standardInput)
            close(fd);
        return fail(path, EISDIR, error);
    }
    if (S_ISREG(st.st_mode))
        bytes.reserve(static_cast<std::size_t>(st.st_size));

    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            if (!standardInput)
                close(fd);
            return fail(path, err, error);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (!standardInput)
        close(fd);
    return true;
}
