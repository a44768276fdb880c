// What the library keeps idle lives in two places: the demuxers of the movie
// cache and the decoders of the image pool.

#include "ff/movie.h"
#include "image_decoder_pool.h"
#include "movie_cache.h"

namespace ff {

unsigned mem_collection(unsigned keep) {
    return releaseIdleDemuxers(keep) + releaseIdleImageDecoders(keep);
}

}  // namespace ff
