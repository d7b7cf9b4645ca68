#include "core/FileAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zmt {

namespace {

// Room left in a file name for the temporary's prefix and suffix (".", the marker, a
// process id, "-XXXXXX") within the 255 bytes a name may have.
constexpr std::size_t kMaxTemporaryBaseBytes = 200;
// A new file's mode before the umask, as for any file a program creates.
constexpr mode_t kNewFileMode = 0666;
// What is assumed when the umask cannot be learnt.
constexpr mode_t kFallbackUmask = 022;

bool Fail(std::string* error, const std::string& path, const std::string& reason) {
    if (error) *error = path + ": " + reason;
    return false;
}

// The process's umask, read without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return kFallbackUmask;
}

// The process id in a save temporary's name ".<name>.zmt-save-<pid>-XXXXXX", or 0.
pid_t TemporaryOwner(const std::string& name) {
    if (name.empty() || name[0] != '.') return 0;
    const std::size_t at = name.rfind(kSaveTemporaryMarker);
    if (at == std::string::npos) return 0;
    const std::size_t digits = at + kSaveTemporaryMarker.size();
    const std::size_t dash = name.find('-', digits);
    if (dash == std::string::npos || dash == digits || name.size() - dash != 7) return 0;
    long pid = 0;
    for (std::size_t i = digits; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 1L << 30) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return static_cast<pid_t>(pid);
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Syncs the folder after a rename into it. Filesystems that cannot sync a folder (EINVAL)
// keep their entries by other means and are not a failure.
bool SyncFolder(const std::string& folder, const std::string& path, std::string* error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(error, path, std::string("folder not synced: ") + std::strerror(errno));
    int rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR) rc = ::fsync(fd);
    const int why = errno;
    ::close(fd);
    if (rc != 0 && why != EINVAL) {
        return Fail(error, path, std::string("folder not synced: ") + std::strerror(why));
    }
    return true;
}

}  // namespace

FileRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& out,
                         std::string* error) {
    out.clear();
    // 1. Opened without blocking: a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const bool missing = errno == ENOENT;
        Fail(error, path, std::strerror(errno));
        return missing ? FileRead::Missing : FileRead::CannotOpen;
    }
    // 2. A regular file, no larger than the limit, before a byte is read.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(error, path, "not a regular file");
        return FileRead::NotRegular;
    }
    const std::string tooLarge = "the file is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        Fail(error, path, tooLarge);
        return FileRead::TooLarge;
    }
    // 3. The bytes, never more than the limit even if the file grows meanwhile.
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string reason = std::strerror(errno);
            ::close(fd);
            out.clear();
            Fail(error, path, reason);
            return FileRead::ReadFailed;
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            out.clear();
            Fail(error, path, tooLarge);
            return FileRead::TooLarge;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return FileRead::Ok;
}

bool IsRegularFile(const std::string& path, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Fail(error, path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Fail(error, path, "not a regular file");
    return true;
}

int RemoveStaleSaveTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = TemporaryOwner(name);
        if (owner <= 0 || owner == ::getpid()) continue;
        // A process that still runs may be saving right now.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    const fs::path target(path);
    std::error_code ec;
    if (fs::is_directory(target, ec)) return Fail(error, path, "is a folder");
    const std::string name = target.filename().string();
    if (name.empty()) return Fail(error, path, "no file name");
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";

    // 1. What earlier saves into this folder left behind when they were killed.
    RemoveStaleSaveTemporaries(folder);

    // 2. The temporary, recognisable by its name.
    std::string temp = folder + "/." + name.substr(0, kMaxTemporaryBaseBytes) +
                       std::string(kSaveTemporaryMarker) + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return Fail(error, path, std::strerror(errno));
    auto abandon = [&](const std::string& reason) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, path, reason);
    };

    // 3. The mode, owner and group of the file it replaces (owner first: a change of owner
    //    clears set-id bits); a new file gets what the umask allows.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither is the user's to give: the file stays the user's own.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0) return abandon(std::strerror(errno));
    } else if (::fchmod(fd, kNewFileMode & ~CurrentUmask()) != 0) {
        return abandon(std::strerror(errno));
    }

    // 4. The bytes, on disk before the rename.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) return abandon(std::strerror(errno));
    if (::close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return Fail(error, path, reason);
    }
    // 5. In place of the old file, whole.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return Fail(error, path, reason);
    }
    // 6. The rename itself on disk: the folder's entry is synced too, else a power cut can
    //    bring back the old file (or none) although the save said it was done.
    return SyncFolder(folder, path, error);
}

}  // namespace zmt
