#pragma once
// Decoding for the views (thumbnails, sound outlines) is background work: it
// must not hold back the pictures the user asks for by hand meanwhile.

namespace trackdesk {

// Lowers the calling thread's priority. On Linux a thread has its own nice
// value, which the decoder threads it starts inherit.
void yieldToInteractiveWork();

}  // namespace trackdesk
