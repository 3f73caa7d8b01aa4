#include "store/engine/netmount.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <fstream>
#include <sstream>

namespace store_detail {

namespace {

constexpr std::uint32_t nfsMagic = 0x6969;
constexpr std::uint32_t smb2Magic = 0xFE534D42;
constexpr std::uint32_t cifsMagic = 0xFF534D42;

// Filesystems whose files another machine (or a user-space server) can change.
constexpr std::uint32_t networkMagics[] = {
    nfsMagic,   smb2Magic,  cifsMagic,
    0x517B,       // smb
    0x73757245,   // coda
    0x5346414F,   // afs
    0x6B414653,   // kafs
    0x00C36400,   // ceph
    0x01021997,   // v9fs
    0x65735546,   // fuse (sshfs and the like)
    0x01161970,   // gfs2
    0x7461636F,   // ocfs2
    0x0BD00BD0,   // lustre
    0x47504653,   // gpfs
};

}  // namespace

bool onNetworkMount(const std::string& dir)
{
    struct statfs fs{};
    if (statfs(dir.c_str(), &fs) != 0)
        return true;
    const auto type = static_cast<std::uint32_t>(fs.f_type);
    for (std::uint32_t m : networkMagics)
        if (type == m)
            return true;
    return false;
}

// Mount options that turn locking between machines off (or keep it on this machine).
bool mountOptionsLackLocking(const std::string& options)
{
    std::stringstream in(options);
    std::string opt;
    while (std::getline(in, opt, ','))
        if (opt == "nolock" || opt == "nobrl" || (opt.rfind("local_lock=", 0) == 0 && opt != "local_lock=none"))
            return true;
    return false;
}

bool mountLacksLocking(const std::string& dir)
{
    struct statfs fs{};
    if (statfs(dir.c_str(), &fs) != 0)
        return false;
    const auto type = static_cast<std::uint32_t>(fs.f_type);
    if (type != nfsMagic && type != smb2Magic && type != cifsMagic)
        return false;
    struct stat st{};
    if (stat(dir.c_str(), &st) != 0)
        return false;
    // /proc/self/mountinfo: id parent major:minor root mountpoint options ... - fstype source superoptions
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    const std::string dev = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string id, parent, majmin, root, point, mountOpts;
        fields >> id >> parent >> majmin >> root >> point >> mountOpts;
        if (majmin != dev)
            continue;
        std::string word;
        while (fields >> word && word != "-") {
        }
        std::string fstype, source, superOpts;
        fields >> fstype >> source >> superOpts;
        if (mountOptionsLackLocking(mountOpts) || mountOptionsLackLocking(superOpts))
            return true;
    }
    return false;
}

}  // namespace store_detail
