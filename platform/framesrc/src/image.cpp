#include "ff/image.h"

namespace ff {
std::shared_ptr<VFrameCtx> getMovieImage(char const*, RequireMvImage const&, Rational* actual) {
    if (actual) *actual = Rational{0, 1};
    return {};
}
}  // namespace ff
