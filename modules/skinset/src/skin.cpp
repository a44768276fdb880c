/*
 * Converts between skins and their setting texts, and applies a skin to the application. The dark
 * skin combines the Fusion style with darkPalette(); the native one changes nothing, so applying
 * it does not undo a dark skin applied earlier.
 */
#include "skin.h"

#include <QApplication>
#include <QColor>
#include <QString>
#include <QStyleFactory>

namespace skinset {

const char* skinName(Skin skin) { return skin == Skin::Native ? "native" : "dark"; }

// Passing null for known is allowed. " Native " gives Native, and "blue" gives Dark with *known
// false.
Skin skinFromName(const std::string& text, bool* known) {
    const QString name = QString::fromStdString(text).trimmed().toLower();
    const bool native = name == QLatin1String("native");
    if (known) *known = native || name == QLatin1String("dark");
    return native ? Skin::Native : Skin::Dark;
}

QPalette darkPalette() {
    const QColor window(0x2b, 0x2d, 0x30);
    const QColor base(0x1e, 0x1f, 0x22);
    const QColor button(0x3a, 0x3c, 0x40);
    const QColor text(0xdf, 0xe1, 0xe5);
    const QColor dimmed(0x7f, 0x82, 0x88);
    const QColor accent(0x2f, 0x8f, 0xe8);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dimmed);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x5c, 0x5c));
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    // The factors are percentages: 130 makes lighter() multiply the brightness by 1.3 and darker()
    // divide it by 1.3.
    p.setColor(QPalette::Light, button.lighter(130));
    p.setColor(QPalette::Midlight, button.lighter(115));
    p.setColor(QPalette::Mid, button.darker(130));
    p.setColor(QPalette::Dark, base.darker(130));
    p.setColor(QPalette::Shadow, Qt::black);
    // The two-argument setColor() calls above fill every colour group, so the Disabled overrides
    // must come after them.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Highlight, button);
    return p;
}

void applySkin(QApplication& app, Skin skin) {
    if (skin == Skin::Native) return;
    // The style goes first because changing it can reset the palette. If Fusion cannot be created,
    // the current style stays and still gets the dark colours.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(darkPalette());
}

}  // namespace skinset
