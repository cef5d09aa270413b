#include "files/model_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/queuing_system.h"
#include "stat/random_stat.h"
#include "stream/model_stream.h"

namespace {

// Reads one model record into a fresh model; null when the record is damaged.
std::unique_ptr<CQueuingSystem> ReadModel(ModelReader& in) {
    auto model = std::make_unique<CQueuingSystem>();
    if (!model->Load(in) || !in.Ok()) {
        return nullptr;
    }
    return model;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The model record opens with its name's tag, the name (a length byte and the bytes) and the
// description's tag. This is the most of the head that tells a model file from anything else.
constexpr size_t kHeadSize = 4 + 1 + 255 + 4;

// Whether the first bytes read can start a model file; a head shorter than the tags is left to
// the full reader.
bool HeadFits(const std::vector<uint8_t>& bytes) {
    auto tagAt = [&bytes](size_t at, const char* tag) {
        return bytes.size() < at + 4 || std::memcmp(bytes.data() + at, tag, 4) == 0;
    };
    return tagAt(0, "NAME") && (bytes.size() < 5 || tagAt(5 + size_t(bytes[4]), "DESC"));
}

// Reads the file through, at most limit bytes; false on a read error, a longer file, or a head
// that is not a model file's (then nothing more is read, however large the file).
bool ReadAll(int fd, std::vector<uint8_t>& bytes, size_t expected, size_t limit) {
    uint8_t buffer[65536];
    bool headChecked = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return headChecked || HeadFits(bytes);
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (!headChecked && bytes.size() >= kHeadSize) {
            if (!HeadFits(bytes)) {
                return false;
            }
            headChecked = true;
            bytes.reserve(std::min(expected, limit));
        }
        if (bytes.size() > limit) {
            return false;
        }
    }
}

// The mode a newly created file gets from the process's umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Saving through a symbolic link replaces the file it points to and keeps the link; a link to a
// file that does not exist yet creates that file. Follows chains of links as the system does;
// empty for a loop of links.
std::string SaveTarget(const std::string& path) {
    std::string target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return target;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
        if (n <= 0) {
            return target;
        }
        const std::string to(link, static_cast<size_t>(n));
        target = to.front() == '/' ? to : DirectoryOf(target) + "/" + to;
    }
    return {}; // a loop of links
}

// A name beside target that nothing uses yet, for the last step of the save.
std::string FreshName(const std::string& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long long mix = (static_cast<unsigned long long>(::getpid()) << 40) ^
                                   (static_cast<unsigned long long>(now.tv_nsec) << 8) ^
                                   (++counter * 2654435761u) ^ attempt;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name = target + ".";
    unsigned long long rest = mix;
    for (int i = 0; i < 6; ++i) {
        name += kDigits[rest % 62];
        rest /= 62;
    }
    return name;
}

// An unnamed file in dir (Linux O_TMPFILE): it vanishes with the process until it is linked in.
// Returns -1 where the file system or the system does not offer one.
int OpenUnnamed(const std::string& dir, mode_t mode) {
#ifdef O_TMPFILE
    return ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)dir;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives the unnamed file fd the name name; false when the name exists or linking fails.
bool LinkUnnamed(int fd, const std::string& name) {
    // An ordinary user may link a file through /proc; AT_EMPTY_PATH needs a privilege.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
#ifdef AT_EMPTY_PATH
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
#else
    return false;
#endif
}

enum class Placed { Done, Failed, CannotLink };

// Puts the complete unnamed file in target's place: linked straight in for a new file, else
// linked under a fresh name and renamed over target, which replaces it in one step.
Placed PlaceUnnamed(int fd, const std::string& target, bool exists) {
    if (!exists && LinkUnnamed(fd, target)) {
        return Placed::Done;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string name = FreshName(target, attempt);
        if (!LinkUnnamed(fd, name)) {
            if (errno == EEXIST) {
                continue;
            }
            return Placed::CannotLink;
        }
        if (::rename(name.c_str(), target.c_str()) == 0) {
            return Placed::Done;
        }
        ::unlink(name.c_str());
        return Placed::Failed;
    }
    return Placed::Failed;
}

// The new file takes the old one's owner and group where the user may give them (a privileged
// user, or a group the user belongs to), then its permissions.
void KeepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    (void)::fchmod(fd, old.st_mode & 07777);
}

