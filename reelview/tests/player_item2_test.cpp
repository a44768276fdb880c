// The movie item's life cycle: opening, errors, streams, memory release.

#include "reelview/player_item2.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QTemporaryDir>
#include <QTranslator>

#include "reelview/audio_mixer.h"
#include "support/audio_probe.h"
#include "support/host_capture.h"
#include "support/reference_frames.h"
#include "support/test_env.h"

namespace {

using orxa::PlayerItem2;

// Gives each test one PlayerItem2 inside a QGraphicsScene. The scene owns the item once it is
// added, so the fixture never deletes it.
class PlayerItem2Test : public ::testing::Test {
protected:
    void SetUp() override {
        rvtest::ensureApp();
        item_ = new PlayerItem2;
        scene_.addItem(item_);
    }
    // Builds a request for the picture at ms and, when audioMs is not zero, that many milliseconds
    // of sound. The other fields keep their defaults.
    orxa::FramePts at(int ms, int audioMs = 0) const {
        orxa::FramePts pts;
        pts.timeMs = ms;
        pts.audioMs = audioMs;
        return pts;
    }
    // The dominant tone of the item's audio in one mixing period.
    double toneAt(int ms) {
        // Rate, channel count and sample format must agree with the arguments given to
        // toneFrequency and with the 16-bit samples that samplesOf expects.
        orxa::AudioMixer mixer(44100, 2, orxa::SampleFormat_S16);
        // The period and the requested audio are both 200 ms long. At 44100 Hz that is 8820
        // frames, about 88 cycles of a 440 Hz tone, so rounding crossings to whole samples shifts
        // the result by far less than the tolerance of 10 Hz.
        mixer.begin(ms, ms + 200);
        orxa::FramePts pts = at(ms, 200);
        pts.noVideo = true;
        item_->playFrame(pts, &mixer);
        // Silence has no zero crossings, so it reads as 0.0.
        return rvtest::toneFrequency(rvtest::samplesOf(mixer.end()), 2, 44100);
    }
    QGraphicsScene scene_;
    PlayerItem2* item_ = nullptr;
};

// With no movie, every query must still answer: the default 100 x 100 rectangle, zero counts and
// zeroed information.
TEST_F(PlayerItem2Test, FreshItemHasNoMovie) {
    EXPECT_FALSE(item_->isMemoryOK());
    EXPECT_EQ(item_->boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(item_->total_audio_channels(), 0);
    EXPECT_EQ(item_->total_video_channels(), 0);
    const orxa::MovieInfo info = item_->movieInfo();
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.durationMs, 0);
    EXPECT_EQ(item_->lastPlayerError(), 0);
    // The class name includes its namespace. Translation lookups use the same string as their
    // context, so renaming the class would also detach its texts from the catalogues.
    EXPECT_STREQ(item_->metaObject()->className(), "orxa::PlayerItem2");
    EXPECT_NE(item_->qt_metacast("orxa::PlayerItem2"), nullptr);
}

// setMovie reads the size and the stream counts without opening a decoder, which is why isMemoryOK
// is still false although the rectangle is already 320 x 240.
TEST_F(PlayerItem2Test, OpeningTakesNaturalSizeAndLeavesDecodersClosed) {
    ASSERT_TRUE(item_->setMovie(rvtest::media("h264_bframes.mp4"), false, false));
    EXPECT_EQ(item_->boundingRect(), QRectF(0, 0, 320, 240));
    EXPECT_FALSE(item_->isMemoryOK());
    EXPECT_EQ(item_->total_audio_channels(), 1);
    EXPECT_EQ(item_->total_video_channels(), 1);
    // Closed decoders: the information comes from the file.
    const orxa::MovieInfo fromFile = orxa::getMovieInfo(rvtest::media("h264_bframes.mp4"));
    const orxa::MovieInfo info = item_->movieInfo();
    EXPECT_EQ(info.width, fromFile.width);
    EXPECT_EQ(info.durationMs, fromFile.durationMs);
    EXPECT_DOUBLE_EQ(info.fps, fromFile.fps);
}

TEST_F(PlayerItem2Test, OpenVideoDecoderGivesTheStreamsInformation) {
    ASSERT_TRUE(item_->setMovie(rvtest::media("h264_bframes.mp4"), false, false));
    // The first requested picture opens the video decoder; no mixer is needed for that.
    item_->playFrame(at(0), nullptr);
    ASSERT_TRUE(item_->isMemoryOK());
    const orxa::MovieInfo info = item_->movieInfo();
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_NEAR(info.fps, 30000.0 / 1001, 1e-9);
    // 5005 ms is 150 frame periods of 1001/30000 s. The tolerance of 40 ms is a little more than
    // one period of 33.37 ms.
    EXPECT_NEAR(info.durationMs, 5005, 40);
}

TEST_F(PlayerItem2Test, AudioOnlyMovieKeepsTheDefaultSize) {
    ASSERT_TRUE(item_->setMovie(rvtest::media("audio_aac.m4a"), false, false));
    EXPECT_EQ(item_->boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(item_->total_video_channels(), 0);
    // This asks for 40 ms of sound but passes no mixer to put it in, so the request must leave the
    // decoder closed. The same request with a mixer opens it below.
    item_->playFrame(at(1000, 40), nullptr);
    EXPECT_FALSE(item_->isMemoryOK()) << "no mixer: the audio decoder is not even opened";
    orxa::AudioMixer mixer(44100, 2, orxa::SampleFormat_S16);
    mixer.begin(1000, 1040);
    item_->playFrame(at(1000, 40), &mixer);
    mixer.end();
    EXPECT_TRUE(item_->isMemoryOK());
    const orxa::MovieInfo info = item_->movieInfo();
    EXPECT_EQ(info.width, 0);
    EXPECT_NEAR(info.durationMs, 4000, 100);
}

// Each parameter is the name of a file that setMovie must refuse.
class UnreadableTest : public PlayerItem2Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnreadableTest, FailsWithErrorMinusOneAndChangesNothing) {
    // A good movie is opened first, so that the failed call has something it could damage.
    ASSERT_TRUE(item_->setMovie(rvtest::media("h264_bframes.mp4"), false, false));
    EXPECT_FALSE(item_->setMovie(rvtest::media(GetParam()), false, false));
    EXPECT_EQ(item_->lastPlayerError(), -1);
    EXPECT_EQ(item_->errorForID(item_->lastPlayerError()), QString::fromUtf8("打开文件失败(-1)"));
    // The code is still readable after its text was fetched; clearing it is a separate step.
    item_->clearLastPlayerError();
    EXPECT_EQ(item_->lastPlayerError(), 0);
    // The earlier movie is still there.
    EXPECT_EQ(item_->total_video_channels(), 1);
    // The stream count alone could survive a closed file. Decoding a picture proves that the
    // earlier movie is still usable.
    item_->playFrame(at(0), nullptr);
    EXPECT_EQ(item_->currentImageSize(false), QSize(320, 240));
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableTest,
                         ::testing::Values("not_media.mp4", "empty.mp4", "no_such_file.mp4"));

// One error code, the full text expected without a translator, and the disambiguation under which
// the catalogues hold that text.
struct ErrorCase {
    int id;
    const char* text;
    const char* disambiguation;
};

// Both parameterized tests below run over the same cases. GoogleTest also applies the
// instantiation to a TEST_P defined after it.
class ErrorTextTest : public PlayerItem2Test, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorTextTest, FillsInTheId) {
    EXPECT_EQ(item_->errorForID(GetParam().id), QString::fromUtf8(GetParam().text));
}

