// Picture decoding for the devices: JPEG through libjpeg, GIF through giflib.
#include "mapping/ui/picture_files.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

namespace lhp {

namespace {

// Turns picture bytes into a QImage and answers a null image when they cannot be decoded.
// LoadPictureFile reads a file and hands its bytes to DecodePicture, which looks at the leading
// bytes and passes them to DecodeJpeg, DecodeGif or Qt's own readers. Libjpeg's error callback
// must not return, so jpegFail jumps back into DecodeJpeg, which then frees what it holds. Giflib
// pulls its input through gifRead from a GifSource that DecodeGif keeps on its stack.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) {
  // The cast works because manager is the first member of JpegError and so shares its address;
  // keep it first.
  auto* error = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(error->jump, 1);
}

void jpegSilence(j_common_ptr) {}

struct GifSource {
  std::string_view bytes;
  std::size_t at = 0;
};

int gifRead(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  // A request is cut to the bytes left: 13 asked with 12 left gives 12, and giflib treats the
  // short read as an error. A negative length counts as zero.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), source->bytes.size() - source->at);
  std::memcpy(out, source->bytes.data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

}  // namespace

QImage DecodeJpeg(std::string_view bytes) {
  if (bytes.size() < 4) return {};
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.output_message = jpegSilence;
  // Everything that longjmp may skip lives outside this frame's locals that change.
  QImage* volatile image = nullptr;
  // The direct call gives 0; a jump from jpegFail arrives here with 1. The image pointer may still
  // be null then, which delete accepts.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    delete image;
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Must stand between reading the header, which sets a default, and starting the decompression.
  // Three bytes a pixel match Format_RGB888.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image = new QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
  if (image->isNull() || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    delete image;
    return {};
  }
  // The library advances output_scanline itself. Each row is decoded straight into the image
  // through scanLine, which allows for row padding.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->scanLine(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  QImage out = std::move(*image);
  delete image;
  return out;
}

QImage DecodeGif(std::string_view bytes) {
  GifSource source{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, gifRead, &error);
  if (!gif) return {};
  QImage out;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SWidth > 0 && gif->SHeight > 0) {
    const SavedImage& frame = gif->SavedImages[0];
    // The frame's own palette goes before the one shared by the whole GIF.
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    // Raster indices run from 0 to 255, so -1 matches no pixel.
    int transparent = -1;
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK) transparent = control.TransparentColor;
    out = QImage(gif->SWidth, gif->SHeight, QImage::Format_ARGB32);
    if (map && !out.isNull()) {
      out.fill(Qt::transparent);
      const GifImageDesc& d = frame.ImageDesc;
      // The frame may be smaller than the screen and lie off its corner: with Left 5, frame column
      // 2 lands in image column 7.
      for (int y = 0; y < d.Height; ++y) {
        const int ty = d.Top + y;
        if (ty < 0 || ty >= out.height()) continue;
        for (int x = 0; x < d.Width; ++x) {
          const int tx = d.Left + x;
          if (tx < 0 || tx >= out.width()) continue;
          const int index = frame.RasterBits[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.Width) +
                                             static_cast<std::size_t>(x)];
          // A skipped pixel keeps the transparent fill.
          if (index == transparent || index >= map->ColorCount) continue;
          const GifColorType c = map->Colors[index];
          out.setPixel(tx, ty, qRgb(c.Red, c.Green, c.Blue));
        }
      }
    } else {
      out = QImage();
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

QImage DecodePicture(std::string_view bytes) {
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8) {
    return DecodeJpeg(bytes);
  }
  // The four characters are common to GIF87a and GIF89a.
  if (bytes.substr(0, 4) == "GIF8") return DecodeGif(bytes);
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  return image;
}

QImage LoadPictureFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  return DecodePicture(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
}

}  // namespace lhp
