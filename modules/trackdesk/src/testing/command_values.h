#pragma once
// The console commands' values: the text of an argument, and lines of text as results.
#include <QString>
#include <QStringList>

#include "mh/interface.h"

namespace trackdesk {

inline QString textOf(const mh::Value& v) { return QString::fromUtf8(v.toText().c_str()); }

inline mh::ValueList texts(const QStringList& lines) {
    mh::ValueList out;
    for (const QString& line : lines) out.emplace_back(line.toUtf8().constData());
    return out;
}

}  // namespace trackdesk
