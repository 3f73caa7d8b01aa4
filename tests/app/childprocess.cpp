/*
 * Starts a program with adjusted environment variables and sends its output and errors to two
 * files that can be read back. The constructor forks and returns at once; wait() polls for the end
 * and records the exit status, and kill() sends a signal. pid_ ties them together: it is positive
 * while a child is still to be collected, and the destructor kills and collects one that is left.
 */
#include "tests/app/childprocess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream f(path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& outputDir)
{
    // Shared by all instances, so that children using one directory get separate files:
    // child1.out, then child2.out.
    static int counter = 0;
    const std::string stem = outputDir + "/child" + std::to_string(++counter);
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";
    std::vector<std::string> envCopy;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The '=' stays in the name, so that "HOME=/a" is replaced by an entry starting "HOME="
        // but not by "HOMEDIR=/b".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& add : env)
            replaced = replaced || add.compare(0, name.size(), name) == 0;
        if (!replaced)
            envCopy.push_back(entry);
    }
    envCopy.insert(envCopy.end(), env.begin(), env.end());
    // These arrays point into argv and envCopy, which must stay unchanged until execve. They are
    // built before the fork, leaving the child no memory to allocate.
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : envCopy)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        // execve does not search PATH, so argv must begin with the program's path.
        execve(args[0], args.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        kill(SIGKILL);
        wait(5000);
    }
}

bool ChildProcess::wait(int limitMs)
{
    if (pid_ <= 0)
        return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives
            // 137.
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // The system may reuse the number once the child is collected, so later calls must not
            // signal it.
            pid_ = -1;
            return true;
        }
        // pid_ is kept on a timeout, so the caller can wait again or kill the child.
        if (r < 0 || std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProcess::kill(int signal)
{
    if (pid_ > 0)
        ::kill(pid_, signal);
}

std::string ChildProcess::output() const { return readAll(outPath_); }

std::string ChildProcess::errors() const { return readAll(errPath_); }
