/*
 * Sets up and drives a private PostgreSQL cluster by running the server's own command-line tools
 * as child processes. start() finds the binaries, makes the directory, runs initdb, writes the
 * configuration and hands over to startAgain(), which shutDown() and restart() also pair with.
 * Everything goes through run(), which feeds a tool its input and collects its output for the
 * error texts. running_ tells whether there is a server to stop, and dir_ whether there is a
 * directory to remove; stop() relies on both and can be called repeatedly.
 */
#include "tests/support/pgserver.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The server's binaries are not on PATH; the newest installed major version is taken.
std::string findServerBin()
{
    std::string best;
    int bestVersion = -1;
    std::error_code ec;
    // With ec given, a missing directory makes the loop empty instead of throwing, and the empty
    // result lets start() report that no server is installed.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string name = entry.path().filename().string();
        char* end = nullptr;
        const long v = std::strtol(name.c_str(), &end, 10);
        // Only names that are a number to the last character count: "16" is taken, "16-old" is
        // skipped.
        if (end == name.c_str() || *end != '\0')
            continue;
        // Versions compare as numbers, since as text "9" would sort above "16".
        if (v > bestVersion && fs::exists(entry.path() / "bin" / "initdb") && fs::exists(entry.path() / "bin" / "pg_ctl")) {
            bestVersion = static_cast<int>(v);
            best = (entry.path() / "bin").string();
        }
    }
    return best;
}

// Runs argv without a shell, as the server's user when asServer and we are root, in
// dir, feeding input; output gets what it wrote to stdout and stderr. The exit code,
// or -1 when it could not be run.
int run(std::vector<std::string> argv, bool asServer, const std::string& dir, const std::string& input,
        std::string& output)
{
    if (asServer && geteuid() == 0)
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return -1;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        return -1;
    }
    // The pointers refer into argv's own strings, so argv must not change from here on; the null
    // pointer ends the list as execvp requires.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Output and errors share one pipe, which keeps them in the order written and leaves a
        // single stream to drain.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        // The child reports its own failures by exit code: 126 when it cannot enter dir, 127 when
        // the program cannot be executed. The caller sees these as ordinary non-zero codes.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    const char* p = input.data();
    std::size_t left = input.size();
    // write() may take only part of the input, so p and left advance by what was accepted; an
    // interrupted call is repeated.
    while (left > 0) {
        const ssize_t n = write(in[1], p, left);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            p += n, left -= static_cast<std::size_t>(n);
    }
    // Closing the pipe is the end of input for the tool; psql reading its script from "-" would
    // otherwise wait for more.
    close(in[1]);
    char buf[4096];
    // Reads until every holder of the write end has closed it, which is why a tool that leaves a
    // process behind must not let it inherit this pipe.
    for (;;) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0)
            output.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool ended by a signal has no exit code and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool appendTo(const std::string& path, const std::string& text, bool replace)
{
    std::ofstream f(path, replace ? std::ios::trunc : std::ios::app);
    f << text;
    return static_cast<bool>(f);
}

}  // namespace

PgServer::~PgServer() { stop(); }

