// What the library keeps idle lives in three places: the demuxers of the movie
// cache, the decoders of the image pool and the frames decoders keep for
// stepping back.

#include "back_cache.h"
#include "ff/movie.h"
#include "image_decoder_pool.h"
#include "movie_cache.h"

namespace ff {

unsigned mem_collection(unsigned keep) {
    // The frames decoders keep for stepping back go in every decoder, in use or
    // not: the next step back decodes its GOP again.
    return releaseIdleDemuxers(keep) + releaseIdleImageDecoders(keep) + BackCache::releaseAll();
}

}  // namespace ff
