// A FUSE file system that mirrors a folder and stops answering on request:
// a scratched disc whose reads never return, or a network share whose server
// is gone. Used by the import tests; run as
//
//   huxStallingFs <source folder> <mount point> <gate file> <reads|listings|everything> <limit
//   seconds> [<only path>]
//
// While the gate file exists, every read of a file (reads), every listing of a
// folder (listings) or every request (everything) waits until the gate is removed, or at most the
// limit, so that a test of code that does wait still ends; with an only path ("/IMAGES/S1/IM2"),
// only the requests on that path wait (one unreadable file). Each request that starts waiting
// prints "stalled <request> <path>" on its own line. Runs in the foreground and unmounts on
// SIGTERM.

#define FUSE_USE_VERSION 31

#include <fuse3/fuse.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {
std::string sourceRoot;
std::string gateFile;
// the requests that wait while the gate is set
enum class Stalled { Reads, Listings, Everything };
Stalled stalled = Stalled::Reads;
int limitSeconds = 10;
// when not empty, the only path whose requests wait
std::string onlyPath;

std::string real(const char *path)
{
    return sourceRoot + path;
}

// waits while the gate is set, and tells the test that it does
void stall(const char *request, const char *path, Stalled kind = Stalled::Everything)
{
    if ((kind != stalled && stalled != Stalled::Everything)
        || (!onlyPath.empty() && onlyPath != path) || ::access(gateFile.c_str(), F_OK) != 0)
        return;
    char line[4200];
    const int length = std::snprintf(line, sizeof line, "stalled %s %s\n", request, path);
    if (length > 0)
        (void)!::write(STDOUT_FILENO, line, size_t(std::min<int>(length, sizeof line - 1)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (::access(gateFile.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int result(int value)
{
    return value < 0 ? -errno : value;
}

void *onInit(fuse_conn_info *, fuse_config *config)
{
    // every request reaches us: nothing is answered from the kernel's caches
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->direct_io = 1;
    config->use_ino = 1;
    const char ready[] = "ready\n";
    (void)!::write(STDOUT_FILENO, ready, sizeof ready - 1);
    return nullptr;
}

int onGetattr(const char *path, struct stat *status, fuse_file_info *file)
{
    stall("getattr", path);
    return result(file ? ::fstat(int(file->fh), status) : ::lstat(real(path).c_str(), status));
}

int onReaddir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *,
              fuse_readdir_flags)
{
    stall("readdir", path, Stalled::Listings);
    DIR *folder = ::opendir(real(path).c_str());
    if (!folder)
        return -errno;
    while (const dirent *entry = ::readdir(folder)) {
        struct stat status = {};
        status.st_ino = entry->d_ino;
        status.st_mode = mode_t(entry->d_type) << 12;
        if (fill(buffer, entry->d_name, &status, 0, fuse_fill_dir_flags(0)))
            break;
    }
    ::closedir(folder);
    return 0;
}

int onOpen(const char *path, fuse_file_info *file)
{
    stall("open", path);
    const int fd = ::open(real(path).c_str(), file->flags);
    if (fd < 0)
        return -errno;
    file->fh = uint64_t(fd);
    return 0;
}

int onCreate(const char *path, mode_t mode, fuse_file_info *file)
{
    stall("create", path);
    const int fd = ::open(real(path).c_str(), file->flags, mode);
    if (fd < 0)
        return -errno;
    file->fh = uint64_t(fd);
    return 0;
}

int onRead(const char *path, char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    stall("read", path, Stalled::Reads);
    return result(int(::pread(int(file->fh), buffer, size, offset)));
}

int onWrite(const char *path, const char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    stall("write", path);
    return result(int(::pwrite(int(file->fh), buffer, size, offset)));
}

int onRelease(const char *, fuse_file_info *file)
{
    ::close(int(file->fh));
    return 0;
}

int onFsync(const char *path, int, fuse_file_info *file)
{
    stall("fsync", path);
    return result(::fsync(int(file->fh)));
}

int onStatfs(const char *path, struct statvfs *status)
{
    stall("statfs", path);
    return result(::statvfs(real(path).c_str(), status));
}

int onMkdir(const char *path, mode_t mode)
{
    stall("mkdir", path);
    return result(::mkdir(real(path).c_str(), mode));
}

int onUnlink(const char *path)
{
    stall("unlink", path);
    return result(::unlink(real(path).c_str()));
}

int onRmdir(const char *path)
{
    stall("rmdir", path);
    return result(::rmdir(real(path).c_str()));
}

int onRename(const char *from, const char *to, unsigned int flags)
{
    stall("rename", from);
    if (flags)
        return -EINVAL;
    return result(::rename(real(from).c_str(), real(to).c_str()));
}

int onChmod(const char *path, mode_t mode, fuse_file_info *file)
{
    stall("chmod", path);
    return result(file ? ::fchmod(int(file->fh), mode) : ::chmod(real(path).c_str(), mode));
}

int onTruncate(const char *path, off_t size, fuse_file_info *file)
{
    stall("truncate", path);
    return result(file ? ::ftruncate(int(file->fh), size) : ::truncate(real(path).c_str(), size));
}

int onUtimens(const char *path, const timespec times[2], fuse_file_info *file)
{
    stall("utimens", path);
    return result(file ? ::futimens(int(file->fh), times)
                       : ::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int onReadlink(const char *path, char *buffer, size_t size)
{
    stall("readlink", path);
    const ssize_t length = ::readlink(real(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: %s <source> <mount point> <gate file> <reads|listings|everything> "
                     "<limit> [<only path>]\n",
                     argv[0]);
        return 2;
    }
    sourceRoot = argv[1];
    gateFile = argv[3];
    if (std::strcmp(argv[4], "everything") == 0)
        stalled = Stalled::Everything;
    else if (std::strcmp(argv[4], "listings") == 0)
        stalled = Stalled::Listings;
    limitSeconds = std::atoi(argv[5]);
    if (argc == 7)
        onlyPath = argv[6];

    fuse_operations operations = {};
    operations.init = onInit;
    operations.getattr = onGetattr;
    operations.readdir = onReaddir;
    operations.open = onOpen;
    operations.create = onCreate;
    operations.read = onRead;
    operations.write = onWrite;
    operations.release = onRelease;
    operations.fsync = onFsync;
    operations.statfs = onStatfs;
    operations.mkdir = onMkdir;
    operations.unlink = onUnlink;
    operations.rmdir = onRmdir;
    operations.rename = onRename;
    operations.chmod = onChmod;
    operations.truncate = onTruncate;
    operations.utimens = onUtimens;
    operations.readlink = onReadlink;

    char *fuseArguments[] = { argv[0], argv[2], const_cast<char *>("-f"), const_cast<char *>("-o"),
                              const_cast<char *>("fsname=huxstall,max_threads=16") };
    return fuse_main(5, fuseArguments, &operations, nullptr);
}
