// Skinset: applies the skin named by the setting "ui.skin" ("dark", the
// default, or "native") when the host loads it.

#include <QApplication>

#include "mh/interface.h"
#include "skin.h"

MH_DECLARE_SLOT();

extern "C" MH_EXPORT int mh_module_init(mh::Interface* iface) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!iface || !iface->settings || !app) return 1;

    bool found = false;
    const std::string stored = iface->settings->get("ui.skin", &found);
    if (!found) iface->settings->set("ui.skin", skinset::skinName(skinset::Skin::Dark));

    bool known = true;
    const skinset::Skin skin = found ? skinset::skinFromName(stored, &known) : skinset::Skin::Dark;
    if (!known) MH_LOG(2, "unknown skin \"%s\" in ui.skin, using dark", stored.c_str());
    skinset::applySkin(*app, skin);
    MH_LOG(4, "skin %s applied", skinset::skinName(skin));
    return 0;
}
