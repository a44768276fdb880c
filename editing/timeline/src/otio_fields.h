#pragma once
// Fields of one JSON object read into values, each only when present: a
// field of the wrong type is noted (the first one) and the value left as it
// was, so a reader reads every field and then says which one was wrong.

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orxt::otio {

struct JsonFields {
    const QJsonObject& json;
    QString bad;  // the first key of the wrong type

    void text(QLatin1String name, QString& out) {
        const QJsonValue v = json.value(name);
        if (v.isUndefined()) return;
        if (!v.isString()) return fault(name);
        out = v.toString();
    }
    // A whole number; beyond an int's range is out of every field's range too.
    void whole(QLatin1String name, int& out) {
        const QJsonValue v = json.value(name);
        if (v.isUndefined()) return;
        if (!v.isDouble()) return fault(name);
        const double d = std::clamp(v.toDouble(), -1e9, 1e9);
        if (d != std::trunc(d)) return fault(name);
        out = static_cast<int>(d);
    }
    // A whole count from 0 to `most`.
    void count(QLatin1String name, int64_t& out, int64_t most) {
        const QJsonValue v = json.value(name);
        if (v.isUndefined()) return;
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || !(d >= 0 && d <= static_cast<double>(most)) || d != std::trunc(d))
            return fault(name);
        out = static_cast<int64_t>(d);
    }
    void number(QLatin1String name, double& out) {
        const QJsonValue v = json.value(name);
        if (v.isUndefined()) return;
        if (!v.isDouble() || !std::isfinite(v.toDouble())) return fault(name);
        out = v.toDouble();
    }
    void flag(QLatin1String name, bool& out) {
        const QJsonValue v = json.value(name);
        if (v.isUndefined()) return;
        if (!v.isBool()) return fault(name);
        out = v.toBool();
    }
    // One of `names`, as its index.
    template <size_t N>
    void choice(QLatin1String name, const char* const (&names)[N], int& out) {
        const QJsonValue v = json.value(name);
        if (v.isUndefined()) return;
        for (size_t i = 0; i < N; ++i)
            if (v.toString() == QLatin1String(names[i])) {
                out = static_cast<int>(i);
                return;
            }
        fault(name);
    }
    void fault(QLatin1String name) {
        if (bad.isEmpty()) bad = name;
    }
};

}  // namespace orxt::otio
