// orxrender's failures: each ends with its exit code and one line on stderr
// that names what is wrong, and leaves no file behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "child_process.h"
#include "compose_projects.h"
#include "orxt/otio_file.h"
#include "test_project.h"

namespace orxrender_test {
namespace {

using orxr_test::media;

// The folder of one case: a good project, a malformed one, projects whose
// source is missing, damaged or cut short, and a file already at a target.
class Fixture {
public:
    // Writes every file the cases need before orxrender runs. gone.mp4 is named in a project but
    // never created, and good.otio is 20 frames long, which the case with range 5-21 relies on.
    Fixture() {
        save("good.otio", orxr_test::makeProject({{media("render_25.mp4"), 0, 20}}));
        save("missing.otio", orxr_test::makeProject({{path("gone.mp4"), 0, 20}}));
        save("damaged.otio", orxr_test::makeProject({{media("render_damaged.mp4"), 0, 20}}));
        QFile source(QString::fromStdString(media("render_2997.mkv")));
        source.open(QIODevice::ReadOnly);
        QFile cut(QString::fromStdString(path("short.mkv")));
        cut.open(QIODevice::WriteOnly);
        // The first half of a real movie: the project asks for 70 frames that the file no longer
        // holds in full.
        cut.write(source.read(source.size() / 2));
        cut.close();
        save("short.otio", orxr_test::makeProject({{path("short.mkv"), 0, 70}}));
        QFile bad(QString::fromStdString(path("bad.otio")));
        bad.open(QIODevice::WriteOnly);
        // The JSON stops in the middle of an object, so it cannot be parsed.
        bad.write("{\"OTIO_SCHEMA\": \"Timeline.1\", \"tracks\": ");
        bad.close();
        // Several tracks: a picture that is no picture, a transform of no
        // size (which the model would refuse), a transition longer than its clips.
        orxt::Project picture = orxr_test::baseProject(20);
        orxr_test::addVideoTrackOf(picture, {orxr_test::clipOf(picture, media("render_bad.png"), 0,
                                                               20, orxt::MediaKind::Image)});
        save("picture.otio", picture);
        orxt::Project flat = orxr_test::baseProject(20);
        orxt::Clip none = orxr_test::clipOf(flat, media("render_b.mp4"), 0, 20);
        none.transform = orxr_test::box(0, 0, 0, 1);
        orxr_test::addVideoTrackOf(flat, {none});
        save("flat.otio", flat);
        orxt::Project longer = orxr_test::baseProject(0);
        orxt::Transition transition;
        // 30 frames on either side of the cut, while the clips around it are 10 frames long.
        transition.inOffset = transition.outOffset = 30;
        longer.editTrack(0).items = {orxr_test::clipOf(longer, media("render_25.mp4"), 90, 10),
                                     transition,
                                     orxr_test::clipOf(longer, media("render_b.mp4"), 0, 10)};
        save("longer.otio", longer);
        QFile taken(QString::fromStdString(path("taken.mp4")));
        taken.open(QIODevice::WriteOnly);
        taken.write("keep me");
    }
    std::string path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    // Only a leading "@" is replaced, so both arguments and expected messages can name files in a
    // folder whose path is known only at run time: "@o.mp4" becomes that folder's o.mp4.
    std::string expand(const std::string& arg) const {
        return arg.rfind("@", 0) == 0 ? path(arg.substr(1)) : arg;
    }
    // Names of regular files in QDir's default order, by name, so two listings can be compared
    // directly.
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files); }

private:
    // A separate void function because ASSERT_TRUE returns from the function it stands in, which a
    // constructor does not allow. A failed save marks the test as failed, but the constructor goes
    // on.
    void save(const char* name, const orxt::Project& p) {
        ASSERT_TRUE(orxt::saveProject(p, QString::fromStdString(path(name))).ok());
    }
    // Removes the folder and everything in it when the fixture goes out of scope.
    QTemporaryDir dir_;
};

// One row of the table below: a command line and how it must fail.
struct Failure {
    const char* name;
    std::vector<std::string> args;  // "@name": a file of the case's folder
    int exitCode;
    std::string message;  // a part of the line on stderr
};

class OrxrenderErrors : public testing::TestWithParam<Failure> {};

TEST_P(OrxrenderErrors, EndWithACodeAndOneLine) {
    Fixture fixture;
    // Taken after the fixture has written its files, so any difference later comes from the run.
    const QStringList before = fixture.files();
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) args.push_back(fixture.expand(a));
    Outcome run = runOrxrender(args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    ASSERT_FALSE(run.err.empty());
    // The first newline must be the last character, which means exactly one line, and a finished
    // one. The check for empty output above keeps size() - 1 from wrapping round.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.err.rfind("orxrender: ", 0), 0u) << run.err;
    // The message is expanded like the arguments, so "@gone.mp4: " expects the full path in the
    // error.
    EXPECT_NE(run.err.find(fixture.expand(GetParam().message)), std::string::npos) << run.err;
    // A partial output left under any name would show up here as an extra entry.
    EXPECT_EQ(fixture.files(), before) << "nothing written, nothing left";
}