// 7 stands for any code without a text of its own. 0, the value lastPlayerError has when nothing
// failed, gets the unknown text too.
INSTANTIATE_TEST_SUITE_P(Ids, ErrorTextTest,
                         ::testing::Values(ErrorCase{-1, "打开文件失败(-1)", "err_open"},
                                           ErrorCase{-12, "内存申请失败(-12)", "err_memory"},
                                           ErrorCase{-101, "视频时长获取出错(-101)",
                                                     "err_duration"},
                                           ErrorCase{7, "未知错误(7)", "err_unknown"},
                                           ErrorCase{0, "未知错误(0)", "err_unknown"}));

// The catalogues key each text by context and disambiguation.
class KeyEchoTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int) const override {
        // The three-argument form of arg substitutes in one pass, so a placeholder inside the
        // source text survives for the caller to fill. For -1 the final text begins with
        // "orxa::PlayerItem2.err_open=" and ends with "(-1)".
        return QString("%1.%2=%3").arg(context, disambiguation, QString::fromUtf8(source));
    }
    // The base class reports itself empty when no catalogue is loaded; this one has to count as
    // having texts.
    bool isEmpty() const override { return false; }
};

TEST_P(ErrorTextTest, GoesThroughTheTranslatorUnderItsOwnKey) {
    KeyEchoTranslator translator;
    // The translator is installed for this one call and removed before the checks, so other tests
    // still see the source texts.
    QCoreApplication::installTranslator(&translator);
    const QString text = item_->errorForID(GetParam().id);
    QCoreApplication::removeTranslator(&translator);
    const QString key = QString("orxa::PlayerItem2.%1=").arg(GetParam().disambiguation);
    EXPECT_TRUE(text.startsWith(key)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString("(%1)").arg(GetParam().id))) << text.toStdString();
}

