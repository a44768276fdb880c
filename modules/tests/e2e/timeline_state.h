#pragma once
// Reading the timeline screen's state ("trackdesk.timelineView") in the e2e tests.

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

// "x,y,width,height", or the same after a "<value>:" prefix.
inline QRect rectOf(const QString& text) {
    const QStringList v = text.section(':', -1).split(',');
    return v.size() == 4 ? QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()) : QRect();
}

// The clip ids of the first row of that kind, in order.
inline QStringList rowOf(const QMap<QString, QString>& s, const QString& kind) {
    for (int r = 0; s.contains(QStringLiteral("row.%1").arg(r)); ++r) {
        const QString row = s.value(QStringLiteral("row.%1").arg(r));
        if (row.startsWith(kind + ':'))
            return row.mid(kind.size() + 1).split(',', Qt::SkipEmptyParts);
    }
    return {};
}
