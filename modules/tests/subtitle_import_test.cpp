// Importing subtitles into the project: the cues on tracks as one undo step,
// the lines that could not be read reported, the encoding asked only when
// unsure (and a cancel changing nothing); the encoding and style dialogs.
#include "subtitle_import.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include "encoding_dialog.h"
#include "orxt/subtitle_track.h"
#include "project_session.h"
#include "qt_app_environment.h"
#include "subtitle_style_dialog.h"

ORX_QT_APP_ENVIRONMENT();

namespace trackdesk {
namespace {

// The bytes go out unchanged, so a test controls the encoding exactly. The file is closed, and so
// flushed, when f goes out of scope at the return; the importer can open the path right away.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Gathers the cues track by track, so overlapping cues on different tracks do not come out in
// order of time. The tests here compare only their number.
std::vector<orxt::SubtitleCue> cuesOf(const ProjectSession& session) {
    std::vector<orxt::SubtitleCue> all;
    const orxt::Project& p = const_cast<ProjectSession&>(session).project();
    for (size_t t = 0; t < p.tracks.size(); ++t) {
        if (p.track(t).kind != orxt::TrackKind::Subtitle) continue;
        for (const auto& c : orxt::subtitleCues(p.track(t))) all.push_back(c);
    }
    return all;
}

// For imports that must settle the encoding, or fail, by themselves. Being asked fails the test,
// and the empty answer then counts as a cancel, so the import still returns.
EncodingQuestion neverAsked() {
    return [](const QString&,
              const std::vector<EncodingChoice>&) -> std::optional<orxt::TextEncoding> {
        ADD_FAILURE() << "asked for the encoding of a file that is sure";
        return std::nullopt;
    };
}

TEST(SubtitleImport, CuesLandOnTracksAndUnreadLinesAreReported) {
    QTemporaryDir dir;
    // The file opens with the UTF-8 byte order mark, which makes the encoding sure. The mark is a
    // literal of its own because a hex escape takes in every hex digit after it: joined to the cue
    // number, "\xBF1" would be one escape. Cue 2 starts at 1.5 s, before cue 1 ends at 2 s, and
    // cue 3 ends before it starts.
    const QString path = writeFile(dir, "film.srt",
                                   "\xEF\xBB\xBF"
                                   "1\r\n00:00:01,000 --> 00:00:02,000\r\n你好\r\n\r\n"
                                   "2\r\n00:00:01,500 --> 00:00:03,000\r\noverlaps\r\n\r\n"
                                   "3\r\n00:00:05,000 --> 00:00:04,000\r\nbackwards\r\n\r\n"
                                   "4\r\n00:00:06,000 --> 00:00:07,000\r\nlast\r\n");
    ProjectSession session;
    const SubtitleImport r = importSubtitles(session, path, neverAsked());
    ASSERT_TRUE(r.status) << r.status.message().toStdString();
    EXPECT_EQ(r.cues, 3);
    EXPECT_EQ(r.tracks.size(), 2u);  // the overlapping cue on a second track
    ASSERT_EQ(r.unreadLines.size(), 1);
    EXPECT_TRUE(r.unreadLines[0].startsWith("line 10:")) << r.unreadLines[0].toStdString();
    EXPECT_TRUE(r.summary().contains("1 line")) << r.summary().toStdString();
    EXPECT_EQ(session.project().track(r.tracks[0]).name, QStringLiteral("film"));
    EXPECT_EQ(cuesOf(session).size(), 3u);
    // A single undo must empty both tracks, which shows that the import was one step however many
    // tracks it filled.
    EXPECT_TRUE(session.undo());
    EXPECT_TRUE(cuesOf(session).empty());
}

TEST(SubtitleImport, AnUnsureEncodingIsAskedAndACancelChangesNothing) {
    QTemporaryDir dir;
    // There is no byte order mark, and 0xE9 followed by a space is not valid UTF-8, so the bytes
    // alone do not settle the encoding and the question has to be put.
    const QString path =
        writeFile(dir, "latin.srt", "1\n00:00:01,000 --> 00:00:02,500\nCaf\xE9 \xE0 la cr\xE8me\n");
    ProjectSession session;
    std::vector<EncodingChoice> offered;
    auto cancel = [&](const QString&, const std::vector<EncodingChoice>& choices) {
        offered = choices;
        return std::optional<orxt::TextEncoding>();
    };
    const SubtitleImport cancelled = importSubtitles(session, path, cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(session.project().tracks.empty());
    ASSERT_GE(offered.size(), 2u);
    // Each choice needs a name and a preview of the file's own text. The time line is plain ASCII,
    // so it can be looked for whatever the accented bytes turn into.
    for (const EncodingChoice& c : offered) {
        EXPECT_FALSE(c.name.isEmpty());
        EXPECT_TRUE(c.preview.contains("00:00:01,000")) << c.preview.toStdString();
    }

    // The same session and file again, now with an answer. UTF-8 does not fit the accented bytes,
    // yet the choice is kept and the cue still comes in: a bad character must not cost the user
    // the line.
    auto utf8 = [](const QString&, const std::vector<EncodingChoice>&) {
        return std::optional(orxt::TextEncoding::Utf8);
    };
    const SubtitleImport taken = importSubtitles(session, path, utf8);
    ASSERT_TRUE(taken.status);
    EXPECT_EQ(taken.encoding, orxt::TextEncoding::Utf8);
    EXPECT_EQ(cuesOf(session).size(), 1u);
}

// Two failures, neither of which may ask for an encoding: a path that does not exist, where the
// summary has to name the file, and a readable file without a cue, which must not leave an empty
// track behind.
TEST(SubtitleImport, AFileThatCannotBeReadSaysWhy) {
    ProjectSession session;
    const SubtitleImport r = importSubtitles(session, "/nonexistent/x.srt", neverAsked());
    EXPECT_FALSE(r.status);
    EXPECT_TRUE(r.summary().contains("x.srt")) << r.summary().toStdString();
    QTemporaryDir dir;
    const SubtitleImport empty =
        importSubtitles(session, writeFile(dir, "e.srt", "no cue here\n"), neverAsked());
    EXPECT_FALSE(empty.status);
    EXPECT_TRUE(session.project().tracks.empty());
}

TEST(EncodingDialog, ShowsEachChoicesTextAndGivesTheOneChosen) {
    EncodingDialog dialog("a.srt", {{orxt::TextEncoding::Gb18030, "GB18030", "一"},
                                    {orxt::TextEncoding::Utf8, "UTF-8", "two"}});
    auto* preview = dialog.findChild<QPlainTextEdit*>("encodingPreview");
    ASSERT_TRUE(preview);
    // The first choice is selected from the start, so accepting the dialog untouched gives that
    // one. Choices are numbered from 0.
    EXPECT_EQ(dialog.chosen(), orxt::TextEncoding::Gb18030);
    EXPECT_EQ(preview->toPlainText(), QStringLiteral("一"));
    dialog.choose(1);
    EXPECT_EQ(dialog.chosen(), orxt::TextEncoding::Utf8);
    EXPECT_EQ(preview->toPlainText(), QStringLiteral("two"));
}

TEST(SubtitleStyleDialog, GivesBackTheStyleAndRedrawsThePreview) {
    orxt::SubtitleStyle style;
    style.sizePx = 60;
    style.color = "#ffffff00";
    style.box = true;
    style.bottomY = 500;
    style.lineSpacingPercent = 150;
    SubtitleStyleDialog dialog(style, QSize(1280, 720));
    orxt::SubtitleStyle back = dialog.style();
    back.font = style.font;  // the font box shows the nearest family installed
    EXPECT_EQ(back, style);
    const QImage before = dialog.preview();
    ASSERT_FALSE(before.isNull());

    // Connected only after the dialog is built, so filling in its fields is not counted. Going
    // from 60 to 90 must signal once, and the preview must already differ when it is next read.
    int changed = 0;
    QObject::connect(&dialog, &SubtitleStyleDialog::styleChanged, [&] { ++changed; });
    dialog.findChild<QSpinBox*>("size")->setValue(90);
    ASSERT_EQ(changed, 1);
    EXPECT_EQ(dialog.style().sizePx, 90);
    EXPECT_NE(dialog.preview(), before);
}

}  // namespace
}  // namespace trackdesk
