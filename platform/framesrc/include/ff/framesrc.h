#pragma once
// The whole decoder library.
#include "ff/decoder.h"
#include "ff/frames.h"
#include "ff/image.h"
#include "ff/log.h"
#include "ff/mixer.h"
#include "ff/movie.h"
#include "ff/open_check.h"
#include "ff/types.h"
