// What the import and export benchmarks share: fresh tables, a sample table filled and
// exported, an import timed in this process, and another program timed in a process of
// its own with its peak memory.
#pragma once

#include "tools/tables/create.h"
#include "tools/tables/fill.h"
#include "transfer/export.h"
#include "transfer/import.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

extern char** environ;

namespace benchsetup {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

[[noreturn]] inline void die(const std::string& what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// Empty tables in dir, made afresh; the path of the cards table.
inline std::string freshTables(const fs::path& dir)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cards = (dir / "CARDS.DB").string();
    bool telExisted = false;
    std::string error;
    if (createTables(cards, telExisted, error) != stOk)
        die(error);
    return cards;
}

// Tables in dir filled with count sample cards.
inline std::string filledTables(const fs::path& dir, long count)
{
    const std::string cards = freshTables(dir);
    std::string error;
    if (fillTables(cards, count, 1, error) != stOk)
        die(error);
    return cards;
}

inline void exportTo(const std::string& cards, ExportFormat format, const std::string& file)
{
    ExportSummary summary;
    std::string error;
    if (exportTables(cards, format, file, summary, error) != stOk)
        die(error);
}

// The import of file into fresh tables in dir, in this process: seconds taken.
inline double timeImport(const fs::path& dir, const std::string& file, long expected, bool dryRun = false)
{
    const std::string cards = freshTables(dir);
    std::ostringstream report;
    ImportSummary summary;
    std::string error;
    const auto t = Clock::now();
    if (importFiles(cards, {file}, dryRun, report, summary, error) != stOk)
        die(error);
    const double seconds = secondsSince(t);
    if (summary.imported != expected)
        die("imported " + std::to_string(summary.imported) + " of " + std::to_string(expected) + " cards:\n" +
            report.str().substr(0, 2000));
    return seconds;
}

struct Run {
    double seconds = 0;
    double peakMiB = 0;   // the process's peak resident memory (VmHWM)
};

// A command line run by the shell in a process of its own, its output thrown away; the
// time from start to end and its peak memory. Negative seconds when it failed.
inline Run runProcess(const std::string& command)
{
    const std::string quiet = "exec " + command + " >/dev/null 2>&1";
    const char* argv[] = {"sh", "-c", quiet.c_str(), nullptr};
    const auto t = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return {-1, 0};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return {-1, 0};
    const double seconds = secondsSince(t);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, 0};
    return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

inline std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

}  // namespace benchsetup