// The second argument of setMovie leaves the audio out. The streams are still counted from the
// file, but a request with a mixer produces silence.
TEST_F(PlayerItem2Test, LeavingAudioOutStillCountsTheAudioStreams) {
    ASSERT_TRUE(item_->setMovie(rvtest::media("two_audio.mkv"), true, false));
    EXPECT_EQ(item_->total_audio_channels(), 2);
    EXPECT_EQ(toneAt(1000), 0.0) << "no audio decoder: nothing is mixed";
}

// Stream 0 carries 440 Hz and stream 1 carries 880 Hz, so the tone tells which one is decoded. An
// index of 99 is clamped to 1, and -5 to 0.
TEST_F(PlayerItem2Test, CyclingChoosesTheAudioStreamClamped) {
    ASSERT_TRUE(item_->setMovie(rvtest::media("two_audio.mkv"), false, true));
    EXPECT_NEAR(toneAt(1000), 440, 10);
    item_->cycle_audio_channel(99);
    EXPECT_NEAR(toneAt(1000), 880, 10);
    item_->cycle_audio_channel(-5);
    EXPECT_NEAR(toneAt(1000), 440, 10);
}

// Choosing a stream closes the decoder only if the index really changes. Stream 0 is already
// current here, so only the change to 1 makes isMemoryOK false.
TEST_F(PlayerItem2Test, ChoosingTheCurrentStreamClosesNothing) {
    ASSERT_TRUE(item_->setMovie(rvtest::media("two_audio.mkv"), false, true));
    toneAt(500);
    ASSERT_TRUE(item_->isMemoryOK());
    item_->cycle_audio_channel(0);
    EXPECT_TRUE(item_->isMemoryOK());
    item_->cycle_audio_channel(1);
    EXPECT_FALSE(item_->isMemoryOK()) << "a new stream closes the decoder";
}

// The first two calls come before any movie is set and must simply return. Afterwards a video
// choice in a file without video must leave the sound playable.
TEST_F(PlayerItem2Test, CyclingWithoutAMovieOrStreamsDoesNothing) {
    item_->cycle_audio_channel(1);
    item_->cycle_video_channel(1);
    ASSERT_TRUE(item_->setMovie(rvtest::media("audio_aac.m4a"), false, false));
    item_->cycle_video_channel(0);
    EXPECT_EQ(item_->total_video_channels(), 0);
    EXPECT_NEAR(toneAt(1000), 440, 10);
}

