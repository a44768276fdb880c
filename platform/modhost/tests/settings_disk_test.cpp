// The settings file as a user's system may leave it: unreadable, a symbolic
// link kept by a dotfile manager, in a folder the program has to create.

#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <functional>

#include "intern_pool.h"
#include "paths.h"
#include "settings_store.h"
#include "test_support.h"

namespace mh {
namespace {

// Checks the store against real file system states: a settings.ini that can't be read, one that is
// a symbolic link, and private folders created under several umasks. The unreadable cases arrange
// a folder, take a snapshot, run the store in a child process without root rights and compare the
// snapshot again. The child answers through its exit code, because a failure recorded in its copy
// of the test framework wouldn't reach the parent. The link cases save through the link, then look
// at the link, its target and both folders.
constexpr uid_t kNobody = 65534;

// What a folder holds, down to each entry's inode, mode, size, time and link
// text: equal snapshots mean nothing in it was written, replaced or added.
std::string snapshot(const std::string& folder) {
    std::string out;
    for (const std::string& name : test::entries(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat describes a link itself, not its target, so a link replaced by a plain file shows
        // up as a changed mode and inode.
        if (lstat(path.c_str(), &st) != 0) continue;
        // The inode gives away a file replaced by rename even when its bytes are the same; the
        // nanoseconds give away a rewrite within the same second.
        out += name + " ino=" + std::to_string(st.st_ino) + " mode=" + std::to_string(st.st_mode) +
               " size=" + std::to_string(st.st_size) +
               " mtime=" + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec);
        if (S_ISLNK(st.st_mode)) {
            char target[4096] = {};
            // readlink adds no terminator and returns -1 on failure, so the length comes from its
            // result, raised to 0 before the cast would turn -1 into a huge size.
            out += " -> " +
                   std::string(target, static_cast<size_t>(std::max<ssize_t>(
                                           0, readlink(path.c_str(), target, sizeof target))));
        }
        // The mode comes from lstat, so links to folders are not entered and a loop of links can't
        // make this recurse forever.
        if (S_ISDIR(st.st_mode)) out += " {" + snapshot(path) + "}";
        out += "\n";
    }
    return out;
}

bool giveToNobody(const std::string& folder) {
    // FTW_PHYS and lchown both act on links themselves, so nothing outside the folder changes
    // owner. A nonzero result from the callback ends the walk, which makes one failed lchown fail
    // the whole call.
    return nftw(
               folder.c_str(),
               [](const char* path, const struct stat*, int, FTW*) {
                   return lchown(path, kNobody, kNobody);
               },
               16, FTW_PHYS) == 0;
}

// Runs `body` in a child process and gives its exit code. Root reads any file
// whatever its mode, so a root test first hands the folder to an ordinary
// user and the child becomes that user.
int runAsUser(const std::string& folder, const std::function<int()>& body) {
    // Codes 100 to 103 mark trouble in this helper. They stay apart from the bodies' own results,
    // whose bits add up to 63 at most (1+2+4+8+16+32).
    const bool root = geteuid() == 0;
    if (root && !giveToNobody(folder)) return 100;
    const pid_t pid = fork();
    if (pid < 0) return 101;
    if (pid == 0) {
        // The order matters: groups and group id have to change while the process is still root,
        // since setuid gives up the right to change them.
        if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(102);
        // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
        // otherwise run or print a second time.
        _exit(body());
    }
    int status = 0;
    // A child killed by a signal has no exit code, so a crash in the body comes back as 103 and
    // not as a pass.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 103;
    return WEXITSTATUS(status);
}

// A settings file that is there but cannot be read, in each way it can happen.
struct UnreadableCase {
    const char* name;
    std::function<void(const std::string& folder)> arrange;
};

const char kUserValues[] = "[General]\nlanguage=zh-CN.ini\nui.skin=native\ntrackdesk.autoplay=0\n";

class SettingsUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(SettingsUnreadable, RunsOnDefaultsAndNeverSavesOverTheFile) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string file = folder + "/settings.ini";
    GetParam().arrange(folder);
    // Taken before runAsUser may change the owner. The snapshot records neither owner nor change
    // time, so that step doesn't count as a difference.
    const std::string before = snapshot(folder);

