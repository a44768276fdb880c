/*
 * Puts a subtitle file's cues into a project and collects a project's cues for export. Both work
 * on the project's subtitle tracks, so cues added by addSubtitleFile are found by a later
 * cuesInRange. Times here are milliseconds, converted from project frames at the project's rate.
 */
#include "subtitle_output.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "orxt/rational.h"
#include "orxt/subtitle_track.h"

namespace orxrender {

std::string addSubtitleFile(orxt::Project& project, const std::string& path,
                            std::vector<std::string>* notes) {
    orxt::SubtitleReadOptions options;
    options.mediaDurationMs =
        orxt::toMilliseconds(project.durationFrames(), project.format.frameRate);
    orxt::Result<orxt::SubtitleReadResult> read =
        orxt::loadSubtitles(QString::fromStdString(path), options);
    if (!read) return read.message().toStdString();
    // Lines left out and warnings become notes and do not fail the call; only a failed load does,
    // before the project is changed.
    for (const orxt::SubtitleNote& n : read->unreadLines) {
        notes->push_back(path + ": line " + std::to_string(n.line) +
                         " left out: " + n.why.toStdString());
    }
    for (const orxt::SubtitleNote& n : read->warnings) {
        notes->push_back(path + ": line " + std::to_string(n.line) + ": " + n.why.toStdString());
    }
    if (read->encodingUnsure) {
        notes->push_back(path + ": the text's encoding is a guess (GB18030); " +
                         "save the file as UTF-8 if the subtitles read wrong");
    }
    orxt::addSubtitleTracks(project, read->cues, QStringLiteral("Subtitles"),
                            orxt::defaultSubtitleStyleFor(project.format.height));
    return {};
}

std::vector<orxt::SubtitleCue> cuesInRange(const orxt::Project& project, int64_t in, int64_t out) {
    const orxt::Rate rate = project.format.frameRate;
    const int64_t fromMs = orxt::toMilliseconds(in, rate);
    const int64_t toMs = orxt::toMilliseconds(out, rate);
    std::vector<orxt::SubtitleCue> cues;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        const orxt::Track& track = project.track(t);
        if (track.kind != orxt::TrackKind::Subtitle) continue;
        for (orxt::SubtitleCue cue : orxt::subtitleCues(track)) {
            // Clamps to the range, then moves its start to zero. For a range of 2000 to 4000 ms a
            // cue at 1500-2500 becomes 0-500. One at 4200-5000 becomes 2200-2000, and the check
            // below drops it.
            cue.startMs = std::max(cue.startMs, fromMs) - fromMs;
            cue.endMs = std::min(cue.endMs, toMs) - fromMs;
            if (cue.endMs > cue.startMs) cues.push_back(cue);
        }
    }
    // Stable, so cues that start together keep the order of their tracks.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const auto& a, const auto& b) { return a.startMs < b.startMs; });
    return cues;
}

std::string srtPathFor(const std::string& moviePath) {
    // Only the last extension goes: "a.b.mp4" gives "a.b.srt".
    const QFileInfo movie(QString::fromStdString(moviePath));
    return movie.dir().filePath(movie.completeBaseName() + QStringLiteral(".srt")).toStdString();
}

}  // namespace orxrender
