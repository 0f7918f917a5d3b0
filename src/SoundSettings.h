#pragma once
// The sound device's block size the musician chose: `--buffer FRAMES` on the
// command line wins over a `<buffer>` line in sound.xml beside window.xml; with
// neither the device's default holds. A block is a power of two from 64 to
// 8192 frames (SDL's device; JACK's block is its server's period).
//     <sound>
//         <buffer>512</buffer>
//     </sound>
// Main thread, before the device starts.
#include <string>

namespace SoundSettings {

extern const char* const fileName;  // "sound.xml"
// Frames for text that names a block size ("512"); false for anything else.
bool parseFrames(const std::string& text, int& frames);
// The block size the file's text asks for; false for damaged text or a value
// that is no block size.
bool framesFromText(const std::string& text, int& frames);
// The block size the file at path asks for; 0 when there is no file, and 0
// with one log line when it is damaged.
int load(const std::string& path);

}  // namespace SoundSettings
