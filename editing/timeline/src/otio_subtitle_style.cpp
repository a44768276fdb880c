/*
 * Converts a subtitle track's style to a JSON object and back. Both directions go through the same
 * key constants, so what the writer puts down is what the reader looks for. Reading checks the
 * types of all fields first and the resulting style as a whole after that.
 */
#include "otio_subtitle_style.h"

#include <QObject>

#include "otio_fields.h"
#include "otio_keys.h"

namespace orxt::otio {

namespace {

// These names are part of the file format. Since an absent field is no error when reading, a
// renamed key would make existing files fall back to the default without any message.
constexpr QLatin1String kFont = key("font");
constexpr QLatin1String kSizePx = key("size_px");
constexpr QLatin1String kColor = key("color");
constexpr QLatin1String kOutlineColor = key("outline_color");
constexpr QLatin1String kOutlinePx = key("outline_px");
constexpr QLatin1String kBox = key("box");
constexpr QLatin1String kBoxColor = key("box_color");
constexpr QLatin1String kBoxPaddingPx = key("box_padding_px");
constexpr QLatin1String kCenterX = key("center_x");
constexpr QLatin1String kBottomY = key("bottom_y");
constexpr QLatin1String kLineSpacingPercent = key("line_spacing_percent");

}  // namespace

// Writes each field even when it equals its default, so that a saved style does not change if the
// defaults ever do.
QJsonObject writeSubtitleStyle(const SubtitleStyle& s) {
    return QJsonObject{{kFont, s.font},
                       {kSizePx, s.sizePx},
                       {kColor, s.color},
                       {kOutlineColor, s.outlineColor},
                       {kOutlinePx, s.outlinePx},
                       {kBox, s.box},
                       {kBoxColor, s.boxColor},
                       {kBoxPaddingPx, s.boxPaddingPx},
                       {kCenterX, s.centerX},
                       {kBottomY, s.bottomY},
                       {kLineSpacingPercent, s.lineSpacingPercent}};
}

Result<SubtitleStyle> readSubtitleStyle(const QJsonValue& value, const QString& where) {
    if (!value.isObject())
        return Status::failure(QObject::tr("%1: the subtitle style is not an object.").arg(where));
    const QJsonObject json = value.toObject();
    SubtitleStyle s;
    // Collects the fields into `s`, which starts out with the defaults, and notes in `bad` the
    // name of a field of the wrong type. That is why one test after the last field is enough.
    JsonFields r{json, {}};
    r.text(kFont, s.font);
    r.whole(kSizePx, s.sizePx);
    r.text(kColor, s.color);
    r.text(kOutlineColor, s.outlineColor);
    r.whole(kOutlinePx, s.outlinePx);
    r.flag(kBox, s.box);
    r.text(kBoxColor, s.boxColor);
    r.whole(kBoxPaddingPx, s.boxPaddingPx);
    r.whole(kCenterX, s.centerX);
    r.whole(kBottomY, s.bottomY);
    r.whole(kLineSpacingPercent, s.lineSpacingPercent);
    if (!r.bad.isEmpty())
        return Status::failure(
            QObject::tr("%1: the subtitle style's \"%2\" is of the wrong type.").arg(where, r.bad));
    if (Status ok = checkSubtitleStyle(s); !ok)
        return Status::failure(QObject::tr("%1: %2").arg(where, ok.message()));
    return s;
}

}  // namespace orxt::otio
