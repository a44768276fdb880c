/*
 * Opens one encoder and moves its packets to a sink. The constructor records failure in the status
 * instead of throwing it, so callers check ok() before going on. connectToNewStream() then
 * installs a sink that retimes packets for a muxer stream; this must happen before the first
 * send(), which calls the sink for each packet.
 */
#include "stream_encoder.h"

#include "muxer.h"

namespace orxa::encode {

StreamEncoder::StreamEncoder(AVCodec const* codec,
                             std::function<void(AVCodecContext*)> const& setup,
                             OptionList const& options, bool globalHeader) {
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_ || !packet_) {
        status_ = encodeFailure(AVERROR(ENOMEM), "set up");
        return;
    }
    setup(codec_.get());
    // Zero lets the encoder take every core (x264's own count, libvpx's the machine's).
    codec_->thread_count = 0;
    if (globalHeader) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* dict = nullptr;
    for (auto const& [key, value] : options) av_dict_set(&dict, key, value, 0);
    int const rc = avcodec_open2(codec_.get(), codec, &dict);
    // avcodec_open2 leaves the options it did not recognise in the dictionary, so a leftover entry
    // means a setting had no effect. That counts as failure even though the encoder opened.
    bool const unknownOption = av_dict_count(dict) > 0;
    av_dict_free(&dict);
    if (rc < 0) {
        status_ = encodeFailure(rc, "open");
        return;
    }
    if (unknownOption) status_ = encodeFailure(AVERROR_OPTION_NOT_FOUND, "configure");
}

Status StreamEncoder::encodeFailure(int averror, char const* what) const {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    char const* name = codec_ && codec_->codec ? codec_->codec->name : "the";
    return Status::failure(StatusCode::EncodeFailed, std::string("could not ") + what + " the " +
                                                         name + " encoder (" + text + ")");
}

Status StreamEncoder::send(AVFrame const* frame) {
    int rc = avcodec_send_frame(codec_.get(), frame);
    // End of file here means the encoder was already flushed, so ending the stream twice is no
    // error.
    if (rc < 0 && rc != AVERROR_EOF) return encodeFailure(rc, "feed");
    for (;;) {
        rc = avcodec_receive_packet(codec_.get(), packet_.get());
        // The encoder either wants more input or is fully flushed. Emptying it on every call
        // leaves it ready for the next frame.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
        if (rc < 0) return encodeFailure(rc, "run");
        // A picture lasts one frame: the last one too, so the movie's length is exact.
        if (packet_->duration == 0 && codec_->codec_type == AVMEDIA_TYPE_VIDEO)
            packet_->duration = 1;
        Status taken = sink_(packet_.get());
        av_packet_unref(packet_.get());
        if (!taken.ok()) return taken;
    }
}

Status connectToNewStream(StreamEncoder& encoder, Muxer& muxer, StreamEncoder::PacketSink deliver) {
    AVStream* stream = muxer.addStream(encoder.codec());
    if (!stream)
        return Status::failure(StatusCode::EncodeFailed, "could not add a stream to the file");
    AVCodecContext const* codec = encoder.codec();
    Muxer* out = &muxer;
    // The sink holds plain pointers, so the codec context, stream and muxer must outlive its last
    // call. With time bases of 1/25 and 1/12800, a pts of 3 becomes 1536 and a duration of 1
    // becomes 512.
    encoder.setSink([codec, stream, out, deliver = std::move(deliver)](AVPacket* packet) {
        // The stream's time base is final once the muxer has started, before any packet.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        return deliver ? deliver(packet) : out->write(packet);
    });
    return {};
}

}  // namespace orxa::encode
