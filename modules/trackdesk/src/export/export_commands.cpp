/*
 * Lets the command console show the export dialog and work it as a user would. A command's text is
 * split into a verb and an argument, and drive() passes them to the matching method of the dialog,
 * so a scripted export takes the same path as a clicked one. The launcher is fetched through a
 * callback at each call, because the window that owns it may not exist. Widgets are touched after
 * the GUI thread check.
 */
#include "export_commands.h"

#include <QString>

#include "export_launcher.h"
#include "mh/interface.h"
#include "module_support.h"

namespace trackdesk {
namespace {

QString textOf(const mh::Value& v) { return QString::fromUtf8(v.toText().c_str()); }

mh::ValueList answer(bool ok) { return {mh::Value(ok)}; }

mh::ValueList texts(const QStringList& lines) {
    mh::ValueList out;
    for (const QString& line : lines) out.push_back(mh::Value(line.toUtf8().constData()));
    return out;
}

// One verb of "trackdesk.exportDialog" on the dialog on show.
mh::ValueList drive(ExportDialog& dialog, const QString& line) {
    // The first blank ends the verb, and later blanks stay in the argument: "file D:/my film.mp4"
    // gives "file" and "D:/my film.mp4".
    const int blank = line.indexOf(QLatin1Char(' '));
    const QString verb = blank < 0 ? line : line.left(blank);
    const QString argument = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    if (verb == QLatin1String("state")) return texts(dialog.state());
    if (verb == QLatin1String("preset")) {
        dialog.choosePreset(argument);
        // choosePreset() ignores a name it does not know, so success is read back from the
        // dialog's state.
        return answer(dialog.state().contains(QStringLiteral("preset=") + argument));
    }
    if (verb == QLatin1String("file")) {
        dialog.typeFileName(argument);
        return answer(true);
    }
    if (verb == QLatin1String("smart")) {
        dialog.setSmart(argument == QLatin1String("1"));
        return answer(true);
    }
    // True means that the button was pressed; how the export went shows in the "phase" and
    // "message" of "state".
    if (verb == QLatin1String("start")) {
        dialog.pressExport();
        return answer(true);
    }
    if (verb == QLatin1String("replace")) return answer(dialog.answerReplace(argument == "yes"));
    if (verb == QLatin1String("grab"))
        return answer(!argument.isEmpty() && dialog.grab().save(argument, "PNG"));
    if (verb == QLatin1String("cancel")) {
        dialog.pressCancel();
        return answer(true);
    }
    return answer(false);
}

}  // namespace

void addExportCommands(mh::Commands* commands, std::function<ExportLauncher*()> launcher) {
    commands->add("trackdesk.export", [launcher](const mh::Value&) -> mh::ValueList {
        if (!orxmod::onGuiThread()) return {};
        ExportLauncher* l = launcher();
        if (!l) return {};
        return answer(l->show() != nullptr);
    });
    commands->add("trackdesk.exportDialog", [launcher](const mh::Value& v) -> mh::ValueList {
        if (!orxmod::onGuiThread()) return {};
        ExportLauncher* l = launcher();
        if (!l || !l->dialog()) return {};
        return drive(*l->dialog(), textOf(v).trimmed());
    });
}

void removeExportCommands(mh::Interface* host) {
    orxmod::removeCommands(host, {"trackdesk.export", "trackdesk.exportDialog"});
}

}  // namespace trackdesk