// Exit code 2 stands for a command line that parseOptions or parseRange refuses, 1 for what fails
// later, with the project, the target, the preset or a source. That is why range 9-3 gives 2 but
// 5-21, well formed and only too long for the project, gives 1. The names become part of the test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, OrxrenderErrors,
    testing::Values(
        Failure{
            "UnknownOption", {"@good.otio", "-o", "@o.mp4", "--fast"}, 2, "unknown option --fast"},
        Failure{"NoOutput", {"@good.otio"}, 2, "no output given"},
        Failure{"NoProject", {"-o", "@o.mp4"}, 2, "no project given"},
        Failure{"BadRange",
                {"@good.otio", "-o", "@o.mp4", "--range", "9-3"},
                2,
                "--range 9-3 is not IN-OUT"},
        Failure{"RangePastTheEnd",
                {"@good.otio", "-o", "@o.mp4", "--range", "5-21"},
                1,
                "ends after the project"},
        Failure{"MissingProject",
                {"@nothere.otio", "-o", "@o.mp4"},
                1,
                "@nothere.otio: the project does not exist"},
        Failure{"MalformedProject", {"@bad.otio", "-o", "@o.mp4"}, 1, "@bad.otio: "},
        Failure{"TargetExists",
                {"@good.otio", "-o", "@taken.mp4"},
                1,
                "@taken.mp4: the file exists (give --overwrite"},
        Failure{"UnknownPreset", {"@good.otio", "-o", "@o.mp4", "--preset", "best"}, 1, "best"},
        Failure{"LosslessIntoMp4",
                {"@good.otio", "-o", "@o.mp4", "--preset", "lossless"},
                1,
                "lossless"},
        Failure{"UnknownContainer", {"@good.otio", "-o", "@o.avi"}, 1, "o.avi"},
        Failure{"MissingFolder", {"@good.otio", "-o", "@no/o.mp4"}, 1, "no"},
        Failure{"MissingSource",
                {"@missing.otio", "-o", "@o.mp4"},
                1,
                "@gone.mp4: the file does not exist"},
        Failure{"DamagedSource", {"@damaged.otio", "-o", "@o.mp4"}, 1, "render_damaged.mp4: "},
        Failure{"SourceCutShort", {"@short.otio", "-o", "@o.mp4"}, 1, "@short.mkv: ends at "},
        Failure{"PictureThatDoesNotDecode",
                {"@picture.otio", "-o", "@o.mp4"},
                1,
                "render_bad.png: the picture cannot be read"},
        Failure{"TransformOfNoSize", {"@flat.otio", "-o", "@o.mp4"}, 1, "size"},
        Failure{"TransitionLongerThanItsClips",
                {"@longer.otio", "-o", "@o.mp4"},
                1,
                "render_25.mp4: ends at "}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

// A tmpfs of 64 kB (root only): the disk fills during the export.
TEST(OrxrenderDiskFull, SaysSoAndLeavesNoPartFile) {
    // The project and its files stay in the fixture's own folder; only the output goes to the
    // small disk.
    Fixture fixture;
    QTemporaryDir disk;
    // Mounting needs privileges, so an ordinary user's run skips the test instead of failing it.
    if (::mount("tmpfs", disk.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    Outcome run = runOrxrender({fixture.path("good.otio"), "-o",
                                disk.filePath("o.mkv").toStdString(), "--preset", "lossless"});
    // Listed before the unmount, which would uncover the empty folder beneath and make the last
    // check pass whatever was left. The expectations wait until after it, so the disk is gone
    // before anything is judged.
    const QStringList left = QDir(disk.path()).entryList(QDir::Files);
    ::umount2(disk.path().toLocal8Bit().constData(), MNT_DETACH);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("disk"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// A file size limit of 64 kB (ulimit -f): the write that passes it fails with
// EFBIG rather than the signal ending the program.
TEST(OrxrenderFileSizeLimit, SaysSoAndLeavesNoPartFile) {
    // Has to come before the limit is lowered, because this process writes the fixture's files and
    // would fall under the limit itself.
    Fixture fixture;
    QTemporaryDir out;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without privileges after the run.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);  // the child inherits it
    Outcome run = runOrxrender({fixture.path("good.otio"), "-o",
                                out.filePath("o.mkv").toStdString(), "--preset", "lossless"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends a process that writes past the limit. Zero here shows that the child
    // outlived it and could report the failed write.
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("file size limit"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // The output has a folder of its own, so anything found in it was left by the run.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace orxrender_test
