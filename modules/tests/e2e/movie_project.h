#pragma once
// A project of one movie for the end-to-end tests: its first `frames` frames
// on a video track and, linked, its sound on an audio track.
#include <QString>

#include "orxt/project.h"

inline orxt::Project movieProject(const QString& movie, int64_t frames, orxt::Rate rate, int width,
                                  int height, int sampleRate = 48000) {
    orxt::Project p;
    p.format.width = width;
    p.format.height = height;
    p.format.frameRate = rate;
    p.format.sampleRate = sampleRate;
    p.format.fixed = true;
    const size_t video = p.addTrack(orxt::TrackKind::Video, "V1");
    const size_t audio = p.addTrack(orxt::TrackKind::Audio, "A1");
    orxt::Clip picture;
    picture.id = p.newClipId();
    picture.mediaUrl = movie;
    picture.link = p.newLink();
    picture.source = orxt::Span{0, frames};
    p.editTrack(video).items.push_back(picture);
    orxt::Clip sound = picture;
    sound.id = p.newClipId();
    sound.source = orxt::Span{0, p.unitsAtFrame(orxt::TrackKind::Audio, frames)};
    p.editTrack(audio).items.push_back(sound);
    return p;
}
