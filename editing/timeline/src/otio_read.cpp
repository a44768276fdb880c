/*
 * Turns the bytes of an OpenTimelineIO JSON file into a Project, or into a failure that says where
 * in the file the trouble lies. readOtio checks the outer layers (size, JSON, timeline, stack),
 * then has one Reader settle the project's format and read the tracks in file order, each track
 * handing its children to readItem. Times become whole counts of the track's units as they are
 * read, so the format has to be known before the first track. Timeline, stack, tracks and items
 * also keep the JSON they came from, which lets the writer carry fields the editor does not model.
 * The first error ends the reading, and no partial project is returned.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <cmath>

#include "orxt/otio_file.h"
#include "otio_compositing.h"
#include "otio_keys.h"
#include "otio_subtitle_style.h"
#include "otio_time.h"

namespace orxt {
namespace {

using namespace otio;

// How deep a kept item of another schema may nest for its length to be found.
constexpr int kMaxForeignDepth = 64;

// A JSON number as a whole count (a fraction cut off), `fallback` when it is
// none or beyond 2^53: past that a double is no exact count, and past
// int64's range a cast is undefined.
int64_t wholeNumber(const QJsonValue& value, int64_t fallback) {
    const double d = value.toDouble(std::nan(""));
    // The test is a negated range because NaN, which stands here for "not a number", compares
    // false with everything and so takes the fallback too. 2.9 gives 2, while the string "12"
    // gives `fallback`.
    if (!(d >= -9007199254740992.0 && d <= 9007199254740992.0)) return fallback;
    return static_cast<int64_t>(d);
}

// Both texts go in through one arg() call: it replaces the two places in a single pass, so a clip
// name that happens to contain "%2" is not taken for a placeholder.
Status fail(const QString& where, const QString& why) {
    return Status::failure(QObject::tr("%1: %2").arg(where, why));
}

// Holds the project while it is being filled. Clip ids are drawn from that same project, so one
// Reader serves exactly one file; after a failure `project` is half filled and must be dropped
// with the Reader.
struct Reader {
    Project project;

    Result<QJsonObject> object(const QJsonValue& value, const QString& where, const char* what) {
        if (!value.isObject()) return fail(where, QObject::tr("%1 is not an object.").arg(what));
        return value.toObject();
    }

    Status readFormat(const QJsonObject& timeline, const QJsonArray& tracks);
    Status readTrack(const QJsonObject& json, int number);
    Result<Item> readItem(const QJsonObject& json, TrackKind kind, Rate rate, const QString& where);
    Result<Clip> readClip(const QJsonObject& json, int version, Rate rate, const QString& where);
    Result<int64_t> foreignDuration(const QJsonObject& json, Rate rate, const QString& where,
                                    int depth);
};

// The first clip's rate on a track of that kind, to tell a file's frame rate.
std::optional<Rate> firstClipRate(const QJsonArray& tracks, const QString& kind) {
    // Entries that are not objects turn into empty ones here and match nothing. Reporting them is
    // left to readTrack, which goes over the same tracks later.
    for (const auto& t : tracks) {
        const QJsonObject track = t.toObject();
        if (track.value(kKind).toString() != kind) continue;
        for (const auto& c : track.value(kChildren).toArray()) {
            const QJsonObject clip = c.toObject();
            if (schemaOf(clip).name != QLatin1String("Clip")) continue;
            const QJsonValue range = clip.value(kSourceRange);
            // The rate comes from the duration of the clip's source range. A clip without a
            // readable one is passed over and the search goes on, also into further tracks of the
            // kind.
            auto time = readTime(range.toObject().value(kDuration), QString());
            if (time) return time->rate;
        }
    }
    return std::nullopt;
}

// Prefers the format stored in metadata["orx"], which has to pass as a whole. Without it the
// format is pieced together from the clips, and whatever they do not tell keeps the value a new
// Project starts with.
Status Reader::readFormat(const QJsonObject& timeline, const QJsonArray& tracks) {
    ProjectFormat& format = project.format;
    const QJsonValue orx = timeline.value(kMetadata).toObject().value(kOrx);
    if (orx.isObject()) {
        const QJsonObject o = orx.toObject();
        const QJsonArray rate = o.value(kFrameRate).toArray();
        // A missing or mistyped field becomes -1 so that checkFormat gets to see it, instead of a
        // default quietly taking its place. A frame rate list that is too short ends the same way,
        // since at() past the end gives an undefined value.
        format.width = o.value(kWidth).toInt(-1);
        format.height = o.value(kHeight).toInt(-1);
        format.frameRate = Rate{wholeNumber(rate.at(0), -1), wholeNumber(rate.at(1), -1)};
        format.sampleRate = o.value(kSampleRate).toInt(-1);
        format.fixed = true;
        if (Status s = checkFormat(format); !s)
            return fail(QObject::tr("The project's format"), s.message());
        format.frameRate = format.frameRate.reduced();
        return Status::success();
    }
    // Another tool's file: the rates its first clips are given in.
    if (auto rate = firstClipRate(tracks, QStringLiteral("Video"))) {
        format.frameRate = *rate;
        format.fixed = true;
    }
    // Audio clips may be timed in video frames, so a rate counts as a sample rate just when it is
    // whole and within 8000 to 768000: 48000/1 is taken, 24/1 is ignored and the sample rate stays
    // as it was.
    if (auto rate = firstClipRate(tracks, QStringLiteral("Audio"));
        rate && rate->den == 1 && rate->num >= 8000 && rate->num <= 768000)
        format.sampleRate = static_cast<int>(rate->num);
    if (Status s = checkFormat(format); !s)
        return fail(QObject::tr("The first video clip's rate"), s.message());
    return Status::success();
}

// Finds how much room an item takes that the editor keeps but does not understand. Its own source
// range decides if it can be read; otherwise a stack is as long as its longest child and a track
// as long as its children together. A stack of two tracks, one holding 10 and 20 units and the
// other 25, gives max(30, 25) = 30.
Result<int64_t> Reader::foreignDuration(const QJsonObject& json, Rate rate, const QString& where,
                                        int depth) {
    // Bounds the recursion, since the nesting depth is set by the file.
    if (depth > kMaxForeignDepth) return fail(where, QObject::tr("items nest too deeply."));
    auto range = readRange(json.value(kSourceRange), rate, where);
    if (range && range.value()) return range.value()->duration;
    const SchemaName schema = schemaOf(json);
    const bool stack = schema.name == QLatin1String("Stack");
    // Without a readable range or children to measure, the item counts as taking no time.
    if (!stack && schema.name != QLatin1String("Track")) return int64_t{0};
    int64_t length = 0;
    for (const auto& child : json.value(kChildren).toArray()) {
        const QJsonObject item = child.toObject();
        // A transition lies over the cut between its neighbours and adds no time of its own, so
        // counting it would make the track too long.
        if (schemaOf(item).name == QLatin1String("Transition")) continue;
        auto d = foreignDuration(item, rate, where, depth + 1);
        if (!d) return d.status();
        length = stack ? std::max(length, d.value()) : length + d.value();
    }
    return length;
}

// Reads a Clip.1 or Clip.2. The two differ in where the media reference sits; from there on both
// take the same path. All times come out in units of `rate`, and the clip returned has a source
// range of positive length that lies within its media, where the media's range is known.
Result<Clip> Reader::readClip(const QJsonObject& json, int version, Rate rate,
                              const QString& where) {
    Clip clip;
    clip.id = project.newClipId();
    clip.raw = json;
    const QJsonValue name = json.value(kName);
    if (!name.isUndefined() && !name.isNull() && !name.isString())
        return fail(where, QObject::tr("the clip's name is not text."));
    clip.name = name.toString();
    const QString label = QObject::tr("%1 (clip \"%2\")").arg(where, clip.name);
    QJsonValue reference = json.value(kMediaReference);
    // A Clip.2 keeps several references under keys and names the active one. Without a key the
    // default one is used, and a key that matches nothing leaves the reference undefined, which
    // reads as a clip without media. A media_reference beside them is ignored.
    if (version >= 2) {
        const QJsonValue refs = json.value(kMediaReferences);
        const QJsonValue key = json.value(kActiveKey);
        if (!refs.isUndefined() && !refs.isObject())
            return fail(label, QObject::tr("media_references is not an object."));
        if (!key.isUndefined() && !key.isString())
            return fail(label, QObject::tr("active_media_reference_key is not text."));
        reference = refs.toObject().value(key.toString(kDefaultMedia));
    }
    if (!reference.isUndefined() && !reference.isNull() && !reference.isObject())
        return fail(label, QObject::tr("the media reference is not an object."));
    // An absent or null reference becomes an empty object, so the lookups below find no schema and
    // no range and need no special case.
    const QJsonObject ref = reference.toObject();
    if (schemaOf(ref).name == QLatin1String("ExternalReference")) {
        const QJsonValue url = ref.value(kTargetUrl);
        if (!url.isString()) return fail(label, QObject::tr("the media has no target_url."));
        clip.mediaUrl = url.toString();
    }
    auto available = readRange(ref.value(kAvailableRange), rate, label);
    if (!available) return available.status();
    clip.available = available.value();
    auto source = readRange(json.value(kSourceRange), rate, label);
    if (!source) return source.status();
    // Has to come before the next assignment, which dereferences `available` when the clip gives
    // no source range and so plays the whole of its media.
    if (!source.value() && !clip.available)
        return fail(label, QObject::tr("neither the clip nor its media says what it plays."));
    clip.source = source.value() ? *source.value() : *clip.available;
    if (clip.source.duration <= 0)
        return fail(label, QObject::tr("a clip of zero or negative length."));
    if (clip.available) {
        // One unit of slack for another tool's rounding.
        const Span media = *clip.available;
        if (media.duration <= 0)
            return fail(label, QObject::tr("media of zero or negative length."));
        // With media from 0 to 100 a clip may end at 101 but not at 102. Start and duration are
        // rounded apart from each other, so an end can land one unit off without the file being
        // wrong.
        if (clip.source.start < media.start - 1 || clip.source.end() > media.end() + 1)
            return fail(label, QObject::tr("the clip plays %1 to %2 of media that holds %3 to %4.")
                                   .arg(clip.source.start)
                                   .arg(clip.source.end())
                                   .arg(media.start)
                                   .arg(media.end()));
    }
    const QJsonObject orx = json.value(kMetadata).toObject().value(kOrx).toObject();
    // Zero means not linked: the writer leaves the field out for it. Anything unusable, such as
    // text or a negative number, therefore just unlinks the clip and does not fail the file.
    clip.link = wholeNumber(orx.value(kLink), 0);
    if (clip.link < 0) clip.link = 0;
    project.reserveLink(clip.link);
    const QJsonValue text = orx.value(kText);
    if (!text.isUndefined() && !text.isString())
        return fail(label, QObject::tr("the cue's text is not text."));
    clip.text = text.toString();
    // The writer omits a volume of 1.0, so a missing one has to read as 1.0. A value of another
    // type does as well, but a number outside 0 to 16 fails.
    const double volume = orx.value(kVolume).toDouble(1.0);
    if (!(volume >= 0 && volume <= 16)) return fail(label, QObject::tr("a volume out of range."));
    clip.volume = volume;
    if (isTextReference(ref)) {
        if (Status s = readTextReference(ref, clip, label); !s) return s;
    } else if (isImagePath(clip.mediaUrl)) {
        clip.media = MediaKind::Image;
    }
    if (Status s = readClipLook(orx, clip, label); !s) return s;
    return clip;
}

// Picks the item's type by schema name and version together. A known name in an unknown version,
// say Clip.3, is not guessed at: it drops to the end and is kept as a Foreign item with its JSON
// and its length.
Result<Item> Reader::readItem(const QJsonObject& json, TrackKind kind, Rate rate,
                              const QString& where) {
    const SchemaName schema = schemaOf(json);
    if (schema.name == QLatin1String("Clip") && (schema.version == 1 || schema.version == 2)) {
        auto clip = readClip(json, schema.version, rate, where);
        if (!clip) return clip.status();
        return Item(std::move(clip.value()));
    }
    if (schema.name == QLatin1String("Gap") && schema.version == 1) {
        auto range = readRange(json.value(kSourceRange), rate, where);
        if (!range) return range.status();
        // A gap must state its own range, as nothing else tells its length. Its start is not kept;
        // the writer puts 0 there.
        if (!range.value() || range.value()->duration <= 0)
            return fail(where, QObject::tr("a gap of zero or negative length."));
        return Item(Gap{range.value()->duration, json});
    }
    if (schema.name == QLatin1String("Transition") && schema.version == 1) {
        Transition t;
        t.raw = json;
        t.type = json.value(kTransitionType).toString();
        // Both offsets are lengths counted from the cut, one to each side, which is why a negative
        // one is refused.
        auto in = readUnits(json.value(kInOffset), rate, where);
        if (!in) return in.status();
        auto out = readUnits(json.value(kOutOffset), rate, where);
        if (!out) return out.status();
        if (in.value() < 0 || out.value() < 0)
            return fail(where, QObject::tr("a transition with a negative offset."));
        t.inOffset = in.value();
        t.outOffset = out.value();
        if (Status s = readTransitionKind(json, t, where); !s) return s;
        return Item(std::move(t));
    }
    auto length = foreignDuration(json, rate, where, 0);
    if (!length) return length.status();
    // Zero is allowed here, unlike for clips and gaps, because an item whose length cannot be
    // found is kept with length 0.
    if (length.value() < 0) return fail(where, QObject::tr("an item of negative length."));
    return Item(Foreign{length.value(), json});
}

// Adds one track to the project. Video and audio tracks, and subtitle tracks with our style, are
// read item by item; the rest become TrackKind::Other with their JSON and no items, which also
// keeps their place in the order. `number` counts from 1 and serves the messages.
Status Reader::readTrack(const QJsonObject& json, int number) {
    const QString where = QObject::tr("Track %1").arg(number);
    const QString kind = json.value(kKind).toString();
    const bool isTrack = schemaOf(json).name == QLatin1String("Track");
    // A subtitle track is ours when it carries our style; another tool's is
    // kept whole.
    const QJsonValue style =
        json.value(kMetadata).toObject().value(kOrx).toObject().value(kSubtitleStyle);
    const bool subtitles = isTrack && kind == kSubtitleKind && !style.isUndefined();
    const bool edited =
        isTrack && (kind == QLatin1String("Video") || kind == QLatin1String("Audio") || subtitles);
    auto track = std::make_shared<Track>();
    track->raw = json;
    track->name = json.value(kName).toString();
    if (!edited) {
        track->kind = TrackKind::Other;
        project.tracks.push_back(std::move(track));
        return Status::success();
    }
    if (subtitles) {
        auto read = readSubtitleStyle(style, where);
        if (!read) return read.status();
        track->kind = TrackKind::Subtitle;
        track->style = read.value();
    } else {
        track->kind = kind == QLatin1String("Video") ? TrackKind::Video : TrackKind::Audio;
    }
    const QJsonObject orx = json.value(kMetadata).toObject().value(kOrx).toObject();
    if (Status s = readTrackSound(orx, *track, where); !s) return s;
    // The track goes into the project before its items are read because trackRate looks it up by
    // index, and its kind must be set by then. The pointer is shared, so items added below reach
    // the project's track.
    project.tracks.push_back(track);
    const Rate rate = project.trackRate(project.tracks.size() - 1);
    const QJsonValue children = json.value(kChildren);
    // A track without children is an empty track, but a null or any other type is an error;
    // toArray() would otherwise turn it silently into an empty list.
    if (!children.isArray() && !children.isUndefined())
        return fail(where, QObject::tr("its children are not a list."));
    int index = 0;
    for (const auto& child : children.toArray()) {
        const QString at = QObject::tr("%1, item %2").arg(where).arg(++index);
        auto item = object(child, at, "the item");
        if (!item) return item.status();
        auto parsed = readItem(item.value(), track->kind, rate, at);
        if (!parsed) return parsed.status();
        track->items.push_back(std::move(parsed.value()));
    }
    return Status::success();
}

}  // namespace

// Checks run from the outside in, each relying on the one before it. The size comes first so that
// an oversized file is refused before any memory goes into parsing it.
Result<Project> readOtio(const QByteArray& json) {
    if (json.size() > kMaxProjectBytes)
        return Status::failure(QObject::tr("The project file is larger than %1 MB.")
                                   .arg(kMaxProjectBytes / (1024 * 1024)));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return Status::failure(QObject::tr("The project file is not valid JSON: %1 at byte %2.")
                                   .arg(error.errorString())
                                   .arg(error.offset));
    const QJsonObject timeline = document.object();
    const SchemaName schema = schemaOf(timeline);
    if (!document.isObject() || schema.name != QLatin1String("Timeline"))
        return Status::failure(QObject::tr("The file holds no OpenTimelineIO timeline."));
    // schemaOf gives version 0 when the schema has no usable number, so a bare "Timeline" passes
    // the name check above and is refused here.
    if (schema.version < 1 || schema.version > 2)
        return Status::failure(QObject::tr("The file's timeline is of version %1, which this "
                                           "editor does not read.")
                                   .arg(schema.version));
    Reader reader;
    auto stack = reader.object(timeline.value(kTracks), QObject::tr("The timeline"), "tracks");
    if (!stack) return stack.status();
    if (schemaOf(stack.value()).name != QLatin1String("Stack"))
        return Status::failure(QObject::tr("The timeline's tracks are not a stack."));
    const QJsonValue children = stack->value(kChildren);
    if (!children.isArray() && !children.isUndefined())
        return Status::failure(QObject::tr("The timeline's tracks are not a list."));
    // readTrack converts times with project.trackRate, which would still be asked with the default
    // format in place if this came later.
    if (Status s = reader.readFormat(timeline, children.toArray()); !s) return s;
    reader.project.raw = timeline;
    reader.project.rawStack = stack.value();
    int number = 0;
    for (const auto& child : children.toArray()) {
        auto track = reader.object(child, QObject::tr("Track %1").arg(number + 1), "the track");
        if (!track) return track.status();
        if (Status s = reader.readTrack(track.value(), ++number); !s) return s;
    }
    // A member of a local is not moved from on its own when returned; without std::move the whole
    // project would be copied.
    return std::move(reader.project);
}

}  // namespace orxt
