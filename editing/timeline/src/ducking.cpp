/*
 * Keeps a track's ducking settings inside the track's raw JSON, under metadata, orx and ducking.
 * duckingOf reads them and setDuckingOf writes them, leaving other metadata alone. The Editor
 * methods check the whole request first, then write it as one undoable edit.
 */
#include "orxt/ducking.h"

#include <QJsonObject>
#include <QObject>
#include <cmath>

#include "orxt/editor.h"

namespace orxt {

namespace {

const QLatin1String kMetadata("metadata");
const QLatin1String kOrx("orx");
const QLatin1String kDucking("ducking");
const QLatin1String kRole("role");
const QLatin1String kAmount("amount_db");
const QLatin1String kRamp("ramp_ms");

}  // namespace

Status checkDucking(const Ducking& d) {
    if (!std::isfinite(d.amountDb) || d.amountDb < 0 || d.amountDb > 60)
        return Status::failure(QObject::tr("Ducking lowers the music by 0 to 60 dB."));
    if (d.rampMs < 0 || d.rampMs > 5000)
        return Status::failure(QObject::tr("Ducking ramps take 0 to 5000 ms."));
    return Status::success();
}

// Missing objects read as empty ones, so a track without settings yields the defaults.
Ducking duckingOf(const Track& track) {
    const QJsonObject json =
        track.raw.value(kMetadata).toObject().value(kOrx).toObject().value(kDucking).toObject();
    Ducking d;
    const QString role = json.value(kRole).toString();
    // An unknown or missing role counts as None.
    d.role = role == QLatin1String("voice")   ? DuckRole::Voice
             : role == QLatin1String("music") ? DuckRole::Music
                                              : DuckRole::None;
    d.amountDb = json.value(kAmount).toDouble(d.amountDb);
    d.rampMs = json.value(kRamp).toInt(d.rampMs);
    // Stored values out of range, or on a track that is not audio, drop the whole setting rather
    // than only the bad field.
    if (track.kind != TrackKind::Audio || !checkDucking(d)) return Ducking();
    return d;
}

void setDuckingOf(Track& track, const Ducking& d) {
    // These objects are copies, so the changed ones are put back level by level below.
    QJsonObject metadata = track.raw.value(kMetadata).toObject();
    QJsonObject orx = metadata.value(kOrx).toObject();
    if (d.role == DuckRole::None) {
        orx.remove(kDucking);
    } else {
        orx.insert(kDucking,
                   QJsonObject{{kRole, d.role == DuckRole::Voice ? QLatin1String("voice")
                                                                 : QLatin1String("music")},
                               {kAmount, d.amountDb},
                               {kRamp, d.rampMs}});
    }
    // Objects left empty are removed, so setting a role and then None leaves no empty shells in
    // the JSON.
    if (orx.isEmpty())
        metadata.remove(kOrx);
    else
        metadata.insert(kOrx, orx);
    if (metadata.isEmpty())
        track.raw.remove(kMetadata);
    else
        track.raw.insert(kMetadata, metadata);
}

Status Editor::setDucking(size_t track, const Ducking& ducking) {
    return setDuckings({{track, ducking}});
}

Status Editor::setDuckings(const std::vector<std::pair<size_t, Ducking>>& settings) {
    // Every entry is checked before the edit starts, so one bad entry refuses them all.
    for (const auto& [track, ducking] : settings) {
        if (track >= project_.tracks.size() || project_.track(track).kind != TrackKind::Audio)
            return Status::failure(QObject::tr("Ducking is set on an audio track."));
        if (Status status = checkDucking(ducking); !status) return status;
    }
    return apply(QObject::tr("Ducking"), {}, [&](Project& project) {
        for (const auto& [track, ducking] : settings) {
            // Tracks that already have the setting are not opened for editing, and their JSON
            // stays as it was.
            if (!(duckingOf(project.track(track)) == ducking))
                setDuckingOf(project.editTrack(track), ducking);
        }
        return Status::success();
    });
}

}  // namespace orxt
