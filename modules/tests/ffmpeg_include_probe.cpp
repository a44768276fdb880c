// Compiled with the modules' include folders by the test modules_include_no_ffmpeg,
// which passes when this fails to compile with the stand-in's message.
#include <libavformat/avformat.h>

int main() { return 0; }
