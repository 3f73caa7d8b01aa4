// A full disk for the store: work run in a child process whose files may not grow past
// 64 KiB (its file size limit), so that the tables' own files meet the end of the room.
#pragma once

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs work in the child and returns the numbers it gave back; empty when the child
// ended without giving them.
inline std::vector<int> onAFullDisk(const std::function<std::vector<int>()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails with EFBIG instead
        const rlim_t limit = 64 * 1024;
        const struct rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
            _exit(1);
        const std::vector<int> reply = work();
        const auto bytes = static_cast<ssize_t>(reply.size() * sizeof(int));
        _exit(write(fds[1], reply.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 1);
    }
    close(fds[1]);
    std::vector<int> reply;
    int value = 0;
    while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
        reply.push_back(value);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        reply.clear();
    return reply;
}
