// A movie is written to NAME.part and becomes NAME only when it is complete:
// a failure, a cancel or an unfinished writer leaves neither file, and a file
// already at the target is kept unless overwriting was asked for.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "test_media.h"

namespace {

using namespace encode_test;
using namespace orxa::encode;

// Drives MovieWriter, directly or through writeClip, and checks after each way an export can end
// which files remain in a fresh folder. The order is open, then writeVideo with rising picture
// numbers, then finish, which turns the part file into the target. Tests break that order or
// disturb it: a file already at the target, one that appears midway, a writer destroyed early, a
// wrong picture number, a cancel. Small text files stand for movies that were there before, so
// their contents show whether they were touched.
std::string contents(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the text is in the file when put
// returns.
void put(std::string const& path, std::string const& text) { std::ofstream(path) << text; }

OutputSpec spec(TempDir const& dir, std::string const& preset = "h264-fast") {
    return clipSpec(dir.file("movie.mp4"), preset, AV_PIX_FMT_YUV420P, {25, 1});
}

// Writes pictures from up to but not including to, and stops at the first failure, whose status it
// returns. An empty range gives a default Status.
Status writePictures(MovieWriter& writer, int64_t from, int64_t to) {
    Status s;
    for (int64_t n = from; s.ok() && n < to; ++n) {
        ff::FramePtr picture = makePicture(AV_PIX_FMT_YUV420P, 64, 48, n);
        s = writer.writeVideo(picture.get(), n);
    }
    return s;
}

TEST(PartFile, HoldsTheMovieUntilItIsCompleteThenBecomesTheTarget) {
    TempDir dir;
    OutputSpec const s = spec(dir);
    MovieWriter writer;
    ASSERT_TRUE(writer.open(s).ok());
    EXPECT_EQ(writer.partPath(), s.path + ".part");
    ASSERT_TRUE(writePictures(writer, 0, 10).ok());
    EXPECT_TRUE(exists(writer.partPath()));
    EXPECT_FALSE(exists(s.path));
    Status const done = writer.finish();
    ASSERT_TRUE(done.ok()) << done.message;
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"movie.mp4"});
}

TEST(PartFile, AStalePartFileOfAKilledExportIsReplaced) {
    TempDir dir;
    OutputSpec const s = spec(dir);
    put(s.path + ".part", "half a movie");
    Clip clip{s, 5, 0};
    // Leaves pictures only, with no sound track to feed.
    clip.spec.audio.reset();
    Status const done = writeClip(clip);
    ASSERT_TRUE(done.ok()) << done.message;
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"movie.mp4"});
}

TEST(PartFile, AnExistingTargetIsKeptWithoutOverwrite) {
    TempDir dir;
    OutputSpec const s = spec(dir);
    put(s.path, "the user's own movie");
    MovieWriter writer;
    Status const opened = writer.open(s);
    EXPECT_EQ(opened.code, StatusCode::TargetExists);
    EXPECT_NE(opened.message.find(s.path), std::string::npos) << opened.message;
    EXPECT_EQ(contents(s.path), "the user's own movie");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"movie.mp4"});
}

TEST(PartFile, AnExistingTargetIsReplacedWithOverwrite) {
    TempDir dir;
    // Five pictures.
    Clip clip{spec(dir), 5, 0};
    clip.spec.overwrite = true;
    put(clip.spec.path, "an older export");
    Status const done = writeClip(clip);
    ASSERT_TRUE(done.ok()) << done.message;
    EXPECT_NE(contents(clip.spec.path), "an older export");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"movie.mp4"});
}

TEST(PartFile, AFileThatAppearsAtTheTargetMeanwhileIsKept) {
    TempDir dir;
    OutputSpec const s = spec(dir);
    MovieWriter writer;
    ASSERT_TRUE(writer.open(s).ok());
    ASSERT_TRUE(writePictures(writer, 0, 5).ok());
    // The target was free when open looked, so finish has to notice the new file itself instead of
    // renaming over it.
    put(s.path, "written by someone else");
    EXPECT_EQ(writer.finish().code, StatusCode::TargetExists);
    EXPECT_EQ(contents(s.path), "written by someone else");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"movie.mp4"});
}

TEST(PartFile, AnUnfinishedWriterLeavesNoFile) {
    TempDir dir;
    {
        MovieWriter writer;
        ASSERT_TRUE(writer.open(spec(dir)).ok());
        // The writer goes out of scope here without finish, so its destructor has to remove the
        // part file before the folder is listed.
        ASSERT_TRUE(writePictures(writer, 0, 5).ok());
    }
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

TEST(PartFile, AFailureMidwayRemovesThePartFileAndStaysFailed) {
    TempDir dir;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(spec(dir)).ok());
    ASSERT_TRUE(writePictures(writer, 0, 5).ok());
    Status const back = writePictures(writer, 3, 4);  // a picture number that goes back
    EXPECT_EQ(back.code, StatusCode::BadInput);
    EXPECT_TRUE(listFolder(dir.path()).empty());
    // finish must repeat the first failure's code and not complete a movie from the five good
    // pictures.
    EXPECT_EQ(writer.finish().code, StatusCode::BadInput);
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

TEST(Cancel, FromAnotherThreadStopsTheExportAndLeavesNoFile) {
    TempDir dir;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(spec(dir)).ok());
    // Shared by both threads: the exporter counts the pictures accepted so far, and this thread
    // waits on it so that the cancel lands in the middle of an export.
    std::atomic<int64_t> written{0};
    // Not atomic, so it may be read here only after join, which orders the exporter's writes
    // before the read.
    Status last;
    std::thread exporter([&] {
        // Pictures until the writer says stop; a bound in case it never does.
        for (int64_t n = 0; n < 100000; ++n) {
            ff::FramePtr picture = makePicture(AV_PIX_FMT_YUV420P, 64, 48, n);
            last = writer.writeVideo(picture.get(), n);
            if (!last.ok()) return;
            written.store(n + 1);
        }
        last = writer.finish();
    });
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline ends the wait if the exporter stops before 20 pictures; without it a failed
    // write would hang the test.
    while (written.load() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    writer.cancel();
    exporter.join();
    EXPECT_EQ(last.code, StatusCode::Cancelled) << last.message;
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

TEST(Cancel, BeforeTheEndKeepsTheFileFromBecomingTheTarget) {
    TempDir dir;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(spec(dir)).ok());
    ASSERT_TRUE(writePictures(writer, 0, 5).ok());
    // No picture is written after this, so finish is the call that has to see the cancel.
    writer.cancel();
    EXPECT_EQ(writer.finish().code, StatusCode::Cancelled);
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

}  // namespace
