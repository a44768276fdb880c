#include "ff/movie.h"

namespace ff {
MovieCtx* getMovieInfo(char const*, std::atomic<bool>*) { return nullptr; }
unsigned mem_collection(unsigned) { return 0; }
}  // namespace ff
