#pragma once
// Everything an editor module includes to use reelview.
#include "reelview/audio_mixer.h"
#include "reelview/frame_pts.h"
#include "reelview/movie_info.h"
#include "reelview/orx_image.h"
#include "reelview/player_item2.h"
#include "reelview/player_item_base.h"
