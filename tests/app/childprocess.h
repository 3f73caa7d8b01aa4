// A program started as a child process with its own environment additions, its
// standard output and error kept, and waited for with a limit.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    // Starts argv[0] (a path) with argv and, added to this environment, env ("NAME=value").
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& outputDir);
    ~ChildProcess();   // kills a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits up to limitMs; true when the child ended (exitStatus then set: its exit code,
    // or 128 + signal).
    bool wait(int limitMs);
    void kill(int signal);
    bool running() const { return pid_ > 0; }
    int exitStatus = -1;
    std::string output() const;   // standard output
    std::string errors() const;   // standard error

private:
    pid_t pid_ = -1;
    std::string outPath_, errPath_;
};
