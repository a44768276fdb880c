/*
 * Builds the OpenTimelineIO JSON for a project, from the timeline down through stack, tracks and
 * items. Each level starts from the JSON it was read from, or an empty object if it is new, and
 * overwrites just the fields the editor owns, so other tools' data survives a round trip. Editor
 * data the format has no field for goes into metadata["orx"] through setOrx, where null stands for
 * "remove". Tracks of kind Other and Foreign items go out exactly as they came in.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include "orxt/otio_file.h"
#include "otio_compositing.h"
#include "otio_keys.h"
#include "otio_subtitle_style.h"
#include "otio_time.h"

namespace orxt {
namespace {

using namespace otio;

// Sets the fields every item of the schema has, where the file lacked them.
void fillItemDefaults(QJsonObject& json) {
    if (!json.contains(kName)) json.insert(kName, QString());
    // Containers are tested by type, so a null or mistyped one is replaced as well; name and
    // enabled are left alone whenever they are present.
    if (!json.value(kMetadata).isObject()) json.insert(kMetadata, QJsonObject());
    if (!json.value(kEffects).isArray()) json.insert(kEffects, QJsonArray());
    if (!json.value(kMarkers).isArray()) json.insert(kMarkers, QJsonArray());
    if (!json.contains(kEnabled)) json.insert(kEnabled, true);
}

// metadata["orx"] with `fields` set (a null removes a field; an empty "orx" goes).
void setOrx(QJsonObject& json, const QJsonObject& fields) {
    // QJsonObject values are copies, so the changed "orx" must be put back into the metadata, and
    // that back into `json`, for the change to take hold. Keys not named in `fields` stay.
    QJsonObject metadata = json.value(kMetadata).toObject();
    QJsonObject orx = metadata.value(kOrx).toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.value().isNull())
            orx.remove(it.key());
        else
            orx.insert(it.key(), it.value());
    }
    if (orx.isEmpty())
        metadata.remove(kOrx);
    else
        metadata.insert(kOrx, orx);
    json.insert(kMetadata, metadata);
}

// Refers to the project without owning it, so it must not outlive the project. Its methods return
// new JSON and change nothing.
struct Writer {
    const Project& project;

    // Writes a clip as Clip.2 whatever version it was read as. The reference the reader used is
    // updated in place, under the key that was active.
    QJsonObject clip(const Clip& c, Rate rate, TrackKind kind) {
        QJsonObject json = c.raw;
        QJsonObject references = json.value(kMediaReferences).toObject();
        const QString key = json.value(kActiveKey).toString(kDefaultMedia);
        // The reference the reader took: a Clip.1's single one, or the active
        // one of a Clip.2 (whose other keys, even a stray media_reference, stay).
        const SchemaName read = schemaOf(json);
        const bool fromClip1 = read.name == QLatin1String("Clip") && read.version == 1;
        QJsonObject reference =
            fromClip1 ? json.value(kMediaReference).toObject() : references.value(key).toObject();
        // The single reference of a Clip.1 moves into media_references below, so the old field has
        // to go or the clip would carry it twice.
        if (fromClip1) json.remove(kMediaReference);
        if (!c.mediaUrl.isEmpty()) {
            // An existing external reference keeps its extra fields. One of another kind is
            // started afresh, as its fields would make no sense beside a target_url.
            if (schemaOf(reference).name != QLatin1String("ExternalReference"))
                reference = QJsonObject();
            reference.insert(kSchema, QLatin1String("ExternalReference.1"));
            reference.insert(kTargetUrl, c.mediaUrl);
        } else if (c.media == MediaKind::Text) {
            reference = writeTextReference(c, reference);
        } else if (reference.isEmpty()) {
            reference.insert(kSchema, QLatin1String("MissingReference.1"));
        }
        if (!reference.contains(kName)) reference.insert(kName, QString());
        if (!reference.value(kMetadata).isObject()) reference.insert(kMetadata, QJsonObject());
        // Written as null when the range is unknown, which readRange takes as no range. This also
        // clears an old one left in the raw JSON.
        reference.insert(kAvailableRange,
                         c.available ? QJsonValue(writeRange(*c.available, rate)) : QJsonValue());
        references.insert(key, reference);
        json.insert(kSchema, QLatin1String("Clip.2"));
        json.insert(kName, c.name);
        json.insert(kSourceRange, writeRange(c.source, rate));
        json.insert(kMediaReferences, references);
        json.insert(kActiveKey, key);
        fillItemDefaults(json);
        QJsonObject orx;
        // Default values are passed as null so that setOrx deletes what the raw JSON still holds.
        // A volume set back from 0.5 to 1.0 would otherwise return as 0.5 on the next read.
        orx.insert(kLink, c.link ? QJsonValue(static_cast<qint64>(c.link)) : QJsonValue());
        orx.insert(kVolume, c.volume != 1.0 ? QJsonValue(c.volume) : QJsonValue());
        // On a subtitle track the text is written even when empty. Elsewhere it is written for a
        // clip that is not text media and has some; in the remaining cases an old text field is
        // removed.
        const bool cue =
            kind == TrackKind::Subtitle || (c.media != MediaKind::Text && !c.text.isEmpty());
        orx.insert(kText, cue ? QJsonValue(c.text) : QJsonValue());
        writeClipLook(c, orx);
        setOrx(json, orx);
        return json;
    }

    QJsonObject item(const Item& item, Rate rate, TrackKind kind) {
        if (auto* c = std::get_if<Clip>(&item)) return clip(*c, rate, kind);
        if (auto* g = std::get_if<Gap>(&item)) {
            QJsonObject json = g->raw;
            json.insert(kSchema, QLatin1String("Gap.1"));
            // The range starts at 0 because a Gap stores nothing but its duration.
            json.insert(kSourceRange, writeRange(Span{0, g->duration}, rate));
            fillItemDefaults(json);
            return json;
        }
        if (auto* t = std::get_if<Transition>(&item)) {
            QJsonObject json = t->raw;
            json.insert(kSchema, QLatin1String("Transition.1"));
            // fillItemDefaults is not used here: in OpenTimelineIO a transition is not an item and
            // has no effects, markers or enabled field.
            if (!json.contains(kName)) json.insert(kName, QString());
            if (!json.value(kMetadata).isObject()) json.insert(kMetadata, QJsonObject());
            json.insert(kTransitionType, transitionTypeOf(*t));
            QJsonObject orx;
            writeTransitionKind(*t, orx);
            setOrx(json, orx);
            json.insert(kInOffset, writeTime(t->inOffset, rate));
            json.insert(kOutOffset, writeTime(t->outOffset, rate));
            return json;
        }
        // The last alternative of the variant. A type added to Item without a branch above would
        // make std::get throw here.
        return std::get<Foreign>(item).raw;
    }

    QJsonObject track(size_t index) {
        const Track& t = project.track(index);
        if (t.kind == TrackKind::Other) return t.raw;
        QJsonObject json = t.raw;
        json.insert(kSchema, QLatin1String("Track.1"));
        json.insert(kName, t.name);
        json.insert(kKind, t.kind == TrackKind::Video   ? QLatin1String("Video")
                           : t.kind == TrackKind::Audio ? QLatin1String("Audio")
                                                        : kSubtitleKind);
        if (!json.contains(kSourceRange)) json.insert(kSourceRange, QJsonValue());
        fillItemDefaults(json);
        // The reader recognises an editable subtitle track by this style. Without it the track
        // would come back as TrackKind::Other, with no items to edit.
        if (t.kind == TrackKind::Subtitle)
            setOrx(json, QJsonObject{{kSubtitleStyle, writeSubtitleStyle(t.style)}});
        QJsonObject sound;
        writeTrackSound(t, sound);
        setOrx(json, sound);
        // The same rate the reader converts with, so the counts in the items mean the same time in
        // the file.
        const Rate rate = project.trackRate(index);
        QJsonArray children;
        for (const auto& i : t.items) children.append(this->item(i, rate, t.kind));
        json.insert(kChildren, children);
        return json;
    }

    QJsonObject timeline() {
        QJsonObject json = project.raw;
        // A timeline that was read keeps its own version, 1 or 2; a new project gets Timeline.1.
        if (schemaOf(json).name != QLatin1String("Timeline"))
            json.insert(kSchema, QLatin1String("Timeline.1"));
        if (!json.contains(kName)) json.insert(kName, QString());
        if (!json.contains(kGlobalStart)) json.insert(kGlobalStart, QJsonValue());
        if (!json.value(kMetadata).isObject()) json.insert(kMetadata, QJsonObject());
        const ProjectFormat& f = project.format;
        QJsonObject orx;
        orx.insert(kWidth, f.width);
        orx.insert(kHeight, f.height);
        // Stored as a pair of integers, so that a rate like 30000/1001 comes back exactly and is
        // not guessed from a decimal. As the whole format is written here, the reader does not
        // have to derive it from the clips.
        orx.insert(kFrameRate, QJsonArray{static_cast<qint64>(f.frameRate.num),
                                          static_cast<qint64>(f.frameRate.den)});
        orx.insert(kSampleRate, f.sampleRate);
        setOrx(json, orx);
        QJsonObject stack = project.rawStack;
        stack.insert(kSchema, QLatin1String("Stack.1"));
        if (!stack.contains(kName)) stack.insert(kName, QLatin1String("tracks"));
        if (!stack.contains(kSourceRange)) stack.insert(kSourceRange, QJsonValue());
        fillItemDefaults(stack);
        QJsonArray tracks;
        for (size_t i = 0; i < project.tracks.size(); ++i) tracks.append(track(i));
        // Replaces the children that rawStack still holds from reading, so deleted and reordered
        // tracks come out as they are now.
        stack.insert(kChildren, tracks);
        json.insert(kTracks, stack);
        return json;
    }
};

}  // namespace

QByteArray writeOtio(const Project& project) {
    Writer writer{project};
    return QJsonDocument(writer.timeline()).toJson(QJsonDocument::Indented);
}

}  // namespace orxt
