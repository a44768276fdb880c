#include "ff/decoder.h"

namespace ff {

struct FFDecoder::Impl {};

MovieCtx* FFDecoder::probe(char const* path, std::atomic<bool>* abort) { return getMovieInfo(path, abort); }
FFDecoder::FFDecoder() : d_(new Impl) {}
FFDecoder::~FFDecoder() = default;
bool FFDecoder::open(StreamCtx const*) { return false; }
void FFDecoder::close() {}
bool FFDecoder::isOpened() const { return false; }
StreamCtx const* FFDecoder::streamContex() const { return nullptr; }
int FFDecoder::getImageDivider(MemoryMode) const { return 1; }
std::shared_ptr<VFrameCtx> FFDecoder::getVideoFrame(RequireVideoFrame const&) { return {}; }
void FFDecoder::getVideoFrameAsync(RequireVideoFrame const&, VideoCallback cb) { if (cb) cb({}); }
std::shared_ptr<AFrameCtx> FFDecoder::getAudioFrame(RequireAudioFrame const&) { return {}; }
void FFDecoder::getAudioFrameAsync(RequireAudioFrame const&, AudioCallback cb) { if (cb) cb({}); }

}  // namespace ff
