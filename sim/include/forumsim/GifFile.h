#pragma once
// GIF files, which OpenCV cannot write: the service serves many of its
// pictures, and much of its spam, as GIFs.

#include <string>
#include <vector>

namespace forumsim {

// A GIF of the given frames, each a picture file OpenCV reads (PNG, JPEG...),
// all of the first frame's size; more than one makes an animation. A frame
// of at most 256 colours keeps them exactly, a richer one is quantised.
// Interlaced frames store their rows in the GIF's four-pass order. Throws
// std::runtime_error when a frame does not decode or has another size.
std::string EncodeGif(const std::vector<std::string>& frames, bool interlaced = false);

}  // namespace forumsim