bool PgServer::start(std::string& error)
{
    bin_ = findServerBin();
    if (bin_.empty()) {
        error = "no PostgreSQL server under /usr/lib/postgresql/*/bin (install postgresql)";
        return false;
    }
    char tmpl[] = "/tmp/ringlore-pg-XXXXXX";   // short: a socket path has ~100 bytes
    if (!mkdtemp(tmpl)) {
        error = std::string("cannot make a temporary directory: ") + std::strerror(errno);
        return false;
    }
    // Recorded before the remaining steps, so that stop() removes the directory even when one of
    // them fails.
    dir_ = tmpl;
    // mkdtemp makes the directory accessible to its owner only; the server's user must own it to
    // create the cluster and the socket there.
    if (geteuid() == 0) {
        const passwd* pw = getpwnam("postgres");
        if (!pw || chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            error = "running as root, but the directory cannot be given to the user postgres";
            return false;
        }
    }
    // The socket directory is this server's own, so no other server can take the port.
    port_ = 5432;
    const std::string data = dir_ + "/data";
    std::string out;
    // The superuser is named postgres whichever system user runs initdb, because conninfo() and
    // uri() connect under that name. -N skips flushing the new files to disk.
    if (run({bin_ + "/initdb", "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C", "-N"}, true,
            dir_, "", out) != 0) {
        error = "initdb failed: " + out;
        return false;
    }
    // Socket only, nothing on the network; a throwaway cluster needs no durability.
    // Only the superuser is trusted, so that tests can meet a password prompt.
    if (!appendTo(data + "/postgresql.conf",
                  "listen_addresses = ''\nunix_socket_directories = '" + dir_ + "'\nport = " + std::to_string(port_) +
                      "\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\n",
                  false) ||
        !appendTo(data + "/pg_hba.conf", "local all postgres trust\nlocal all all scram-sha-256\n", true)) {
        error = "cannot write the server's configuration in " + data;
        return false;
    }
    return startAgain(error);
}

bool PgServer::startAgain(std::string& error)
{
    if (running_)
        return true;
    std::string out;
    // -w waits until the server accepts connections, at most 30 seconds. -l sends the server's
    // output to a file; without it the server would keep run()'s pipe open and the read loop would
    // not end.
    if (run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/log", "-w", "-t", "30", "start"}, true, dir_, "",
            out) != 0) {
        std::ifstream log(dir_ + "/log");
        std::string line, text;
        while (std::getline(log, line))
            text += line + "\n";
        error = "pg_ctl start failed: " + out + text;
        return false;
    }
    running_ = true;
    return true;
}

bool PgServer::shutDown(std::string& error)
{
    if (!running_) {
        error = "the server is not running";
        return false;
    }
    std::string out;
    // On failure running_ stays true, so that stop() still tries to end the server.
    if (run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "fast", "-w", "-t", "30", "stop"}, true, dir_, "", out) != 0) {
        error = "pg_ctl stop failed: " + out;
        return false;
    }
    running_ = false;
    return true;
}

bool PgServer::restart(std::string& error) { return shutDown(error) && startAgain(error); }

void PgServer::stop()
{
    if (running_) {
        std::string out;
        // Immediate mode skips the orderly shutdown, which costs nothing here because the data is
        // deleted next.
        run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"}, true, dir_, "", out);
        running_ = false;
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        dir_.clear();
    }
}

std::string PgServer::conninfo(const std::string& dbname) const
{
    // libpq takes a host that begins with a slash as the directory of a Unix socket; the port is
    // part of the socket's file name.
    return "host=" + dir_ + " port=" + std::to_string(port_) + " user=postgres dbname=" + dbname;
}

std::string PgServer::uri(const std::string& dbname) const
{
    // The socket directory goes in as a query parameter: it would need escaping as a host.
    return "postgresql:///" + dbname + "?host=" + dir_ + "&port=" + std::to_string(port_) + "&user=postgres";
}

bool PgServer::psql(const std::string& sql, std::string& error, const std::string& dbname) const
{
    std::string out;
    // -X ignores the user's psqlrc. ON_ERROR_STOP makes psql stop at the first failing statement
    // and exit non-zero; without it a script with errors could still return 0.
    const int rc = run({bin_ + "/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", conninfo(dbname), "-f", "-"}, false,
                       "/", sql, out);
    if (rc != 0)
        error = "psql failed: " + out;
    return rc == 0;
}

bool PgServer::addPasswordRole(const std::string& role, const std::string& password, std::string& error)
{
    // Through psql's input, never its command line, where ps would show the password.
    return psql("CREATE ROLE \"" + role + "\" LOGIN PASSWORD '" + password + "';\n", error);
}
