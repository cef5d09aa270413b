#include "files/model_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/queuing_system.h"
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

bool ReadAll(int fd, std::vector<uint8_t>& bytes) {
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

// The mode a newly created file gets from the process's umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string SaveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            return resolved;
        }
    }
    return path;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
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

bool SaveModelFile(const std::string& path, CQueuingSystem& model, CQueuingSystem* experimentCopy) {
    const std::vector<uint8_t> bytes = WriteModelBytes(model, experimentCopy);
    const std::string target = SaveTarget(path);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        return false;
    }
    // A fresh, unpredictable name beside the target, so the rename stays on one file system.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp creates the file for its owner only; give it the old file's permissions (or the
    // usual ones for a new file). Should that fail, the stricter permissions are kept.
    (void)::fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode());
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dir = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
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
    const int fd = ::open(path.c_str(), O_RDONLY);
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
        bytes.reserve(static_cast<size_t>(st.st_size));
        read = ReadAll(fd, bytes) && bytes.size() <= static_cast<size_t>(kMaxFileSize);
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
