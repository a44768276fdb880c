// Relinking a file's clips to another file: every clip of it in one undo
// step, refused (nothing changed) when the new file cannot play them.
#include <gtest/gtest.h>

#include <QUrl>

#include "test_media.h"

namespace orxt {
namespace {

using test::movie;
using test::saved;

// Checks Editor::relink against a table of replacement files. cases() pairs each file with the
// expected verdict, and the fixture builds one timeline in which the old file is used more than
// once. The parameterized test notes the saved project and the history count before the call, then
// takes one of two paths: a refusal must leave both untouched, an acceptance must add one step
// that a single undo takes back. A separate test covers a URL that no clip uses.
struct RelinkCase {
    const char* name;
    MediaInfo to;
    bool accepted;
    const char* why;  // part of the refusal
};

const QString kOld = QUrl::fromLocalFile(QStringLiteral("/media/a.mp4")).toString();

std::vector<RelinkCase> cases() {
    MediaInfo silent = movie("silent.mp4", 10, {30000, 1001}, false);
    MediaInfo soundOnly = movie("sound.wav", 10);
    soundOnly.hasVideo = false;
    MediaInfo noLength = movie("empty.mp4", 10);
    // Clearing the duration leaves a file with picture and sound but no known length, so the
    // refusal has to come from the length.
    noLength.duration = {};
    return {
        {"SameLength", movie("b.mp4", 10), true, ""},
        {"Longer", movie("b.mp4", 60), true, ""},
        {"OtherRate", movie("b.mp4", 11, {25, 1}), true, ""},
        // 10 s at 25 fps falls 10 ms short of 300 frames at 29.97 fps.
        {"ShorterAtOtherRate", movie("b.mp4", 10, {25, 1}), false, "shorter"},
        {"Shorter", movie("b.mp4", 9), false, "shorter"},
        {"NoSound", silent, false, "no sound"},
        {"NoPicture", soundOnly, false, "no picture"},
        {"NoLength", noLength, false, "no length"},
    };
}

class Relink : public ::testing::TestWithParam<RelinkCase> {
protected:
    void SetUp() override {
        // The old file comes twice with another file between, so the clips to change are not
        // neighbours and c.mp4 has to stay as it is.
        ASSERT_TRUE(editor.addClips({movie("a.mp4", 10), movie("c.mp4", 5), movie("a.mp4", 10)}));
        // Two pieces of the first clip: each is relinked.
        ASSERT_TRUE(editor.split(test::clipsOn(editor.project(), 0)[0], 100));
    }
    std::vector<QString> urls() const {
        std::vector<QString> out;
        // Gaps hold no media and are skipped. Picture and sound clips each give their own entry,
        // so one added movie counts twice.
        for (const auto& track : editor.project().tracks)
            for (const auto& item : track->items)
                if (auto* c = std::get_if<Clip>(&item)) out.push_back(c->mediaUrl);
        return out;
    }
    Editor editor;
};

TEST_P(Relink, ChangesEveryClipOfTheFileInOneStepOrNothing) {
    const RelinkCase& c = GetParam();
    const QByteArray before = saved(editor.project());
    const size_t steps = editor.history().count();
    const Status status = editor.relink(kOld, c.to);
    ASSERT_EQ(bool(status), c.accepted) << status.message().toStdString();
    if (!c.accepted) {
        EXPECT_TRUE(status.message().contains(QLatin1String(c.why)))
            << status.message().toStdString();
        EXPECT_EQ(saved(editor.project()), before);
        EXPECT_EQ(editor.history().count(), steps);
        return;
    }
    const QString newUrl = QUrl::fromLocalFile(c.to.path).toString();
    const QString other = QUrl::fromLocalFile(QStringLiteral("/media/c.mp4")).toString();
    int relinked = 0;
    // Eight URLs are expected: three picture and three sound clips of the old file, plus the two
    // of c.mp4.
    for (const QString& url : urls()) {
        EXPECT_TRUE(url == newUrl || url == other) << url.toStdString();
        relinked += url == newUrl;
    }
    EXPECT_EQ(relinked, 6);  // picture and sound of three clips (one split)
    EXPECT_EQ(editor.history().count(), steps + 1);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(saved(editor.project()), before);
}

INSTANTIATE_TEST_SUITE_P(Files, Relink, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RelinkUnknown, AFileNoClipPlaysIsRefused) {
    Editor editor;
    ASSERT_TRUE(editor.addClips({movie("a.mp4", 10)}));
    const Status status =
        editor.relink(QStringLiteral("file:///media/none.mp4"), movie("b.mp4", 10));
    EXPECT_FALSE(status);
    EXPECT_TRUE(status.message().contains(QLatin1String("No clip")))
        << status.message().toStdString();
    // The one step is addClips; the refused relink added none.
    EXPECT_EQ(editor.history().count(), 1u);
}

}  // namespace
}  // namespace orxt
