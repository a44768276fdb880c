#pragma once
// The host commands of subtitles (arguments are text values):
//   "trackdesk.importSubtitles" <"" | PATH | PATH|ENCODING>
//       "": File > Import subtitles… (a file dialog). PATH: that file, the
//       encoding asked in a dialog when unsure; with |ENCODING (utf-8,
//       utf-16le, utf-16be, gb18030, or "detected") no dialog at all.
//       -> the summary, then each line that could not be read
//   "trackdesk.subtitleStyle" <"" | TRACK> -> true when the style dialog of
//       that subtitle track (or the first) opened
//   "trackdesk.subtitles" -> one text per subtitle track ("TRACK NAME CUES"),
//       then each cue ("TRACK START END TEXT", times in ms, lines joined by |)
#include <functional>

#include "mh/interface.h"

namespace trackdesk {

class Workspace;

void addSubtitleCommands(mh::Commands* commands, std::function<Workspace*()> workspace);
void removeSubtitleCommands(mh::Interface* host);

}  // namespace trackdesk
