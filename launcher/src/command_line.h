#pragma once
// What a normal start's command line asks for, once QApplication has taken
// its own options (-style, -platform, …) out of it.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace orx {

// The first argument that looks like an option and is none of the program's:
// an error, not a file to open. Arguments that begin with "--install" or
// "--uninstall" in any case ("--Install", "--installer", "--install "), and
// the commands among several arguments, are not: they start normally and are
// handed on as the start-up sequence has always done. After "--" everything is
// a file name.
std::optional<std::string> unknownOption(int argc, char** argv);

// The files of the command line (the arguments after the program's name,
// QCoreApplication::arguments()), a leading "--" left out.
struct FileArguments {
    QString first;        // the one the modules receive as the project; may be empty
    QStringList further;  // given too, not opened
};
FileArguments fileArguments(const QStringList& arguments);

}  // namespace orx
