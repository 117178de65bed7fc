#pragma once
// Pictures for the devices: JPEG decoded by libjpeg, GIF by giflib (the
// first frame, its palette expanded to RGB, transparent pixels kept as
// alpha), anything else by Qt's own readers (BMP, PNG).

#include <QImage>
#include <string>
#include <string_view>

namespace lhp {

// A null image when the bytes are no picture of the kind.
QImage DecodeJpeg(std::string_view bytes);
QImage DecodeGif(std::string_view bytes);
// Chooses the decoder by the bytes' signature.
QImage DecodePicture(std::string_view bytes);
// Reads and decodes a picture file; a null image when it cannot be read.
QImage LoadPictureFile(const std::string& path);

}  // namespace lhp
