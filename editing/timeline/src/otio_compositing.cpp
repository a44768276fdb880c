/*
 * Converts the look and sound of clips, tracks and transitions to JSON and back. The readers
 * gather wrong fields in a JsonFields, have `checked` turn the first of them into a failure naming
 * the object, and test value ranges after that; an absent optional field means its default or
 * leaves the target as it was. The writers store a null for a default value, which the caller is
 * to drop before saving, because the readers refuse a null. A reader may have filled part of its
 * target by the time it fails.
 */
#include "otio_compositing.h"

#include <QJsonArray>
#include <QObject>
#include <cmath>

#include "otio_fields.h"
#include "otio_keys.h"
#include "otio_time.h"

namespace orxt::otio {
namespace {

constexpr QLatin1String kTransform = key("transform");
constexpr QLatin1String kKeyframes = key("keyframes");
constexpr QLatin1String kFrame = key("frame");
constexpr QLatin1String kEasing = key("easing");
constexpr QLatin1String kX = key("x");
constexpr QLatin1String kY = key("y");
constexpr QLatin1String kRotation = key("rotation");
constexpr QLatin1String kCrop = key("crop");  // [left, top, right, bottom]
constexpr QLatin1String kOpacity = key("opacity");
constexpr QLatin1String kMute = key("mute");
constexpr QLatin1String kFadeIn = key("fade_in");
constexpr QLatin1String kFadeOut = key("fade_out");
constexpr QLatin1String kGeneratorKind = key("generator_kind");
constexpr QLatin1String kParameters = key("parameters");
// A value of generator_kind, not a key.
constexpr QLatin1String kTextGenerator = key("Text");
constexpr QLatin1String kFont = key("font");
constexpr QLatin1String kSizePx = key("size_px");
constexpr QLatin1String kColor = key("color");
constexpr QLatin1String kOutlineColor = key("outline_color");
constexpr QLatin1String kOutlinePx = key("outline_px");
constexpr QLatin1String kShadowColor = key("shadow_color");
constexpr QLatin1String kShadowPx = key("shadow_px");
// Spelled like kKind, but it lives in metadata["orx"], apart from the schema's own field.
constexpr QLatin1String kTransitionKindKey = key("kind");
constexpr QLatin1String kDirection = key("direction");
constexpr QLatin1String kCustomTransition = key("Custom_Transition");

// The position in each of these three tables is cast to and from the matching enum, so their order
// must follow the enums. The words themselves are stored in project files; changing one makes
// files that hold the old word fail to read.
const char* const kEasings[] = {"linear", "ease_in", "ease_out", "ease_in_out"};
const char* const kKinds[] = {"dissolve", "fade_black", "wipe"};
const char* const kDirections[] = {"left_to_right", "right_to_left", "top_to_bottom",
                                   "bottom_to_top"};

Status fault(const QString& where, const QString& what) {
    return Status::failure(QObject::tr("%1: %2").arg(where, what));
}

// The fields read, or which one was wrong, naming the object.
Status checked(const JsonFields& fields, const QString& where) {
    // JsonFields keeps only the first wrong key, so one message names one field however many are
    // wrong.
    if (fields.bad.isEmpty()) return Status::success();
    return fault(where,
                 QObject::tr("\"%1\" is of the wrong type or out of range.").arg(fields.bad));
}

// Starts from a default Transform, so a field missing in the file keeps its default. An undefined
// or null value is no object and fails.
Result<Transform> readTransform(const QJsonValue& value, const QString& where) {
    if (!value.isObject()) return fault(where, QObject::tr("a transform is not an object."));
    const QJsonObject json = value.toObject();
    Transform t;
    JsonFields f{json, {}};
    f.number(kX, t.x);
    f.number(kY, t.y);
    f.number(kWidth, t.width);
    f.number(kHeight, t.height);
    f.number(kRotation, t.rotation);
    f.number(kOpacity, t.opacity);
    const QJsonValue crop = json.value(kCrop);
    if (!crop.isUndefined()) {
        // toArray gives an empty list for anything that is no array, so the loop below then does
        // nothing and the noted fault makes `checked` fail.
        const QJsonArray sides = crop.toArray();
        if (!crop.isArray() || sides.size() != 4) f.fault(kCrop);
        // The same order as writeTransform uses: left, top, right, bottom.
        double* out[] = {&t.cropLeft, &t.cropTop, &t.cropRight, &t.cropBottom};
        // Bounded by both sizes, since a list of the wrong length still gets here; its fault is
        // reported only after the loop.
        for (int i = 0; i < 4 && i < sides.size(); ++i) {
            if (!sides.at(i).isDouble()) f.fault(kCrop);
            *out[i] = sides.at(i).toDouble();
        }
    }
    if (Status s = checked(f, where); !s) return s;
    // Runs after the type check, so a wrong type is reported by its key before any range is
    // judged.
    if (Status s = checkTransform(t); !s) return fault(where, s.message());
    return t;
}

// Writes every field, defaults included; leaving out an identity transform as a whole is up to
// writeClipLook.
QJsonObject writeTransform(const Transform& t) {
    return QJsonObject{{kX, t.x},
                       {kY, t.y},
                       {kWidth, t.width},
                       {kHeight, t.height},
                       {kRotation, t.rotation},
                       {kCrop, QJsonArray{t.cropLeft, t.cropTop, t.cropRight, t.cropBottom}},
                       {kOpacity, t.opacity}};
}

// Appends to `keys` without clearing it first.
Status readKeys(const QJsonValue& value, std::vector<TransformKey>& keys, const QString& where) {
    if (!value.isArray()) return fault(where, QObject::tr("the keyframes are not a list."));
    for (const auto& k : value.toArray()) {
        // An entry that is no object turns into an empty one here and then fails for want of a
        // frame.
        const QJsonObject json = k.toObject();
        TransformKey key;
        JsonFields f{json, {}};
        // JSON numbers are read as doubles, which hold whole numbers exactly up to 2 to the 53rd,
        // so this limit stays within exact values.
        f.count(kFrame, key.frame, int64_t{1} << 50);
        // `count` passes over a missing field, which would quietly put the key at its default
        // frame, so the absence is made a fault here. A missing easing is allowed and means the
        // first in the table, linear.
        if (!json.contains(kFrame)) f.fault(kFrame);
        int easing = 0;
        f.choice(kEasing, kEasings, easing);
        if (Status s = checked(f, where); !s) return s;
        key.easing = static_cast<Easing>(easing);
        auto t = readTransform(json.value(kTransform), where);
        if (!t) return t.status();
        key.value = t.value();
        keys.push_back(key);
    }
    // Needs the complete list, so it runs once after the loop.
    if (Status s = checkKeys(keys); !s) return fault(where, s.message());
    return Status::success();
}

}  // namespace

// A present but null transform or keyframe list fails, unlike an absent one.
Status readClipLook(const QJsonObject& orx, Clip& clip, const QString& where) {
    if (orx.contains(kTransform)) {
        auto t = readTransform(orx.value(kTransform), where);
        if (!t) return t.status();
        clip.transform = t.value();
    }
    if (orx.contains(kKeyframes))
        if (Status s = readKeys(orx.value(kKeyframes), clip.keys, where); !s) return s;
    JsonFields f{orx, {}};
    f.flag(kMute, clip.mute);
    // The fades are only capped at 2 to the 50th here; they are not compared with the clip's
    // length.
    f.count(kFadeIn, clip.fadeIn, int64_t{1} << 50);
    f.count(kFadeOut, clip.fadeOut, int64_t{1} << 50);
    return checked(f, where);
}

// A null is inserted instead of skipping the key, so that it replaces whatever `orx` held there
// from before.
void writeClipLook(const Clip& c, QJsonObject& orx) {
    orx.insert(kTransform, c.transform.isIdentity() ? QJsonValue() : writeTransform(c.transform));
    QJsonArray keys;
    // The transform of a key is written even when it is the identity, because readKeys fails on a
    // key without one.
    for (const TransformKey& k : c.keys)
        keys.append(QJsonObject{{kFrame, static_cast<qint64>(k.frame)},
                                {kEasing, QLatin1String(kEasings[static_cast<int>(k.easing)])},
                                {kTransform, writeTransform(k.value)}});
    orx.insert(kKeyframes, keys.isEmpty() ? QJsonValue() : keys);
    orx.insert(kMute, c.mute ? QJsonValue(true) : QJsonValue());
    // int64_t is `long` on some platforms, for which the QJsonValue constructors are ambiguous;
    // the cast to qint64 picks the integer one.
    orx.insert(kFadeIn, c.fadeIn ? QJsonValue(static_cast<qint64>(c.fadeIn)) : QJsonValue());
    orx.insert(kFadeOut, c.fadeOut ? QJsonValue(static_cast<qint64>(c.fadeOut)) : QJsonValue());
}

// The schema version is not looked at, and generators of another kind are not taken for text.
bool isTextReference(const QJsonObject& reference) {
    return schemaOf(reference).name == QLatin1String("GeneratorReference") &&
           reference.value(kGeneratorKind).toString() == kTextGenerator;
}

Status readTextReference(const QJsonObject& reference, Clip& clip, const QString& where) {
    const QJsonValue parameters = reference.value(kParameters);
    if (!parameters.isObject()) return fault(where, QObject::tr("a text without parameters."));
    const QJsonObject p = parameters.toObject();
    TextStyle& s = clip.textStyle;
    JsonFields f{p, {}};
    // Fields missing from the file keep what the clip's text and style already hold.
    f.text(kText, clip.text);
    f.text(kFont, s.font);
    f.whole(kSizePx, s.sizePx);
    f.text(kColor, s.color);
    f.text(kOutlineColor, s.outlineColor);
    f.whole(kOutlinePx, s.outlinePx);
    f.text(kShadowColor, s.shadowColor);
    f.whole(kShadowPx, s.shadowPx);
    if (Status st = checked(f, where); !st) return st;
    // `whole` limits sizes to a billion either way merely to fit an int; whether they make sense
    // is decided here.
    if (Status st = checkTextStyle(s); !st) return fault(where, st.message());
    // Set last, so a clip whose text failed to read is not marked as text.
    clip.media = MediaKind::Text;
    return Status::success();
}

// `old` is a copy, so the caller's object is untouched. A reference of another sort is emptied
// first, or its fields would linger in the text reference.
QJsonObject writeTextReference(const Clip& c, QJsonObject old) {
    if (!isTextReference(old)) old = QJsonObject();
    old.insert(kSchema, QLatin1String("GeneratorReference.1"));
    old.insert(kGeneratorKind, kTextGenerator);
    // Parameters we don't know stay in place; ours are written over the old ones.
    QJsonObject p = old.value(kParameters).toObject();
    const TextStyle& s = c.textStyle;
    p.insert(kText, c.text);
    p.insert(kFont, s.font);
    p.insert(kSizePx, s.sizePx);
    p.insert(kColor, s.color);
    p.insert(kOutlineColor, s.outlineColor);
    p.insert(kOutlinePx, s.outlinePx);
    p.insert(kShadowColor, s.shadowColor);
    p.insert(kShadowPx, s.shadowPx);
    old.insert(kParameters, p);
    return old;
}

Status readTransitionKind(const QJsonObject& json, Transition& t, const QString& where) {
    // Any missing level gives an empty object, so a transition without our metadata reads as a
    // dissolve from left to right, the first entries of the tables.
    const QJsonObject orx = json.value(kMetadata).toObject().value(kOrx).toObject();
    JsonFields f{orx, {}};
    int kind = 0;
    int direction = 0;
    f.choice(kTransitionKindKey, kKinds, kind);
    f.choice(kDirection, kDirections, direction);
    if (Status s = checked(f, where); !s) return s;
    t.kind = static_cast<TransitionKind>(kind);
    t.direction = static_cast<WipeDirection>(direction);
    return Status::success();
}

// A dissolve keeps the type it carries. The other kinds share one custom type, and the kind in
// metadata["orx"] tells them apart when read back.
QString transitionTypeOf(const Transition& t) {
    return t.kind == TransitionKind::Dissolve ? t.type : QString(kCustomTransition);
}

void writeTransitionKind(const Transition& t, QJsonObject& orx) {
    orx.insert(kTransitionKindKey, t.kind == TransitionKind::Dissolve
                                       ? QJsonValue()
                                       : QLatin1String(kKinds[static_cast<int>(t.kind)]));
    // Only a wipe has a direction; left to right is what a file without one means.
    const bool directed =
        t.kind == TransitionKind::Wipe && t.direction != WipeDirection::LeftToRight;
    // A fade through black gets no direction, even if the transition still holds one.
    orx.insert(kDirection,
               directed ? QLatin1String(kDirections[static_cast<int>(t.direction)]) : QJsonValue());
}

Status readTrackSound(const QJsonObject& orx, Track& track, const QString& where) {
    JsonFields f{orx, {}};
    f.number(kVolume, track.volume);
    f.flag(kMute, track.mute);
    if (Status s = checked(f, where); !s) return s;
    // Zero is silence and allowed. The track already holds the value read when this fails.
    if (!(track.volume >= 0 && track.volume <= 16))
        return fault(where, QObject::tr("a track volume out of range."));
    return Status::success();
}

void writeTrackSound(const Track& track, QJsonObject& orx) {
    // readTrackSound leaves the volume alone when it is absent, so the 1.0 here must match the
    // value a new Track starts with.
    orx.insert(kVolume, track.volume != 1.0 ? QJsonValue(track.volume) : QJsonValue());
    orx.insert(kMute, track.mute ? QJsonValue(true) : QJsonValue());
}

}  // namespace orxt::otio