bool WriteAndSync(int fd, const std::vector<uint8_t>& bytes, int& error) {
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// Closes the file, keeping the first error of the save.
bool CloseKeeping(int fd, int& error) {
    if (::close(fd) == 0) {
        return true;
    }
    if (error == 0) {
        error = errno;
    }
    return false;
}

enum class Saved { Done, Failed, Unavailable };

// The save through an unnamed file: a save cut short by a crash or a kill leaves nothing behind.
Saved SaveUnnamed(const std::string& dir, const std::string& target, const struct stat* old,
                  const std::vector<uint8_t>& bytes, int& error) {
    const int fd = OpenUnnamed(dir, old != nullptr ? (old->st_mode & 0777) : NewFileMode());
    if (fd < 0) {
        // No named file could be made there either.
        const bool refused = errno == EACCES || errno == EPERM || errno == EROFS ||
                             errno == ENOENT || errno == ENOTDIR || errno == ENOSPC ||
                             errno == EDQUOT;
        error = errno;
        return refused ? Saved::Failed : Saved::Unavailable;
    }
    if (old != nullptr) {
        KeepOwnerAndMode(fd, *old);
    }
    Placed placed = Placed::Failed;
    if (WriteAndSync(fd, bytes, error)) {
        placed = PlaceUnnamed(fd, target, old != nullptr);
        if (placed != Placed::Done) {
            error = errno;
        }
    }
    const bool closed = CloseKeeping(fd, error);
    if (placed == Placed::CannotLink) {
        return Saved::Unavailable; // e.g. without /proc: the named file below still works
    }
    return placed == Placed::Done && closed ? Saved::Done : Saved::Failed;
}

// The save through a named temporary file beside the target (the rename stays on one file
// system); a kill during the save leaves that file.
bool SaveNamed(const std::string& target, const struct stat* old, const std::vector<uint8_t>& bytes,
               int& error) {
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = errno;
        return false;
    }
    // mkstemp creates the file for its owner only; give it the old file's owner and permissions
    // (or the usual ones for a new file). Should that fail, it stays stricter.
    if (old != nullptr) {
        KeepOwnerAndMode(fd, *old);
    } else {
        (void)::fchmod(fd, NewFileMode());
    }
    bool ok = WriteAndSync(fd, bytes, error);
    ok = CloseKeeping(fd, error) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok;
}

} // namespace

std::vector<uint8_t> WriteModelBytes(CQueuingSystem& model, CQueuingSystem* experimentCopy) {
    std::vector<uint8_t> bytes;
    ModelWriter out(bytes);
    model.Save(out);
    if (experimentCopy != nullptr) {
        out.Tag("CNTS");
        experimentCopy->Save(out);
    }
    out.Tag("ENDF");
    return bytes;
}

namespace {

LoadResult ReadBothModels(const uint8_t* data, size_t size, std::unique_ptr<CQueuingSystem>& model,
                          std::unique_ptr<CQueuingSystem>& experimentCopy) {
    ModelReader in(data, size);
    std::unique_ptr<CQueuingSystem> first = ReadModel(in);
    // A model record must be followed by the end or by the experiment copy; anything else
    // means the file was cut or is not a model file.
    const bool end = first && in.Optional("ENDF");
    if (!first || (!end && !in.Expect("CNTS"))) {
        return LoadResult::ReadError;
    }
    std::unique_ptr<CQueuingSystem> copy;
    if (!end) {
        // A damaged copy is dropped and the model opens without it.
        copy = ReadModel(in);
        if (copy && !in.Expect("ENDF")) {
            copy.reset();
        }
    }
    model = std::move(first);
    experimentCopy = std::move(copy);
    return LoadResult::Ok;
}

} // namespace

LoadResult ReadModelBytes(const uint8_t* data, size_t size, std::unique_ptr<CQueuingSystem>& model,
                          std::unique_ptr<CQueuingSystem>& experimentCopy) {
    // A damaged file may claim sizes no memory holds; that is a read error, not the end of the
    // program.
    try {
        return ReadBothModels(data, size, model, experimentCopy);
    } catch (const std::bad_alloc&) {
        return LoadResult::ReadError;
    } catch (const std::length_error&) {
        return LoadResult::ReadError;
    }
}

