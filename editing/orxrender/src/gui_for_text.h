#pragma once
// Text (subtitles, titles) is drawn with Qt's fonts, which need a
// QGuiApplication. orxrender shows no window, so it runs Qt's "offscreen"
// platform unless the caller chose one: an export works without a display.
#include <QGuiApplication>
#include <memory>

namespace orxrender {

std::unique_ptr<QGuiApplication> startGuiForText(const char* programName);

}  // namespace orxrender
