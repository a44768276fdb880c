#pragma once
// The compositing fields of clips, tracks and transitions in the .otio file:
// a clip's transform, keyframes and sound under metadata["orx"], a text
// clip's text and style as the parameters of its GeneratorReference.1, a
// track's volume and mute, the kind of a transition that is no dissolve.

#include <QJsonObject>

#include "orxt/project.h"
#include "orxt/status.h"

namespace orxt::otio {

// From a clip's metadata["orx"]; a field of the wrong type or out of range
// fails, naming it.
Status readClipLook(const QJsonObject& orx, Clip& clip, const QString& where);
// Into `orx`: each field, or a null where it has its default (setOrx drops it).
void writeClipLook(const Clip& clip, QJsonObject& orx);

// Whether the media reference is a text clip's, and if so its text and style.
bool isTextReference(const QJsonObject& reference);
Status readTextReference(const QJsonObject& reference, Clip& clip, const QString& where);
// A text clip's reference, keeping what `old` held beside our fields.
QJsonObject writeTextReference(const Clip& clip, QJsonObject old);

Status readTransitionKind(const QJsonObject& json, Transition& transition, const QString& where);
// The transition_type to write, and metadata["orx"]["kind"] into `orx`.
QString transitionTypeOf(const Transition& transition);
void writeTransitionKind(const Transition& transition, QJsonObject& orx);

Status readTrackSound(const QJsonObject& orx, Track& track, const QString& where);
void writeTrackSound(const Track& track, QJsonObject& orx);

}  // namespace orxt::otio
