// Another user in a second process (the ringlore-peer program): it opens a table with
// its own store session and, on command, locks, updates, inserts and deletes rows, so
// that tests meet real cross-process locks and commits. Each call waits for the reply.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

class Peer {
public:
    // Starts ringlore-peer (found beside the test binary or via RINGLORE_PEER) on the
    // table at path; cardsTable: CARDS layout (key CardNo), else TEL.
    explicit Peer(const std::string& tablePath);
    ~Peer();   // ends the process
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Each returns the store status the peer met (0 on success).
    int lockCard(std::int32_t cardNo);              // locks and keeps the lock
    int unlockCard(std::int32_t cardNo);
    int updateCard(std::int32_t cardNo, unsigned fieldNo, const std::string& text);
    int insertCard(std::int32_t cardNo, const std::string& firstName);
    int deleteCard(std::int32_t cardNo);
    // Draws a card number the way the card dialog does and inserts a card with it;
    // newCardNo receives the number drawn.
    int addCard(const std::string& firstName, std::int32_t& newCardNo);
    // Kills the process at once (SIGKILL) without letting it release anything.
    void kill();
    pid_t pid() const { return pid_; }

    // A raw command line and its reply line (the protocol of peer_main.cpp).
    std::string command(const std::string& line);

private:
    pid_t pid_ = -1;
    int toPeer_ = -1, fromPeer_ = -1;
};
