// The item's paths that cross threads: seek callbacks against destruction,
// memory release and stream choice during playback on another thread, and
// painting against frame updates. Built and run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <atomic>
#include <thread>

#include "reelview/audio_mixer.h"
#include "reelview/player_item2.h"
#include "support/test_env.h"

namespace {

using orxa::PlayerItem2;

orxa::FramePts at(int ms, int audioMs = 0) {
    orxa::FramePts pts;
    pts.timeMs = ms;
    pts.audioMs = audioMs;
    return pts;
}

class ThreadedTest : public ::testing::Test {
protected:
    void SetUp() override { rvtest::ensureApp(); }
    // Runs playback on a thread of its own while body runs on this one.
    void whilePlaying(PlayerItem2* item, const std::function<void(int round)>& body, int rounds) {
        std::atomic<bool> stop{false};
        std::atomic<int> played{0};
        std::thread player([&] {
            orxa::AudioMixer mixer(44100, 2, orxa::SampleFormat_S16);
            // Movie time advances 40 ms a frame and wraps from 2760 back to 0, so playback also
            // jumps backwards while body runs.
            for (int ms = 0; !stop; ms = (ms + 40) % 2800) {
                mixer.begin(ms, ms + 40);
                item->playFrame(at(ms, 40), &mixer);
                mixer.end();
                ++played;
            }
        });
        for (int round = 0; round < rounds; ++round) {
            // Read before body runs, so that a frame finished during body already satisfies the
            // wait below.
            const int before = played;
            body(round);
            QCoreApplication::processEvents();
            // Each round overlaps at least one frame of playback.
            ASSERT_TRUE(rvtest::processEventsUntil([&] { return played > before; }));
        }
        // The player uses the item and this function's locals by reference, so it must be joined
        // before either can go.
        stop = true;
        player.join();
        // Delivers what the last frames queued for this thread while the item still exists.
        QCoreApplication::processEvents();
    }
};

TEST_F(ThreadedTest, DestroyingTheItemWhileSeeksArePending) {
    for (int round = 0; round < 20; ++round) {
        QGraphicsScene scene;
        auto* item = new PlayerItem2;
        scene.addItem(item);
        ASSERT_TRUE(item->setMovie(rvtest::media("h264_bframes.mp4"), false, false));
        // Eight seeks, at 0, 700 and so on to 4900 ms, asked for without waiting, so that some can
        // still be outstanding at the delete.
        for (int ms = 0; ms < 5000; ms += 700) item->prepareFrame(at(ms));
        if (round % 2) {
            // Let a callback start before the item goes.
            rvtest::processEventsUntil([item] { return item->movieFrameRect().isValid(); },
                                       std::chrono::milliseconds(200));
        }
        // The item takes itself out of the scene when deleted. Running the event loop afterwards
        // brings out an event that would still reach the dead item.
        delete item;
        QCoreApplication::processEvents();
    }
}

TEST_F(ThreadedTest, MemoryLimitAndStreamChoiceDuringPlayback) {
    QGraphicsScene scene;
    auto* item = new PlayerItem2;
    scene.addItem(item);
    ASSERT_TRUE(item->setMovie(rvtest::media("two_audio.mkv"), false, false));
    whilePlaying(
        item,
        [item](int round) {
            // 24 rounds give each branch six turns. The memory limit alternates between true
            // (rounds 0, 8, 16) and false (4, 12, 20), and the audio argument runs through 1, 2,
            // 0.
            switch (round % 4) {
                case 0:
                    item->memoryLimit(round % 8 == 0);
                    break;
                case 1:
                    item->cycle_audio_channel(round % 3);
                    break;
                case 2:
                    item->cycle_video_channel(0);
                    break;
                default:
                    item->isMemoryOK();
                    item->movieInfo();
                    item->set_volume(round % 2 ? 128 : 0);
            }
        },
        24);
    // With the player joined, one more frame must still come out at full size after the changes
    // made above.
    item->playFrame(at(1000), nullptr);
    EXPECT_EQ(item->currentImageSize(false), QSize(320, 240));
    delete item;
}

TEST_F(ThreadedTest, PaintingAgainstFrameUpdates) {
    QGraphicsScene scene;
    auto* item = new PlayerItem2;
    scene.addItem(item);
    ASSERT_TRUE(item->setMovie(rvtest::media("h264_bframes.mp4"), true, false));
    QImage canvas(320, 240, QImage::Format_ARGB32);
    whilePlaying(
        item,
        [&](int round) {
            QPainter painter(&canvas);
            scene.render(&painter);
            if (round % 5 == 4) item->prepareFrame(at(round * 100));
            // A null result means nothing was lent, so there is nothing to give back. A lent image
            // must be returned, because updates drop their frames while it is out.
            if (const QImage* image = item->lockCurrentImage()) {
                EXPECT_EQ(image->size(), QSize(320, 240));
                item->unlockImage(image);
            }
        },
        30);
    delete item;
}

}  // namespace
