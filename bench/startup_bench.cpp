// Start-up to the first card shown: ringlore on sample tables, started as a real process
// on the offscreen platform and quitting once its window is first painted, beside a bare
// Qt process that does the same with one QDialog. Runs alternate between the programs;
// each figure is the median of the runs, with the process's peak resident size.
// Each table size has a settings folder of its own, as a user who opens the same card
// file at every start; the last row starts on 1,000 cards with no settings file, as the
// first start on a card file does, which writes the recent-files list.
//   startup_bench [--runs N] [--tables DIR] [--program PATH] [cards...]
// default: 9 runs, 100000 1000000. DIR keeps the sample tables for later runs (default: a
// scratch folder, removed); PATH is a ringlore to start instead of the one built here.
#include "bench/sampletables.h"
#include "bench/sizeargs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Run {
    double ms = 0;      // from the start of the process to its end
    double cpuMs = 0;   // its processor time, less swayed by the machine's other load
    long peakKb = 0;
};

// The environment of a program's runs: offscreen, quitting on first show, and a
// configuration, data and runtime folder of the bench's own, so that no real recent-files
// list or running copy is touched.
std::vector<std::string> childEnvironment(const std::string& scratch, const std::string& config)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        for (const char* name : {"QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=",
                                 "RINGLORE_QUIT_ON_SHOW=", "RINGLORE_SELFTEST_MS="})
            if (entry.rfind(name, 0) == 0)
                goto skip;
        env.push_back(entry);
    skip:;
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("RINGLORE_QUIT_ON_SHOW=1");
    env.push_back("XDG_CONFIG_HOME=" + config);
    env.push_back("XDG_DATA_HOME=" + scratch + "/data");
    env.push_back("XDG_RUNTIME_DIR=" + scratch + "/run");
    return env;
}

Run runOnce(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("wait4");
        std::exit(1);
    }
    Run run;
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    run.peakKb = usage.ru_maxrss;
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with status %d\n", args[0], status);
        std::exit(1);
    }
    return run;
}

Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    Run m = runs[runs.size() / 2];
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.cpuMs < b.cpuMs; });
    m.cpuMs = runs[runs.size() / 2].cpuMs;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.peakKb < b.peakKb; });
    m.peakKb = runs[runs.size() / 2].peakKb;
    return m;
}

struct Program {
    std::string label;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string settingsFile;   // removed before each run when not empty
    std::vector<Run> runs;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string program = RINGLORE_PROGRAM;
    SizeArgs args = parseSizeArgs(argc, argv, 9, {{"--program", &program}});
    const std::string scratch = scratchFolder("ringlore-startup");
    const bool ownTables = args.tables.empty();
    if (ownTables)
        args.tables = scratch + "/tables";
    for (const char* sub : {"/data", "/run"})
        mkdir((scratch + sub).c_str(), 0700);
    const auto folder = [&](const std::string& name) {
        const std::string path = scratch + "/config-" + name;
        mkdir(path.c_str(), 0700);
        return path;
    };

    std::vector<Program> programs{{"bare Qt dialog", {RINGLORE_BARE_DIALOG}, childEnvironment(scratch, folder("bare")), {}, {}}};
    for (long n : args.sizes)
        programs.push_back({"ringlore, " + std::to_string(n) + " cards", {program, sampleCardsTable(args.tables, n)},
                            childEnvironment(scratch, folder(std::to_string(n))), {}, {}});
    const std::string firstStart = folder("first-start");
    programs.push_back({"ringlore, 1000, first start", {program, sampleCardsTable(args.tables, 1000)},
                        childEnvironment(scratch, firstStart), firstStart + "/ringlore/ringlore.conf", {}});
    const auto runOf = [](const Program& p) {
        if (!p.settingsFile.empty())
            fs::remove(p.settingsFile);
        return runOnce(p.argv, p.env);
    };
    for (const auto& p : programs)
        (void)runOf(p);   // the files and libraries come into the page cache
    for (int r = 0; r < args.runs; ++r)
        for (auto& p : programs)
            p.runs.push_back(runOf(p));

    const Run bare = median(programs[0].runs);
    std::printf("start-up to first shown, median of %d runs (offscreen, quitting on first paint)\n", args.runs);
    std::printf("  %-28s %8.1f ms               cpu %6.1f ms              peak RSS %6.1f MB\n",
                programs[0].label.c_str(), bare.ms, bare.cpuMs, bare.peakKb / 1024.0);
    for (std::size_t i = 1; i < programs.size(); ++i) {
        const Run ours = median(programs[i].runs);
        std::printf("  %-28s %8.1f ms  ratio %5.2f  cpu %6.1f ms  ratio %5.2f  peak RSS %6.1f MB\n",
                    programs[i].label.c_str(), ours.ms, ours.ms / bare.ms, ours.cpuMs, ours.cpuMs / bare.cpuMs,
                    ours.peakKb / 1024.0);
    }
    fs::remove_all(scratch);
    return 0;
}
