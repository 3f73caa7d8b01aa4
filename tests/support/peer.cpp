/*
 * Runs the peer program as a child process and talks to it over two pipes, one feeding its
 * standard input and one carrying its standard output. The constructor forks, execs and waits for
 * the ready line. After that, each card method builds one command line, passes it to command() and
 * turns the reply line into a status. Commands and replies strictly alternate, so a reply left
 * unread would be taken as the answer to the next command.
 */
#include "tests/support/peer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// RINGLORE_PEER (set by the test's CMake) or ../support/ringlore-peer beside the test binary.
std::string peerProgram()
{
    if (const char* env = std::getenv("RINGLORE_PEER"); env && *env)
        return env;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / ".." / "support" / "ringlore-peer").string();
}

}  // namespace

Peer::Peer(const std::string& tablePath)
{
    // O_CLOEXEC keeps the original pipe ends out of the exec'd program; dup2 clears the flag on
    // descriptors 0 and 1, so only those two reach it.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    const std::string program = peerProgram();
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl(program.c_str(), program.c_str(), tablePath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent gives up the child's ends, otherwise its own copy of the write end would keep
    // read() in command() from seeing end of file when the peer dies.
    close(in[0]);
    close(out[1]);
    toPeer_ = in[1];
    fromPeer_ = out[0];
    // An empty line sends nothing and only reads, which fetches the greeting the peer prints
    // unasked.
    const std::string ready = command("");
    EXPECT_EQ(ready, "ready 0") << "peer " << program << " on " << tablePath;
}

Peer::~Peer() { kill(); }

void Peer::kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // Reaps the child, so that the locks and files of the killed process are gone when kill()
        // returns.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (toPeer_ >= 0)
        close(toPeer_);
    if (fromPeer_ >= 0)
        close(fromPeer_);
    toPeer_ = fromPeer_ = -1;
}

std::string Peer::command(const std::string& line)
{
    if (toPeer_ < 0)
        return "";
    if (!line.empty()) {
        const std::string l = line + "\n";
        if (write(toPeer_, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
            return "";
    }
    // End of file also ends the loop, so a peer that died yields an empty or cut-off reply, and
    // asStatus() turns an empty one into -1.
    std::string reply;
    char c;
    while (read(fromPeer_, &c, 1) == 1 && c != '\n')
        reply += c;
    return reply;
}

namespace {

int asStatus(const std::string& reply) { return reply.empty() ? -1 : std::atoi(reply.c_str()); }

}  // namespace

int Peer::lockCard(std::int32_t cardNo) { return asStatus(command("lock " + std::to_string(cardNo))); }
int Peer::unlockCard(std::int32_t cardNo) { return asStatus(command("unlock " + std::to_string(cardNo))); }

int Peer::updateCard(std::int32_t cardNo, unsigned fieldNo, const std::string& text)
{
    // The text goes last because the peer takes the rest of the line as the value, inner spaces
    // included.
    return asStatus(command("update " + std::to_string(cardNo) + " " + std::to_string(fieldNo) + " " + text));
}

int Peer::insertCard(std::int32_t cardNo, const std::string& firstName)
{
    return asStatus(command("insert " + std::to_string(cardNo) + " " + firstName));
}

int Peer::deleteCard(std::int32_t cardNo) { return asStatus(command("delete " + std::to_string(cardNo))); }

int Peer::addCard(const std::string& firstName, std::int32_t& newCardNo)
{
    const std::string reply = command("add " + firstName);
    const auto space = reply.find(' ');
    // For a reply of "0 57" the number drawn is 57, and asStatus() reads the 0 because atoi stops
    // at the space.
    newCardNo = space == std::string::npos ? 0 : std::atoi(reply.c_str() + space + 1);
    return asStatus(reply);
}