namespace {

bool SaveFileBytesKeepingError(const std::string& path,
                               const std::function<std::vector<uint8_t>()>& bytes, int& error) {
    const std::string target = SaveTarget(path);
    struct stat old {};
    const bool exists = !target.empty() && ::stat(target.c_str(), &old) == 0;
    if (!exists && (target.empty() || errno != ENOENT)) {
        error = target.empty() ? ENOENT : errno;
        return false;
    }
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            error = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        // The save replaces the file's content only where the user may write that file: opening
        // it for writing (without truncating) asks the system, ACLs and read-only mounts included.
        const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            error = errno;
            return false;
        }
        const bool regular = ::fstat(probe, &old) == 0 && S_ISREG(old.st_mode);
        ::close(probe);
        if (!regular) {
            error = EINVAL;
            return false;
        }
    }
    // The new file is made beside the target: without a folder the user may write into, the
    // save cannot happen, and the bytes are not worth making.
    const std::string dir = DirectoryOf(target);
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = errno;
        return false;
    }
    const std::vector<uint8_t> content = bytes();
    const struct stat* kept = exists ? &old : nullptr;
    const Saved saved = SaveUnnamed(dir, target, kept, content, error);
    if (saved == Saved::Failed ||
        (saved == Saved::Unavailable && !SaveNamed(target, kept, content, error))) {
        return false;
    }
    // Make the new name itself durable; a failure here leaves a complete file either way.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace

bool SaveFileBytes(const std::string& path, const std::function<std::vector<uint8_t>()>& bytes,
                   int* systemError) {
    int error = 0;
    const bool saved = SaveFileBytesKeepingError(path, bytes, error);
    if (systemError != nullptr) {
        *systemError = saved ? 0 : error;
    }
    return saved;
}

bool SaveModelFile(const std::string& path, CQueuingSystem& model, CQueuingSystem* experimentCopy,
                   int* systemError) {
    return SaveFileBytes(
        path, [&] { return WriteModelBytes(model, experimentCopy); }, systemError);
}

LoadResult LoadModelFile(const std::string& path, std::unique_ptr<CQueuingSystem>& model,
                         std::unique_ptr<CQueuingSystem>& experimentCopy) {
    std::vector<uint8_t> bytes;
    const LoadResult result = ReadModelFileBytes(path, bytes);
    if (result != LoadResult::Ok) {
        return result;
    }
    return ReadModelBytes(bytes.data(), bytes.size(), model, experimentCopy);
}

LoadResult ReadModelFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return LoadResult::CannotOpen;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return LoadResult::CannotOpen;
    }
    // Even the largest model (250 objects with 250 request types and full histograms) stays
    // far below this; a bigger file is not a model file and is not read into memory.
    constexpr off_t kMaxFileSize = off_t(1) << 30;
    if (st.st_size > kMaxFileSize) {
        ::close(fd);
        return LoadResult::ReadError;
    }
    bytes.clear();
    bool read = false;
    try {
        read =
            ReadAll(fd, bytes, static_cast<size_t>(st.st_size), static_cast<size_t>(kMaxFileSize));
    } catch (const std::bad_alloc&) {
        read = false;
    }
    ::close(fd);
    return read ? LoadResult::Ok : LoadResult::ReadError;
}

std::string CannotOpenForReadingMessage(const std::string& path) {
    return "Невозможно открыть файл \"" + path + "\" для чтения.";
}

std::string ReadErrorMessage(const std::string& path) {
    return "Ошибка при чтении файла \"" + path + "\".";
}

std::string CannotOpenForWritingMessage(const std::string& path) {
    return "Невозможно открыть файл \"" + path + "\" для записи.";
}

std::string SaveFailedMessage(const std::string& path, int systemError) {
    // A file that could be made but not written in full is no longer "cannot be opened".
    const bool written = systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG ||
                         systemError == EIO;
    const std::string first =
        written ? "Ошибка при записи файла \"" + path + "\"." : CannotOpenForWritingMessage(path);
    switch (systemError) {
    case 0:
        return first;
    case ENOSPC:
        return first + "\nНа диске не осталось места.";
    case EDQUOT:
        return first + "\nИсчерпана дисковая квота.";
    case EFBIG:
        return first + "\nФайл больше, чем позволено записать.";
    case EIO:
        return first + "\nОшибка ввода-вывода на диске.";
    case EROFS:
        return first + "\nФайловая система доступна только для чтения.";
    case EACCES:
    case EPERM:
        return first + "\nНет прав на запись в этот файл или в его папку.";
    case ENOENT:
    case ENOTDIR:
        return first + "\nТакой папки нет.";
    case EISDIR:
        return first + "\nЭто папка, а не файл.";
    case EINVAL:
        return first + "\nЭто не обычный файл.";
    case ENAMETOOLONG:
        return first + "\nСлишком длинное имя файла.";
    default:
        return first + "\nОшибка системы: " + std::strerror(systemError) + ".";
    }
}

void PlaceUnplacedObjects(CQueuingSystem& model) {
    auto position = [] {
        return std::max<int32_t>(1, static_cast<int32_t>(RandomUniform() * 500));
    };
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        CQSObject& object = *model.Object(i);
        if (object.x == 0) {
            object.x = position();
        }
        if (object.y == 0) {
            object.y = position();
        }
    }
}
