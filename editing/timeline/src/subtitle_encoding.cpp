// The encoding of a subtitle file. A BOM decides; without one, text that is
// valid UTF-8 is UTF-8 (random bytes of another encoding almost never are);
// anything else is read as GB18030, the superset of GBK that files made on
// Chinese systems use, and called unsure when the result holds undecodable
// bytes or characters no subtitle holds.
#include <QTextCodec>

#include "orxt/subtitle_file.h"

namespace orxt {

namespace {

const char* codecName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return "UTF-8";
        case TextEncoding::Utf16LE:
            return "UTF-16LE";
        case TextEncoding::Utf16BE:
            return "UTF-16BE";
        case TextEncoding::Gb18030:
            return "GB18030";
    }
    return "UTF-8";
}

struct Decoded {
    QString text;
    int invalid = 0;
};

Decoded decodeAs(const QByteArray& bytes, TextEncoding encoding) {
    QTextCodec* codec = QTextCodec::codecForName(codecName(encoding));
    if (!codec) return {QString::fromUtf8(bytes), 1};
    // IgnoreHeader: a BOM is stripped below, not turned into U+FEFF here.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    Decoded out;
    out.text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    out.invalid = state.invalidChars;
    return out;
}

// A character a subtitle in Chinese, English or another common language
// would hold. Four-byte GB18030 sequences, which bytes of Latin-1 or another
// legacy code page fall into, decode to rare scripts, private use or
// characters beyond the basic plane: those make a guess unsure.
bool plausible(QChar c) {
    const ushort u = c.unicode();
    if (u == '\t' || u == '\n' || u == '\r') return true;
    if (u < 0x20 || (u >= 0x7f && u < 0xa0)) return false;
    if (u < 0x0250) return true;                 // Latin
    if (u >= 0x0370 && u < 0x0530) return true;  // Greek, Cyrillic
    if (u >= 0x2000 && u < 0x2070) return true;  // punctuation
    if (u >= 0x2100 && u < 0x2200) return true;  // letterlike, arrows
    if (u >= 0x2460 && u < 0x2700) return true;  // enclosed, boxes, symbols
    if (u >= 0x3000 && u < 0x3100) return true;  // CJK punctuation, kana
    if (u >= 0x3400 && u < 0x4dc0) return true;  // CJK extension A
    if (u >= 0x4e00 && u < 0xa000) return true;  // CJK unified ideographs
    if (u >= 0xac00 && u < 0xd7a4) return true;  // Hangul
    if (u >= 0xfe30 && u < 0xfe50) return true;  // CJK compatibility forms
    if (u >= 0xff00 && u < 0xfff0) return true;  // full and half width forms
    return false;
}

bool looksPlausible(const QString& text) {
    for (QChar c : text)
        if (c == QChar::ReplacementCharacter || !plausible(c)) return false;
    return true;
}

}  // namespace

DecodedText decodeSubtitleText(const QByteArray& bytes, std::optional<TextEncoding> forced) {
    DecodedText out;
    QByteArray body = bytes;
    std::optional<TextEncoding> chosen = forced;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        if (!chosen) chosen = TextEncoding::Utf8;
        if (*chosen == TextEncoding::Utf8) body = bytes.mid(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const TextEncoding bom =
            bytes.at(0) == '\xFF' ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
        if (!chosen) chosen = bom;
        if (*chosen == bom) body = bytes.mid(2);
    }
    if (chosen) {
        Decoded d = decodeAs(body, *chosen);
        out.text = d.text;
        out.encoding = *chosen;
        out.unsure = d.invalid > 0;
        out.candidates = {*chosen};
        return out;
    }

    Decoded utf8 = decodeAs(body, TextEncoding::Utf8);
    if (utf8.invalid == 0) {
        out.text = utf8.text;
        out.candidates = {TextEncoding::Utf8};
        return out;
    }
    Decoded gb = decodeAs(body, TextEncoding::Gb18030);
    out.text = gb.text;
    out.encoding = TextEncoding::Gb18030;
    out.unsure = gb.invalid > 0 || !looksPlausible(gb.text);
    out.candidates = {TextEncoding::Gb18030};
    if (out.unsure) out.candidates.push_back(TextEncoding::Utf8);
    return out;
}

}  // namespace orxt
