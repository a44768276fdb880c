// The worker of a decoder: coalescing, destruction and close() while requests run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "fetch_async.h"
#include "ff/decoder.h"
#include "ff/image.h"
#include "media_env.h"

namespace {

using fstest::mediaPath;
using namespace std::chrono_literals;

ff::StreamCtx const* videoStream(char const* name) {
    ff::MovieCtx* m = ff::getMovieInfo(mediaPath(name).c_str(), nullptr);
    return m && m->videoCount_ ? m->streams_[m->videoIndex_[0]] : nullptr;
}

ff::RequireVideoFrame at(int64_t ms) { return {{ms, 1000}, 1, 1, 0}; }

// A one-shot gate that a callback on the worker can wait at.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    bool wait(std::chrono::seconds limit = 60s) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, limit, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Told to open at its first request, a decoder opens on the worker: the
// caller does not wait for the file, the request gets its frame, and the size
// of the preview is known before.
TEST(Async, OpensOnTheWorkerAtTheFirstRequest) {
    ff::StreamCtx const* s = videoStream("h264_bframes.mp4");
    ASSERT_NE(s, nullptr);
    ff::FFDecoder dec;
    dec.openOnFirstRequest(s);
    EXPECT_FALSE(dec.isOpened());
    bool arrived = false;
    auto f = fstest::fetchAsync(dec, at(1000), &arrived);
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(f);
    EXPECT_TRUE(dec.isOpened());
    EXPECT_EQ(dec.streamContex(), s);

    // A 4K stream that is not part of its movie: halved for the preview while
    // it waits, and no frame once the request finds it cannot be opened.
    ff::StreamCtx wide = *s;
    wide.width_ = 3840;
    wide.height_ = 2160;
    ff::FFDecoder other;
    other.openOnFirstRequest(&wide);
    EXPECT_EQ(other.getImageDivider(ff::MemoryMode_Preview), 2);
    f = fstest::fetchAsync(other, at(1000), &arrived);
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(f);
    EXPECT_FALSE(other.isOpened());
}

// close() and open() forget a stream that waits for its first request.
TEST(Async, CloseAndOpenForgetAWaitingStream) {
    ff::MovieCtx* m = ff::getMovieInfo(mediaPath("sample.mp4").c_str(), nullptr);
    ASSERT_TRUE(m && m->videoCount_ && m->audioCount_);
    ff::StreamCtx const* video = m->streams_[m->videoIndex_[0]];
    ff::StreamCtx const* audio = m->streams_[m->audioIndex_[0]];
    ff::FFDecoder dec;
    dec.openOnFirstRequest(video);
    dec.close();
    bool arrived = false;
    EXPECT_FALSE(fstest::fetchAsync(dec, at(500), &arrived));
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(dec.isOpened());

    dec.openOnFirstRequest(audio);
    ASSERT_TRUE(dec.open(video));
    EXPECT_TRUE(dec.getVideoFrame(at(500)));
    EXPECT_EQ(dec.streamContex(), video);
}

TEST(Async, BurstDeliversTheLastAndDecodesFew) {
    ff::FFDecoder dec;
    ASSERT_TRUE(dec.open(videoStream("h264_bframes.mp4")));
    Gate started, release, last;
    // The first request holds the worker until the whole burst is queued.
    dec.getVideoFrameAsync(at(0), [&](std::shared_ptr<ff::VFrameCtx>) {
        started.open();
        release.wait();
    });
    ASSERT_TRUE(started.wait());

    int const burst = 30;
    std::mutex m;
    int empty = 0, frames = 0;
    std::shared_ptr<ff::VFrameCtx> lastFrame;
    for (int i = 1; i <= burst; ++i) {
        dec.getVideoFrameAsync(at(i * 100), [&, i](std::shared_ptr<ff::VFrameCtx> f) {
            std::lock_guard<std::mutex> lock(m);
            if (!f) {
                ++empty;
                return;
            }
            ++frames;
            if (i == burst) {
                lastFrame = f;
                last.open();
            }
        });
    }
    release.open();
    ASSERT_TRUE(last.wait());
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(frames, 1);         // only the newest request was decoded
    EXPECT_EQ(empty, burst - 1);  // every replaced one was told so
    ASSERT_TRUE(lastFrame);
    // 3.0 s at 30000/1001 fps: frame 89 starts at 2.9696 s.
    EXPECT_EQ(lastFrame->time_.num * 30000, 89 * 1001 * lastFrame->time_.den);
}

// Cancelled, the waiting request is told it gets nothing and the decoder
// answers the next request as before.
TEST(Async, CancelDropsTheWaitingRequest) {
    ff::FFDecoder dec;
    ASSERT_TRUE(dec.open(videoStream("h264_bframes.mp4")));
    Gate started, release, dropped;
    dec.getVideoFrameAsync(at(0), [&](std::shared_ptr<ff::VFrameCtx>) {
        started.open();
        release.wait();
    });
    ASSERT_TRUE(started.wait());
    std::atomic<bool> gotFrame{false};
    dec.getVideoFrameAsync(at(2000), [&](std::shared_ptr<ff::VFrameCtx> f) {
        gotFrame = f != nullptr;
        dropped.open();
    });
    dec.cancelVideoRequests();
    release.open();
    ASSERT_TRUE(dropped.wait());
    EXPECT_FALSE(gotFrame.load());

    bool arrived = false;
    auto f = fstest::fetchAsync(dec, at(1000), &arrived);
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(f);
}

TEST(Async, DestructionEndsPendingRequests) {
    auto token = std::make_shared<int>(0);
    std::atomic<int> calls[5] = {};
    std::atomic<int> frames{0};
    Gate started, release;
    auto dec = std::make_unique<ff::FFDecoder>();
    ASSERT_TRUE(dec->open(videoStream("h264_bframes.mp4")));
    dec->getVideoFrameAsync(at(0), [&, token](std::shared_ptr<ff::VFrameCtx> f) {
        ++calls[0];
        if (f) ++frames;
        started.open();
        release.wait();
    });
    ASSERT_TRUE(started.wait());
    for (int i = 1; i < 5; ++i)
        dec->getVideoFrameAsync(at(i * 500), [&, i, token](std::shared_ptr<ff::VFrameCtx> f) {
            ++calls[i];
            if (f) ++frames;
        });

    // The running request may finish before or after the destructor ends the
    // waiting ones: either way nothing runs twice and nothing runs afterwards.
    std::thread destroyer([&] { dec.reset(); });
    release.open();
    destroyer.join();
    EXPECT_EQ(token.use_count(), 1);  // every callback object is gone with the decoder
    EXPECT_EQ(calls[0].load(), 1);
    for (int i = 1; i < 5; ++i) EXPECT_LE(calls[i].load(), 1) << i;
    EXPECT_LE(frames.load(), 2);  // the running one and at most the newest waiting one
}

TEST(Async, CallbackMayDestroyItsOwnDecoder) {
    auto dec = std::make_unique<ff::FFDecoder>();
    ASSERT_TRUE(dec->open(videoStream("vp9.webm")));
    Gate done;
    ff::FFDecoder* raw = dec.release();
    raw->getVideoFrameAsync(at(500), [raw, &done](std::shared_ptr<ff::VFrameCtx> f) {
        delete raw;
        done.open();
    });
    EXPECT_TRUE(done.wait());
}

TEST(Async, CloseAndOpenWhileOtherThreadsDecode) {
    ff::FFDecoder dec;
    ff::StreamCtx const* s = videoStream("h264_bframes.mp4");
    ASSERT_TRUE(dec.open(s));
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread syncUser([&] {
        for (int i = 0; !stop; ++i) {
            auto f = dec.getVideoFrame(at((i * 733) % 5000));
            if (f) {
                EXPECT_EQ(f->width_, 320);
            }
        }
    });
    std::thread asyncUser([&] {
        for (int i = 0; !stop; ++i) {
            dec.getVideoFrameAsync(at((i * 379) % 5000), [&](std::shared_ptr<ff::VFrameCtx> f) {
                if (f) ++delivered;
            });
            std::this_thread::yield();
        }
    });
#ifdef ORX_SANITIZED
    int const rounds = 6;
#else
    int const rounds = 20;
#endif
    for (int i = 0; i < rounds; ++i) {
        dec.close();
        EXPECT_FALSE(dec.isOpened());
        EXPECT_EQ(dec.streamContex(), nullptr);
        ASSERT_TRUE(dec.open(s));
        EXPECT_EQ(dec.streamContex(), s);
        EXPECT_TRUE(dec.getVideoFrame(at(1000)));
    }
    stop = true;
    syncUser.join();
    asyncUser.join();
    EXPECT_TRUE(dec.isOpened());
}

TEST(Async, PicturesAndCollectionFromSeveralThreads) {
    std::string const path = mediaPath("vp9.webm");
    std::atomic<int> pictures{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 3; ++t) {
        users.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                ff::Rational actual;
                if (ff::getMovieImage(path.c_str(),
                                      {0.1 + 0.2 * i + 0.05 * t, {0, 0}, 64, 64, 1, 0}, &actual))
                    ++pictures;
            }
        });
    }
    users.emplace_back([] {
        for (int i = 0; i < 6; ++i) ff::mem_collection(0);
    });
    for (auto& u : users) u.join();
    EXPECT_EQ(pictures.load(), 12);
}

TEST(Async, AudioRequestsToo) {
    ff::MovieCtx* m = ff::getMovieInfo(mediaPath("h264_bframes.mp4").c_str(), nullptr);
    ASSERT_TRUE(m);
    ff::FFDecoder dec;
    ASSERT_TRUE(dec.open(m->streams_[m->audioIndex_[0]]));
    Gate got;
    int samples = 0;
    dec.getAudioFrameAsync({{1, 1}, {2, 1}, ff::SampleFormat_S16, 44100, 2, 0},
                           [&](std::shared_ptr<ff::AFrameCtx> f) {
                               samples = f ? f->samples_ : -1;
                               got.open();
                           });
    ASSERT_TRUE(got.wait());
    EXPECT_EQ(samples, 44100);
}

}  // namespace