TEST_F(PlayerItem2Test, MemoryLimitReleasesFrameAndDecodersUntilTheNextRequest) {
    rvtest::HostCapture host;
    ASSERT_TRUE(item_->setMovie(rvtest::media("h264_bframes.mp4"), false, false));
    // Both values of the flag must release the same things, so the whole cycle runs once for each,
    // and the second pass also proves that the decoders reopen.
    for (bool flag : {true, false}) {
        item_->playFrame(at(500), nullptr);
        ASSERT_TRUE(item_->isMemoryOK());
        ASSERT_EQ(item_->currentImageSize(false), QSize(320, 240));
        // Drops whatever playFrame traced, so that exactly one enter and one leave remain to be
        // checked.
        host.clear();
        item_->memoryLimit(flag);
        EXPECT_FALSE(item_->isMemoryOK());
        // An invalid QSize, -1 by -1, means that no picture is held.
        EXPECT_EQ(item_->currentImageSize(false), QSize(-1, -1));
        EXPECT_EQ(item_->movieFrameRect(), QRect());
        const auto traces = host.traces();
        ASSERT_EQ(traces.size(), 2u);
        EXPECT_TRUE(traces[0].enter);
        EXPECT_EQ(traces[0].name, "memoryLimit");
        // The line reported by the trace scope is compared exactly, so moving that scope in its
        // source means changing this number.
        EXPECT_EQ(traces[0].line, 139);
        EXPECT_FALSE(traces[1].enter);
    }
    item_->playFrame(at(500), nullptr);
    EXPECT_TRUE(item_->isMemoryOK());
}

// A new movie must drop the decoders, the shown frame and the size of the old one, while a stream
// choice that still fits is carried over.
TEST_F(PlayerItem2Test, SecondMovieReplacesTheFirst) {
    ASSERT_TRUE(item_->setMovie(rvtest::media("two_audio.mkv"), false, false));
    item_->cycle_audio_channel(1);
    item_->playFrame(at(500), nullptr);
    ASSERT_TRUE(item_->isMemoryOK());
    ASSERT_TRUE(item_->setMovie(rvtest::media("odd_318x242.mp4"), false, false));
    EXPECT_FALSE(item_->isMemoryOK()) << "the first movie's decoders are gone";
    EXPECT_EQ(item_->currentImageSize(false), QSize(-1, -1)) << "and its shown frame";
    EXPECT_EQ(item_->boundingRect(), QRectF(0, 0, 318, 242));
    item_->playFrame(at(500), nullptr);
    EXPECT_EQ(item_->currentImageSize(false), QSize(318, 242));

    // A stream choice that means the same kind in the new movie is kept.
    ASSERT_TRUE(item_->setMovie(rvtest::media("two_audio.mkv"), false, false));
    // The second stream is chosen again, so the check does not depend on what the movie in between
    // did to the choice. Hearing 880 Hz after reopening, not 440, shows that it was kept.
    item_->cycle_audio_channel(1);
    ASSERT_TRUE(item_->setMovie(rvtest::media("two_audio.mkv"), false, false));
    EXPECT_NEAR(toneAt(1000), 880, 10);
}

// With default pts the calculated volume is the one that was set. The sync difference is only
// passed in; nothing reads it back here.
TEST_F(PlayerItem2Test, VolumeAndSyncAreAccepted) {
    orxa::FramePts pts;
    item_->set_volume(77);
    item_->set_sync_av_diff(0.25);
    EXPECT_EQ(item_->caculate_volume(pts), 77);
}

TEST_F(PlayerItem2Test, DestructionLeavesItsTraceScope) {
    rvtest::HostCapture host;
    // This item never joins the scene, so the test may delete it itself while the recorder is
    // still installed.
    auto* item = new PlayerItem2;
    ASSERT_TRUE(item->setMovie(rvtest::media("h264_bframes.mp4"), false, false));
    item->playFrame(at(100), nullptr);
    host.clear();
    delete item;
    const auto traces = host.traces();
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].name, "~PlayerItem2");
    EXPECT_EQ(traces[0].line, 65);
    EXPECT_FALSE(traces[1].enter);
}

}  // namespace
