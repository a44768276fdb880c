/*
 * Writes each byte as two characters of a caller's alphabet, and hashes text with SHA-256 into
 * lowercase hex that the intern pool hands out as a C string.
 */
#include "strings_service.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cstring>

#include "intern_pool.h"

namespace mh {

std::string StringTools::encode(const std::string& text, const char* alphabet, int flags) {
    if (!alphabet || std::strlen(alphabet) < 16) {
        logger_.log(2, "mh", __FILE__, __LINE__, "encode needs an alphabet of 16 characters");
        return {};
    }
    std::string out;
    out.reserve(text.size() * 2);
    // The byte must be unsigned: a negative char would give a negative index. High half first, so
    // 0x4A gives alphabet[4], then alphabet[10].
    for (const unsigned char byte : text) {
        out += alphabet[byte >> 4];
        out += alphabet[byte & 0x0f];
    }
    return out;
}

const char* StringTools::transform(const std::string& text) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr size_t kChunk = 1 << 20;  // addData takes an int length
    // A text of 2.5 MiB goes in as 1, 1 and 0.5 MiB; an empty one skips the loop and still gets a
    // digest.
    for (size_t done = 0; done < text.size(); done += kChunk)
        hash.addData(text.data() + done, static_cast<int>(std::min(kChunk, text.size() - done)));
    const QByteArray digest = hash.result();
    return pool_.intern(digest.toHex().toStdString());
}

}  // namespace mh