    // Each failed expectation sets one bit of the child's exit code.
    const int failures = runAsUser(folder, [&file] {
        InternPool pool;
        SettingsStore store(file, pool);
        std::vector<std::string> reports;
        // The reporter is set after the constructor has run, yet the failed read has to be among
        // the messages checked below.
        store.setReporter([&](int, const std::string& m) { reports.push_back(m); });
        int bits = 0;
        if (!store.fileUnreadable()) bits |= 1;
        bool found = false;
        store.get("language", &found);
        if (found) bits |= 2;
        store.set("language", "en-US.ini");  // a default written on first read
        // Changes still work in memory for this run, although save() has to return false.
        if (store.get("language", nullptr) != "en-US.ini") bits |= 4;
        if (store.save()) bits |= 8;
        std::string all;
        for (const std::string& r : reports) all += r + "\n";
        if (!test::contains(all, "cannot read " + file)) bits |= 16;
        if (!test::contains(all, "not saved")) bits |= 32;
        return bits;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(snapshot(folder), before) << "nothing written, replaced or added";
}

// ASSERT macros return from the function they stand in, which must return void. A failure here
// ends this helper alone; the caller goes on.
void chmodOrFail(const std::string& path, mode_t mode) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SettingsUnreadable,
    ::testing::Values(
        UnreadableCase{"NoReadPermission",
                       [](const std::string& folder) {
                           test::writeText(folder + "/settings.ini", kUserValues);
                           chmodOrFail(folder + "/settings.ini", 0);
                       }},
        UnreadableCase{"LinkToAFileWithoutReadPermission",
                       [](const std::string& folder) {
                           test::writeText(folder + "/real.ini", kUserValues);
                           // Write permission without read permission: the target could be opened
                           // for writing, so the failed read itself has to stop the save.
                           chmodOrFail(folder + "/real.ini", 0200);
                           ASSERT_EQ(symlink("real.ini", (folder + "/settings.ini").c_str()), 0);
                       }},
        UnreadableCase{"Folder",
                       [](const std::string& folder) {
                           ASSERT_EQ(mkdir((folder + "/settings.ini").c_str(), 0700), 0);
                           test::writeText(folder + "/settings.ini/inside", "x");
                       }},
        UnreadableCase{"Fifo",
                       [](const std::string& folder) {
                           // Opening a FIFO for reading normally blocks until a writer comes, and
                           // none does here, so a plain blocking open would hang the test.
                           ASSERT_EQ(mkfifo((folder + "/settings.ini").c_str(), 0600), 0);
                       }},
        UnreadableCase{"LinkLoop",
                       [](const std::string& folder) {
                           ASSERT_EQ(symlink("loop.ini", (folder + "/settings.ini").c_str()), 0);
                           // Each link names the other, so opening either fails, while lstat and
                           // readlink still work for the snapshot.
                           ASSERT_EQ(symlink("settings.ini", (folder + "/loop.ini").c_str()), 0);
                       }}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

TEST(SettingsUnreadableContent, FileIsByteForByteAsBeforeOnceReadableAgain) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string file = folder + "/settings.ini";
    test::writeText(file, kUserValues);
    chmodOrFail(file, 0);
    EXPECT_EQ(runAsUser(folder,
                        [&file] {
                            InternPool pool;
                            SettingsStore store(file, pool);
                            store.set("language", "en-US.ini");
                            store.set("recent.0", "/home/me/movie.mp4");
                            store.clear();
                            // Zero means the save was refused. Even clear(), which needs nothing
                            // from the old content, must not empty a file that couldn't be read.
                            return store.save() ? 1 : 0;
                        }),
              0);
    chmodOrFail(file, 0600);
    EXPECT_EQ(test::readText(file), kUserValues);
}

// settings.ini as a link: the link stays, the file it names is updated.
struct LinkCase {
    const char* name;
    const char* link;        // the link's text; "ABS" stands for <folder>/dots/settings.ini
    const char* secondLink;  // a further link at dots/link.ini, or null
    bool targetExists;
};

class SettingsThroughLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SettingsThroughLink, TargetIsUpdatedAndTheLinkKept) {
    const LinkCase c = GetParam();
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string config = root + "/config", dots = root + "/dots";
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dots.c_str(), 0700), 0);
    const std::string target = dots + "/settings.ini";
    if (c.targetExists) test::writeText(target, "[General]\nlanguage=zh-CN.ini\n");
    const std::string linkText = std::string(c.link) == "ABS" ? target : c.link;
    ASSERT_EQ(symlink(linkText.c_str(), (config + "/settings.ini").c_str()), 0);
    // In the Chain case config/settings.ini leads to dots/link.ini, whose text "settings.ini"
    // counts from dots, the folder holding that link. Resolved from config it would point back at
    // the first link.
    if (c.secondLink) {
        ASSERT_EQ(symlink(c.secondLink, (dots + "/link.ini").c_str()), 0);
    }

