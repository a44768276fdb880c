/*
 * Works out how a picture is placed at a given frame and checks the values that describe pictures
 * and text. transformAt finds the two keyframes around a frame, eases the progress between them
 * and mixes every field of their transforms. It relies on keys in strictly rising frame order,
 * which checkKeys enforces. The check functions change nothing and return the first problem found
 * as a failed Status.
 */
#include "orxt/compositing.h"

#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace orxt {

// Compares with a default-made Transform, so the defaults of the struct define what identity is.
bool Transform::isIdentity() const { return *this == Transform{}; }

// Exact comparison without tolerance; a field added to Transform has to be added here and in
// between as well.
bool operator==(const Transform& a, const Transform& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.rotation == b.rotation && a.cropLeft == b.cropLeft && a.cropTop == b.cropTop &&
           a.cropRight == b.cropRight && a.cropBottom == b.cropBottom && a.opacity == b.opacity;
}

bool operator==(const TextStyle& a, const TextStyle& b) {
    return a.font == b.font && a.sizePx == b.sizePx && a.color == b.color &&
           a.outlineColor == b.outlineColor && a.outlinePx == b.outlinePx &&
           a.shadowColor == b.shadowColor && a.shadowPx == b.shadowPx;
}

double eased(Easing easing, double p) {
    p = std::clamp(p, 0.0, 1.0);
    switch (easing) {
        case Easing::Linear:
            return p;
        case Easing::EaseIn:
            return p * p * p;
        case Easing::EaseOut:
            return 1 - std::pow(1 - p, 3);
        case Easing::EaseInOut:
            return p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2;
    }
    return p;
}

namespace {

double mix(double a, double b, double t) { return a + (b - a) * t; }

Transform between(const Transform& a, const Transform& b, double t) {
    Transform m;
    m.x = mix(a.x, b.x, t);
    m.y = mix(a.y, b.y, t);
    m.width = mix(a.width, b.width, t);
    m.height = mix(a.height, b.height, t);
    // Rotation is mixed as a plain number, not the short way round: halfway from 350 to 10 is 180.
    m.rotation = mix(a.rotation, b.rotation, t);
    m.cropLeft = mix(a.cropLeft, b.cropLeft, t);
    m.cropTop = mix(a.cropTop, b.cropTop, t);
    m.cropRight = mix(a.cropRight, b.cropRight, t);
    m.cropBottom = mix(a.cropBottom, b.cropBottom, t);
    m.opacity = mix(a.opacity, b.opacity, t);
    return m;
}

bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

Status checkColor(const QString& color, const char* what) {
    // Exactly eight hex digits after the #, alpha first: #FFFF0000 passes, while #FF0000 without
    // alpha is refused.
    static const QRegularExpression argb(QStringLiteral("^#[0-9a-fA-F]{8}$"));
    if (!argb.match(color).hasMatch())
        return Status::failure(
            QObject::tr("The %1 \"%2\" is no colour (#AARRGGBB).").arg(what, color));
    return Status::success();
}

}  // namespace

Transform transformAt(const Transform& still, const std::vector<TransformKey>& keys,
                      int64_t frame) {
    if (keys.empty()) return still;
    // Outside the keys the nearest one holds. These two returns also ensure that upper_bound below
    // finds neither the first key nor the end, so both `next - 1` and `next` exist.
    if (frame <= keys.front().frame) return keys.front().value;
    if (frame >= keys.back().frame) return keys.back().value;
    // The last key at or before the frame.
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](int64_t f, const TransformKey& k) { return f < k.frame; });
    const TransformKey& from = *(next - 1);
    // The easing of the earlier key shapes the stretch up to the next one. With keys at frames 10
    // and 30, frame 15 is 5 / 20 = 0.25 of the way, which EaseIn turns into 0.015625. Rising
    // frames keep the divisor above 0.
    const double progress =
        static_cast<double>(frame - from.frame) / static_cast<double>(next->frame - from.frame);
    return between(from.value, next->value, eased(from.easing, progress));
}

Status checkTransform(const Transform& t) {
    // Comes first because comparisons with NaN are false, so the range tests below would let it
    // through.
    if (!finite({t.x, t.y, t.width, t.height, t.rotation, t.cropLeft, t.cropTop, t.cropRight,
                 t.cropBottom, t.opacity}))
        return Status::failure(QObject::tr("A transform with a value that is no number."));
    if (t.width <= 0 || t.height <= 0 || t.width > 100 || t.height > 100)
        return Status::failure(
            QObject::tr("A picture's size from just above 0 to 100 times the frame's."));
    if (std::abs(t.x) > 100 || std::abs(t.y) > 100 || std::abs(t.rotation) > 36000)
        return Status::failure(QObject::tr("A picture placed too far outside the frame."));
    for (double crop : {t.cropLeft, t.cropTop, t.cropRight, t.cropBottom})
        if (crop < 0 || crop >= 1)
            return Status::failure(QObject::tr("A crop from 0 to under the whole picture."));
    // Each crop may pass alone and the pair still leave nothing: 0.6 from the left and 0.5 from
    // the right make 1.1.
    if (t.cropLeft + t.cropRight >= 1 || t.cropTop + t.cropBottom >= 1)
        return Status::failure(QObject::tr("A crop that leaves nothing of the picture."));
    if (t.opacity < 0 || t.opacity > 1)
        return Status::failure(QObject::tr("An opacity from 0 to 1."));
    return Status::success();
}

// An empty list passes. Two keys at one frame are refused, as transformAt would have no distance
// to divide by.
Status checkKeys(const std::vector<TransformKey>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i].frame <= keys[i - 1].frame)
            return Status::failure(
                QObject::tr("Keyframes in order of their frames, one at each frame."));
        if (Status s = checkTransform(keys[i].value); !s)
            return Status::failure(
                QObject::tr("The keyframe at frame %1: %2").arg(keys[i].frame).arg(s.message()));
    }
    return Status::success();
}

bool isImagePath(const QString& path) {
    static const QStringList kImages{"png", "jpg", "jpeg", "svg", "webp", "bmp"};
    // A URL's query or fragment is not part of the file's name.
    QString name = path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    // The suffix is compared in lower case: "pic.PNG?v=2" is cut to "pic.PNG" and matches png.
    return kImages.contains(QFileInfo(name).suffix().toLower());
}

Status checkTextStyle(const TextStyle& s) {
    if (s.font.trimmed().isEmpty()) return Status::failure(QObject::tr("A text needs a font."));
    if (s.sizePx < 4 || s.sizePx > 2000)
        return Status::failure(QObject::tr("A text size from 4 to 2000 pixels."));
    if (s.outlinePx < 0 || s.outlinePx > 100 || s.shadowPx < 0 || s.shadowPx > 200)
        return Status::failure(QObject::tr("An outline up to 100 and a shadow up to 200 pixels."));
    // The colours are tested in turn, each with the name its message uses.
    for (auto [color, what] :
         {std::pair{s.color, "text colour"}, std::pair{s.outlineColor, "outline colour"},
          std::pair{s.shadowColor, "shadow colour"}})
        if (Status st = checkColor(color, what); !st) return st;
    return Status::success();
}

}  // namespace orxt
