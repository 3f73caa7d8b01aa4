#include "tests/support/filelocker.h"

#include <cstdio>
#include <fstream>

FileLocker::FileLocker(const std::string& path, Hold hold)
    : path_(path), release_(path + ".release"), hold_(hold)
{
}

FileLocker::~FileLocker() { release(); }

// The tool waits for its lock, stops if it cannot take it, and says "held" once it has
// it; that word, or the tool's end, is what is waited for.
bool FileLocker::launch(const std::string& waitCommand)
{
    std::remove(release_.c_str());
    const std::string script = path_ + ".lock.sql";
    std::ofstream(script) << ".bail on\n.timeout 5000\n"
                          << (hold_ == Hold::exclusive ? "BEGIN EXCLUSIVE;\n" : "BEGIN IMMEDIATE;\n")
                          << ".shell echo held\n.shell " << waitCommand << "\nCOMMIT;\n";
    tool_ = popen(("sqlite3 -batch '" + path_ + "' < '" + script + "' 2>&1").c_str(), "r");
    if (!tool_)
        return false;
    char line[256];
    while (std::fgets(line, sizeof line, tool_))
        if (std::string(line) == "held\n")
            return true;
    pclose(tool_);
    tool_ = nullptr;
    return false;
}

bool FileLocker::start()
{
    return launch("while [ ! -e '" + release_ + "' ]; do sleep 0.01; done");
}

bool FileLocker::startFor(int ms)
{
    return launch("sleep " + std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1));
}

void FileLocker::release()
{
    if (!tool_)
        return;
    std::ofstream(release_) << "";
    char buf[256];
    while (fread(buf, 1, sizeof buf, tool_) > 0) {
    }
    pclose(tool_);
    tool_ = nullptr;
}
