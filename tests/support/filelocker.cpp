#include "tests/support/filelocker.h"

#include <chrono>
#include <fstream>
#include <thread>

#include <unistd.h>

FileLocker::FileLocker(const std::string& path, Hold hold)
    : path_(path), ready_(path + ".ready"), release_(path + ".release"), hold_(hold)
{
}

FileLocker::~FileLocker() { release(); }

bool FileLocker::launch(const std::string& waitCommand)
{
    std::remove(ready_.c_str());
    std::remove(release_.c_str());
    const std::string script = path_ + ".lock.sql";
    std::ofstream(script) << ".timeout 5000\n"
                          << (hold_ == Hold::exclusive ? "BEGIN EXCLUSIVE;\n" : "BEGIN IMMEDIATE;\n")
                          << ".shell touch '" << ready_ << "'\n.shell " << waitCommand << "\nCOMMIT;\n";
    tool_ = popen(("sqlite3 -batch '" + path_ + "' < '" + script + "' 2>&1").c_str(), "r");
    if (!tool_)
        return false;
    for (int i = 0; i < 1000 && access(ready_.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return access(ready_.c_str(), F_OK) == 0;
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
