// Pictures asked for by hand on a real movie item: steps never overtake the
// request under way, a scrub ends on the exact frame, and an exact request
// replaces whatever ran before it.

#include "picture_requests.h"

#include <gtest/gtest.h>

#include <vector>

#include "event_wait.h"
#include "qt_app_environment.h"
#include "reelview/player_item2.h"

ORX_QT_APP_ENVIRONMENT();

namespace {

using trackdesk::PictureRequests;

struct Shown {
    int frameMs;
    bool exact;
    int requestedMs;
};

class PictureRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // sample.mp4: 10 s at 25 fps.
        const QString movie = qEnvironmentVariable("ORX_MEDIA_DIR") + QStringLiteral("/sample.mp4");
        ASSERT_TRUE(item->setMovie(movie, true, false));
        QObject::connect(requests.get(), &PictureRequests::shown,
                         [this](int frameMs, bool exact, bool, int requestedMs, int) {
                             shown.push_back({frameMs, exact, requestedMs});
                         });
    }
    void TearDown() override {
        // The item ends its decoders' requests before the requests object goes.
        item.reset();
        requests.reset();
    }
    bool idle() {
        return waitFor([this] { return !requests->busy(); });
    }

    std::unique_ptr<orxa::PlayerItem2> item = std::make_unique<orxa::PlayerItem2>();
    std::unique_ptr<PictureRequests> requests = std::make_unique<PictureRequests>(item.get());
    std::vector<Shown> shown;
};

TEST_F(PictureRequestsTest, StepsWaitForTheRequestUnderWayAndKeepTheLatest) {
    requests->stepTo(8000);
    requests->stepTo(7960);
    requests->stepTo(7920);
    ASSERT_TRUE(idle());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].requestedMs, 8000);
    EXPECT_EQ(shown[0].frameMs, 8000);
    EXPECT_EQ(shown[1].requestedMs, 7920);
    EXPECT_EQ(shown[1].frameMs, 7920);
    EXPECT_TRUE(shown[0].exact && shown[1].exact);
}

TEST_F(PictureRequestsTest, AScrubShowsPicturesOnTheWayAndTheExactFrameAtRest) {
    for (int ms = 1000; ms <= 6000; ms += 250) {
        requests->scrubTo(ms);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([this] { return !shown.empty() && shown.back().exact; }));
    EXPECT_EQ(shown.back().requestedMs, 6000);
    EXPECT_EQ(shown.back().frameMs, 6000);
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
        EXPECT_FALSE(shown[i].exact) << i;
        // A keyframe picture is at or before the position asked for.
        EXPECT_LE(shown[i].frameMs, shown[i].requestedMs) << i;
    }
}

TEST_F(PictureRequestsTest, AnExactFrameReplacesTheScrubUnderWay) {
    requests->scrubTo(9000);
    requests->scrubTo(8000);
    requests->showExact(2040);
    ASSERT_TRUE(idle());
    // Let the rest timer's time pass: a cancelled rest asks for nothing.
    waitFor([] { return false; }, 2 * PictureRequests::kRestMs);
    ASSERT_TRUE(idle());
    ASSERT_FALSE(shown.empty());
    for (const Shown& s : shown) EXPECT_EQ(s.requestedMs, 2040);
    EXPECT_TRUE(shown.back().exact);
    EXPECT_EQ(shown.back().frameMs, 2040);
}

}  // namespace
