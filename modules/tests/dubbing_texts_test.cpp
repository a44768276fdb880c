// The texts of the record and ducking dialogs (and what the dubbing tells
// the user) are in both catalogues: each translated("…", "id") of the
// dubbing's sources has its line in en-US.ini, reading as the code has it,
// and one in zh-CN.ini.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QString readSource(const QString& relative) {
    QFile f(QStringLiteral(ORX_SOURCE_DIR "/") + relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Text {
    QString source;
    QString id;
};

std::vector<Text> textsOf(const QString& code) {
    static const QRegularExpression call(
        QStringLiteral(R"re(translated\(\s*"((?:[^"\\]|\\.)*)"\s*,\s*"([a-z0-9_]+)"\s*\))re"));
    std::vector<Text> found;
    for (auto it = call.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found.push_back(
            {m.captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\"")), m.captured(2)});
    }
    return found;
}

TEST(DubbingTexts, EveryTextIsInBothCatalogues) {
    const QString english = readSource(QStringLiteral("language/en-US.ini"));
    const QString chinese = readSource(QStringLiteral("language/zh-CN.ini"));
    ASSERT_FALSE(english.isEmpty());
    ASSERT_FALSE(chinese.isEmpty());
    const QDir folder(QStringLiteral(ORX_SOURCE_DIR "/modules/trackdesk/src/dubbing"));
    int texts = 0;
    for (const QString& file : folder.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
        for (const Text& t : textsOf(readSource("modules/trackdesk/src/dubbing/" + file))) {
            ++texts;
            const QString key = QStringLiteral("\nTrackdesk.%1=\"").arg(t.id);
            EXPECT_TRUE(english.contains(key + t.source + QStringLiteral("\"\n")))
                << file.toStdString() << ": en-US lacks " << t.id.toStdString() << " = \""
                << t.source.toStdString() << '"';
            const int at = chinese.indexOf(key);
            EXPECT_GE(at, 0) << file.toStdString() << ": zh-CN lacks " << t.id.toStdString();
            if (at >= 0) EXPECT_NE(chinese.mid(at + key.size(), 1), QStringLiteral("\""));
        }
    }
    EXPECT_GE(texts, 30);  // the two dialogs' and the session's
    for (const QString* catalogue : {&english, &chinese})
        EXPECT_TRUE(catalogue->contains(QStringLiteral("\nPanelhub56.menu_ducking=\"")));
}

}  // namespace
