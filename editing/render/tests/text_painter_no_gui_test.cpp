// Without a QGuiApplication Qt has no fonts: drawing says so instead of
// aborting the process.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "text_painter.h"

namespace {

TEST(TextPainterWithoutGui, SaysWhyItCannotDraw) {
    int argc = 1;
    char name[] = "no_gui";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QImage picture(64, 64, QImage::Format_RGBA8888);
    picture.fill(Qt::black);
    const orxr::Status s = orxr::drawText(picture, "字幕", {});
    EXPECT_NE(s.message.find("QGuiApplication"), std::string::npos) << s.message;
    EXPECT_FALSE(orxr::layoutText(picture.size(), "字幕", {}, nullptr).ok());
}

}  // namespace
