#include "bench/sampletables.h"

#include "store/cards/schema.h"
#include "store/cards/tablepath.h"
#include "tools/tables/fill.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string sampleCardsTable(const std::string& dir, long n)
{
    const fs::path folder = fs::path(dir) / std::to_string(n);
    const std::string cards = (folder / "CARDS.DB").string();
    const std::string tel = telTablePath(cards);
    // The filler's last step is its commit: a pair with a marker beside it is whole.
    const fs::path made = folder / "made";
    if (fs::exists(made))
        return cards;
    fs::create_directories(folder);
    fs::remove(cards);
    fs::remove(tel);
    // Filled in a child process: the filler's memory must not count in the peak
    // resident size of the processes the benchmark starts or forks later.
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::string error;
        if (schema::createTableFile(cards, schema::Table::cards) != stOk ||
            schema::createTableFile(tel, schema::Table::tel) != stOk || fillTables(cards, n, 1234, error) != stOk) {
            std::fprintf(stderr, "cannot make %ld sample cards in %s: %s\n", n, folder.c_str(), error.c_str());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit(1);
    std::fprintf(stderr, "(%ld sample cards made in %.1f s)\n", n,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    std::FILE* f = std::fopen(made.c_str(), "w");
    if (f)
        std::fclose(f);
    return cards;
}

std::string scratchFolder(const char* name)
{
    std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return tmpl;
}
