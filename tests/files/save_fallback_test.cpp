// The save through a named temporary file, which is taken where no unnamed file can be made or
// linked in: forced in a child process whose system calls a seccomp filter refuses.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArch = 0; // the test is skipped
#endif

// The kernel's own bit of O_TMPFILE (the rest of it is O_DIRECTORY).
constexpr uint32_t kTmpFileBit = 020000000;
static_assert((O_TMPFILE & kTmpFileBit) != 0);

// A system call the filter refuses with an error: always, or when an argument has a bit of mask.
struct Refusal {
    long call;
    int argument; // -1: any arguments
    uint32_t mask;
    int error;
};

std::vector<Refusal> NoUnnamedFile() {
    std::vector<Refusal> refused{{SYS_openat, 2, kTmpFileBit, EOPNOTSUPP}};
#ifdef SYS_open
    refused.push_back({SYS_open, 1, kTmpFileBit, EOPNOTSUPP});
#endif
    return refused;
}

std::vector<Refusal> NoLink() {
    std::vector<Refusal> refused{{SYS_linkat, -1, 0, EPERM}};
#ifdef SYS_link
    refused.push_back({SYS_link, -1, 0, EPERM});
#endif
    return refused;
}

std::vector<Refusal> NoRename() {
    std::vector<Refusal> refused{{SYS_renameat, -1, 0, EIO}, {SYS_renameat2, -1, 0, EIO}};
#ifdef SYS_rename
    refused.push_back({SYS_rename, -1, 0, EIO});
#endif
    return refused;
}

// Installs the filter in this process for good; false when the system has none.
bool Refuse(const std::vector<Refusal>& refusals) {
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    for (const Refusal& r : refusals) {
        const uint32_t refuse = SECCOMP_RET_ERRNO | (uint32_t(r.error) & SECCOMP_RET_DATA);
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        if (r.argument < 0) {
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(r.call), 0, 1));
        } else {
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(r.call), 0, 3));
            // The low half of the argument, on these little-endian machines.
            program.push_back(BPF_STMT(
                BPF_LD | BPF_W | BPF_ABS,
                uint32_t(offsetof(seccomp_data, args) + sizeof(uint64_t) * size_t(r.argument))));
            program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, r.mask, 0, 1));
        }
        program.push_back(BPF_STMT(BPF_RET | BPF_K, refuse));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

struct FallbackCase {
    const char* name;
    bool noUnnamedFile; // else no link for it
    bool renameFails;
    bool writeCut; // by the file-size limit
    bool oldFile;
    bool saved;
};

void PrintTo(const FallbackCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveFallback : public ::testing::TestWithParam<FallbackCase> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("smo_fallback_" + std::to_string(::getpid()) + "_" + GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "model.qsf").string();
        model_.AddRequestType("A");
        CGenerator* g = model_.AddGenerator("G");
        g->AddType(0);
        g->typeProbs[0] = 1.0f;
        CDispose* d = model_.AddDispose("D");
        model_.AddLink(g->index, d->index);
        model_.description.assign(4096, 'x');
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // In a child process: 0 not saved, 1 saved, 2 no filter, 3 the refusals not in force.
    int SaveRefused(const FallbackCase& c) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<Refusal> refused = c.noUnnamedFile ? NoUnnamedFile() : NoLink();
            if (c.renameFails) {
                const std::vector<Refusal> rename = NoRename();
                refused.insert(refused.end(), rename.begin(), rename.end());
            }
            if (!Refuse(refused))
                ::_exit(2);
            const bool inForce =
                c.noUnnamedFile
                    ? ::open(dir_.c_str(), O_TMPFILE | O_WRONLY, 0600) < 0 && errno == EOPNOTSUPP
                    : ::linkat(AT_FDCWD, "/nonexistent-a", AT_FDCWD, "/nonexistent-b", 0) < 0 &&
                          errno == EPERM;
            if (!inForce)
                ::_exit(3);
            if (c.writeCut) {
                std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit {};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = 100;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::_exit(SaveModelFile(path_, model_, nullptr) ? 1 : 0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    fs::path dir_;
    std::string path_;
    CQueuingSystem model_;
};

// A failed save leaves the folder as it was: the old file whole, and no temporary file beside
// it. A save that works leaves only the new file.
TEST_P(SaveFallback, LeavesNoFileBehind) {
    const FallbackCase& c = GetParam();
    if (kArch == 0)
        GTEST_SKIP() << "no seccomp filter written for this machine";
    if (c.oldFile)
        std::ofstream(path_, std::ios::binary) << "old model";
    const int code = SaveRefused(c);
    if (code == 2)
        GTEST_SKIP() << "the system has no seccomp filters";
    ASSERT_NE(code, 3) << "the refused calls still work";
    EXPECT_EQ(code, c.saved ? 1 : 0);
    if (c.saved) {
        const std::vector<uint8_t> bytes = WriteModelBytes(model_, nullptr);
        EXPECT_EQ(Contents(), std::string(bytes.begin(), bytes.end()));
    } else if (c.oldFile) {
        EXPECT_EQ(Contents(), "old model");
    }
    const bool fileThere = c.saved || c.oldFile;
    EXPECT_EQ(Names(), fileThere ? std::set<std::string>{"model.qsf"} : std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SaveFallback,
    ::testing::Values(FallbackCase{"NoUnnamedFileNewFileWriteCut", true, false, true, false, false},
                      FallbackCase{"NoUnnamedFileWriteCut", true, false, true, true, false},
                      FallbackCase{"NoUnnamedFileRenameRefused", true, true, false, true, false},
                      FallbackCase{"NoLinkNewFileRenameRefused", false, true, false, false, false},
                      FallbackCase{"NoLinkRenameRefused", false, true, false, true, false},
                      FallbackCase{"NoUnnamedFileSaved", true, false, false, true, true},
                      FallbackCase{"NoLinkNewFileSaved", false, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
