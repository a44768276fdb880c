// Cue texts with the characters FFmpeg's subtitle encoders read as ASS
// markup ('{', '}', '\') come out of orxrender's subtitle streams and .srt
// files as they were typed, read back by FFmpeg's own demuxers.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "av_ptr.h"
#include "child_process.h"
#include "orxt/otio_file.h"
#include "orxt/subtitle_file.h"
#include "test_project.h"

namespace orxrender_test {
namespace {

using orxr_test::media;

const std::vector<std::string>& typedTexts() {
    static const std::vector<std::string> texts = {
        "{\\an8}",           "C:\\path",  "a {b} c",           "C:\\new\\Notes",
        "a \\N is no break", "\\h stays", "{\\b1}bold{\\b0}",  "open {\\ block",
        "ends with \\",      "{\\}",      "two\nlines {\\i1}", "{\nafter a brace",
        "back\\\\nslashes",
    };
    return texts;
}

constexpr int kFrames = 50;  // 2 s at 25 fps

std::vector<orxt::SubtitleCue> typedCues() {
    std::vector<orxt::SubtitleCue> cues;
    int64_t start = 40;
    for (const std::string& text : typedTexts()) {
        cues.push_back({start, start + 80, QString::fromStdString(text)});
        start += 120;
    }
    return cues;
}

// The subtitle packets' texts of a file as its demuxer gives them: mov_text's
// after its length field (an empty one between cues left out), lines parted
// by '\n' alone, no line end after the last.
std::vector<std::string> textsReadBack(const std::string& path) {
    std::vector<std::string> texts;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << path << " did not open";
        return texts;
    }
    ff::FormatPtr format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return texts;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (stream < 0) {
        ADD_FAILURE() << path << " has no subtitle stream";
        return texts;
    }
    const bool movText = format->streams[stream]->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT;
    ff::PacketPtr packet = ff::makePacket();
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            std::string raw(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
            if (movText) {
                const size_t length =
                    raw.size() < 2 ? 0 : size_t(uint8_t(raw[0])) << 8 | size_t(uint8_t(raw[1]));
                raw = raw.substr(2, length);
            }
            std::string text;
            for (char c : raw)
                if (c != '\r') text += c;
            while (!text.empty() && text.back() == '\n') text.pop_back();
            // MP4 fills the time between cues with empty samples.
            if (!(movText && text.empty())) texts.push_back(text);
        }
        av_packet_unref(packet.get());
    }
    return texts;
}

struct Output {
    const char* name;
    const char* preset;
    const char* subtitles;
    const char* readFrom;  // the file whose subtitles are read back
};

class SubtitleTextAsTyped : public testing::TestWithParam<Output> {};

TEST_P(SubtitleTextAsTyped, ComesOutAsTyped) {
    const Output& o = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath("cut.otio");
    ASSERT_TRUE(orxt::saveProject(
                    orxr_test::makeProject({{media("render_25.mp4"), 0, kFrames}}, false), project)
                    .ok());
    const QString srt = dir.filePath("typed.srt");
    ASSERT_TRUE(orxt::saveSrt(typedCues(), srt).ok());

    const std::string movie = dir.filePath(o.name).toStdString();
    Outcome run = runOrxrender({project.toStdString(), "-o", movie, "--preset", o.preset,
                                "--subtitles", o.subtitles, "--subtitle-file", srt.toStdString()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(textsReadBack(dir.filePath(o.readFrom).toStdString()), typedTexts());
}

INSTANTIATE_TEST_SUITE_P(Outputs, SubtitleTextAsTyped,
                         testing::Values(Output{"movie.mp4", "h264-fast", "stream", "movie.mp4"},
                                         Output{"movie.mkv", "h264-fast", "stream", "movie.mkv"},
                                         Output{"beside.mp4", "h264-fast", "srt", "beside.srt"}),
                         [](const testing::TestParamInfo<Output>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name + "_" + info.param.subtitles;
                         });

}  // namespace
}  // namespace orxrender_test
