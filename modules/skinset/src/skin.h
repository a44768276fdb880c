#pragma once
// The skins the editor offers and how each is applied to the application.

#include <QPalette>
#include <string>

class QApplication;

namespace skinset {

enum class Skin {
    Dark,    // Fusion style with a dark editor palette
    Native,  // the platform's own style and palette, untouched
};

// The text stored under the setting "ui.skin" for a skin.
const char* skinName(Skin skin);

// The skin a setting text names (case and surrounding blanks ignored). An
// unknown text gives the dark skin and *known = false.
Skin skinFromName(const std::string& text, bool* known);

// The dark editor palette: light text on dark greys, blue selection.
QPalette darkPalette();

// Applies the skin to the running application.
void applySkin(QApplication& app, Skin skin);

}  // namespace skinset