    InternPool pool;
    SettingsStore store(config + "/settings.ini", pool);
    store.set("ui.skin", "native");
    EXPECT_TRUE(store.save());

    struct stat st {};
    ASSERT_EQ(lstat((config + "/settings.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The zeroed buffer supplies the terminator that readlink leaves out, so the text can be read
    // as a C string below.
    char text[4096] = {};
    ASSERT_GT(readlink((config + "/settings.ini").c_str(), text, sizeof text), 0);
    EXPECT_EQ(std::string(text), linkText);
    // The link has to be the sole entry: a temporary or lock file left in its folder would fail
    // this.
    EXPECT_EQ(test::entries(config), std::vector<std::string>{"settings.ini"});

    EXPECT_EQ(test::readText(target), c.targetExists
                                          ? "[General]\nlanguage=zh-CN.ini\nui.skin=native\n"
                                          : "[General]\nui.skin=native\n");
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<std::string> expected{"settings.ini"};
    // The comparison minds the order of names, and link.ini sorts before settings.ini.
    if (c.secondLink) expected.insert(expected.begin(), "link.ini");
    EXPECT_EQ(test::entries(dots), expected) << "no file left beside the target";
}

INSTANTIATE_TEST_SUITE_P(
    Links, SettingsThroughLink,
    ::testing::Values(LinkCase{"Absolute", "ABS", nullptr, true},
                      LinkCase{"Relative", "../dots/settings.ini", nullptr, true},
                      LinkCase{"Chain", "../dots/link.ini", "settings.ini", true},
                      LinkCase{"TargetNotYetThere", "../dots/settings.ini", nullptr, false}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// The settings folder and each parent the program creates are the user's
// alone, whatever the umask; a folder that already exists keeps its mode.
class PrivateFolders : public ::testing::TestWithParam<mode_t> {};

TEST_P(PrivateFolders, CreatedFoldersAreUserOnly) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    ASSERT_EQ(mkdir((base + "/shared").c_str(), 0755), 0);
    // The umask in force may have cut bits from the mode given to mkdir; chmod sets exactly 0755.
    chmodOrFail(base + "/shared", 0755);
    const mode_t old = umask(GetParam());
    const bool made = paths::makePrivateDirs(base + "/shared/config/OrxAVEdit");
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(old);
    ASSERT_TRUE(made);
    for (const char* sub : {"/shared/config", "/shared/config/OrxAVEdit"}) {
        struct stat st {};
        ASSERT_EQ(stat((base + sub).c_str(), &st), 0);
        // The mask 07777 takes in the set-id and sticky bits too, so none of them may be set
        // either.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << sub;
    }
    struct stat st {};
    ASSERT_EQ(stat((base + "/shared").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// Under 0277 a plain mkdir with 0700 gives 0500: the user loses write permission and, unless root,
// can't create the second folder inside the first. Under 0000 nothing is cut, so the mode has to
// come from the code.
INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFolders, ::testing::Values(0000, 0022, 0077, 0277));

}  // namespace
}  // namespace mh
