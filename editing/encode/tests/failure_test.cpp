// Exports that the disk, the folder or a kill stops: each says which file and
// why, and none leaves a file under the target's name or a part file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "run_program.h"
#include "test_media.h"

namespace {

using namespace encode_test;
using namespace orxa::encode;

// The helper program beside this test.
std::string writeClipProgram() {
    char self[4096] = {};
    ssize_t const n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? size_t(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + "encode_write_clip";
}

// A tmpfs of `bytes` mounted on a fresh folder (root only), unmounted when it goes.
class SmallDisk {
public:
    explicit SmallDisk(long bytes, bool readOnly = false) {
        std::string const options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", readOnly ? MS_RDONLY : 0,
                           options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string file(std::string const& name) const { return dir_.file(name); }
    std::string const& path() const { return dir_.path(); }

private:
    TempDir dir_;
    bool mounted_ = false;
};

// Pictures too big to compress into a small space: lossless 320x240 of the pattern.
Status writeLarge(std::string const& path) {
    Clip clip;
    clip.spec =
        clipSpec(path, "lossless", AV_PIX_FMT_YUV420P, {25, 1}, 320, 240, AV_SAMPLE_FMT_NONE);
    clip.frames = 50;
    return writeClip(clip);
}

TEST(DiskFull, OnASmallFilesystemStopsWithTheReasonAndRemovesThePartFile) {
    SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    std::string const target = disk.file("movie.mkv");
    Status const s = writeLarge(target);
    EXPECT_EQ(s.code, StatusCode::DiskFull) << s.message;
    EXPECT_NE(s.message.find(target), std::string::npos) << s.message;
    EXPECT_NE(s.message.find("disk is full"), std::string::npos) << s.message;
    EXPECT_TRUE(listFolder(disk.path()).empty());
}

TEST(DiskFull, OverTheFileSizeLimitStopsWithTheReasonAndRemovesThePartFile) {
    TempDir dir;
    std::string const target = dir.file("movie.mkv");
    ProgramResult const r =
        runProgram({writeClipProgram(), target, "lossless", "50", "320", "240"}, [] {
            // The kernel's answer to a write over the limit is SIGXFSZ unless ignored.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    if (r.exitCode == 127) GTEST_SKIP() << "the helper program did not start";
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("file too large|" + target), std::string::npos) << r.output;
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

TEST(Folder, ThatDoesNotExistIsNamed) {
    TempDir dir;
    std::string const target = dir.file("gone/movie.mp4");
    MovieWriter writer;
    Status const s = writer.open(clipSpec(target, "h264-fast", AV_PIX_FMT_YUV420P, {25, 1}));
    EXPECT_EQ(s.code, StatusCode::FolderMissing) << s.message;
    EXPECT_NE(s.message.find(dir.file("gone")), std::string::npos) << s.message;
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

TEST(Folder, OnAReadOnlyFilesystemIsNamedUnwritable) {
    SmallDisk disk(64 * 1024, true);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    MovieWriter writer;
    Status const s =
        writer.open(clipSpec(disk.file("movie.mp4"), "h264-fast", AV_PIX_FMT_YUV420P, {25, 1}));
    EXPECT_EQ(s.code, StatusCode::FolderUnwritable) << s.message;
    EXPECT_NE(s.message.find(disk.path()), std::string::npos) << s.message;
}

TEST(Folder, WithoutWritePermissionIsNamedUnwritable) {
    TempDir dir;
    std::string const folder = dir.file("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    chmod(dir.path().c_str(), 0755);
    // Root may write anywhere: the export runs as an ordinary user then.
    bool const root = geteuid() == 0;
    std::string const target = folder + "/movie.mp4";
    ProgramResult const r =
        runProgram({writeClipProgram(), target, "h264-fast", "5", "64", "48"}, [root] {
            if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        });
    if (r.exitCode == 126 || r.exitCode == 127) GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("folder not writable|cannot write in the folder " + folder),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(listFolder(folder).empty());
}

// A killed export leaves its part file, never a file under the target's name.
class Killed : public testing::TestWithParam<int> {};

TEST_P(Killed, AtAnyMomentLeavesNoFileUnderTheTargetName) {
    TempDir dir;
    std::string const target = dir.file("movie.mp4");
    int const killAfter = GetParam();
    ProgramResult const r = runProgram(
        {writeClipProgram(), target, "h264-fast", "100000", "64", "48"}, {},
        [&](std::string const& line) { return line == "frame " + std::to_string(killAfter); });
    EXPECT_EQ(r.signal, SIGKILL) << r.output;
    EXPECT_FALSE(exists(target));
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"movie.mp4.part"});
}

INSTANTIATE_TEST_SUITE_P(Moments, Killed, testing::Values(0, 7, 60, 400));

}  // namespace
