/*
 * Reads and works the properties panel through one console command. Without words it answers the
 * panel's state; with words it acts on the panel's own widgets, so their signals run as they do
 * for a user's input.
 */
#include "properties_commands.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>

#include "command_values.h"
#include "keyframe_bar.h"
#include "mh/interface.h"
#include "module_support.h"
#include "properties_panel.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

// The names stateOf reports, in this order. It uses the result of panel.field() unchecked, so the
// panel must have a field for each.
constexpr const char* kFields[] = {"x",       "y",         "width",    "height",     "rotation",
                                   "opacity", "crop_left", "crop_top", "crop_right", "crop_bottom",
                                   "volume",  "fade_in",   "fade_out"};

QStringList stateOf(const PropertiesPanel& panel) {
    const KeyframeBar* bar = panel.keyframes();
    // A disabled easing box reports -1 instead of the index it still holds.
    QStringList out{
        QStringLiteral("clip=%1").arg(panel.clip()),
        QStringLiteral("frame=%1").arg(panel.shownFrame().value_or(-1)),
        QStringLiteral("keys=%1").arg(bar->keyCount()),
        QStringLiteral("easing=%1")
            .arg(bar->easingBox()->isEnabled() ? bar->easingBox()->currentIndex() : -1)};
    for (const char* name : kFields)
        out << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(panel.field(name)->value());
    return out;
}

// The word count must fit the verb exactly; anything else falls through to false.
bool use(PropertiesPanel& panel, const QStringList& words) {
    const QString& verb = words.value(0);
    if (verb == QLatin1String("set") && words.size() == 3) {
        QDoubleSpinBox* box = panel.field(words[1]);
        bool number = false;
        const double value = words[2].toDouble(&number);
        // setValue would work on a disabled box too, so the state is tested here to refuse what a
        // user could not do.
        if (!box || !number || !box->isEnabled()) return false;
        box->setValue(value);  // as a value typed and entered
        return true;
    }
    if (verb == QLatin1String("click") && words.size() == 2) {
        // Buttons are found by their Qt object name, not by their label.
        auto* button = panel.keyframes()->findChild<QPushButton*>(words[1]);
        if (!button || !button->isEnabled()) return false;
        button->click();
        return true;
    }
    if (verb == QLatin1String("easing") && words.size() == 2) {
        QComboBox* box = panel.keyframes()->easingBox();
        const int index = words[1].toInt();
        // Out-of-range indexes are refused, since -1 would clear the box's choice.
        if (!box->isEnabled() || index < 0 || index >= box->count()) return false;
        box->setCurrentIndex(index);
        return true;
    }
    return false;
}

}  // namespace

void addPropertiesCommands(mh::Commands* commands, std::function<PropertiesPanel*()> panel) {
    commands->add("trackdesk.properties", [panel](const mh::Value& v) -> mh::ValueList {
        if (!orxmod::onGuiThread()) return {};
        PropertiesPanel* p = panel();
        if (!p) return {};
        const QStringList words = textOf(v).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) return texts(stateOf(*p));
        return mh::ValueList{mh::Value(use(*p, words))};
    });
}

void removePropertiesCommands(mh::Interface* host) {
    orxmod::removeCommands(host, {"trackdesk.properties"});
}

}  // namespace trackdesk
