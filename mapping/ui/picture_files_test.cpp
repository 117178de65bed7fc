// Tests of the picture decoders and of pictures printed by the printer device.
#include "mapping/ui/picture_files.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include <gif_lib.h>
#include <jpeglib.h>

#include "mapping/ui/bitmap_devices.h"
#include "mapping/ui/drawing_fixture_test.h"

namespace lhp {
namespace {

// A w x h JPEG, red on the left half and blue on the right.
std::string encodeJpeg(int w, int h) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  // Libjpeg allocates this buffer with malloc. Pointer and size are final only after
  // jpeg_finish_compress, so the copy into the string comes after it, and the caller must release
  // the buffer with free.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Even at quality 95 JPEG is lossy, so the tests compare its colours with thresholds, not for
  // equality.
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  // One row serves the whole picture. For w = 16, columns 0 to 7 are red and 8 to 15 blue; the
  // green bytes keep the zero the vector gave them.
  for (int x = 0; x < w; ++x) {
    const bool left = x < w / 2;
    row[static_cast<std::size_t>(x) * 3] = left ? 255 : 0;
    row[static_cast<std::size_t>(x) * 3 + 2] = left ? 0 : 255;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

// Giflib's output callback. It must answer the full length, since giflib takes a smaller count as
// a failed write.
int gifWrite(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  return length;
}

// A w x h GIF: green with a transparent first column.
std::string encodeGif(int w, int h) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, gifWrite, &error);
  // Index 0 is the colour declared transparent below, index 1 the visible green. Giflib wants a
  // palette size that is a power of two.
  GifColorType colours[2] = {{0, 0, 0}, {0, 200, 0}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  // Selects GIF89a, the version that knows the graphics control extension carrying the transparent
  // index.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 1, 0, map);
  GraphicsControlBlock control{};
  control.TransparentColor = 0;
  GifByteType ext[4];
  const std::size_t n = EGifGCBToExtension(&control, ext);
  // The extension must precede the image it applies to.
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> line(static_cast<std::size_t>(w), 1);
  line[0] = 0;
  for (int y = 0; y < h; ++y) EGifPutLine(gif, line.data(), w);
  EGifCloseFile(gif, &error);
  // Giflib made its own copy of the palette, so this one is freed separately.
  GifFreeMapObject(map);
  return bytes;
}

TEST(PictureFilesTest, DecodesJpegAndGifAndRefusesOtherBytes) {
  testsupport::ensureApp();
  const QImage jpeg = DecodePicture(encodeJpeg(16, 8));
  ASSERT_EQ(jpeg.size(), QSize(16, 8));
  // Columns 2 and 13 lie well away from the border between columns 7 and 8, where the coding may
  // mix red and blue.
  EXPECT_GT(qRed(jpeg.pixel(2, 4)), 200);
  EXPECT_GT(qBlue(jpeg.pixel(13, 4)), 200);

  const QImage gif = DecodePicture(encodeGif(10, 6));
  ASSERT_EQ(gif.size(), QSize(10, 6));
  EXPECT_EQ(gif.pixel(5, 3), qRgb(0, 200, 0));
  EXPECT_EQ(qAlpha(gif.pixel(0, 3)), 0);  // the transparent colour

  // The cut files keep their signatures and so reach DecodeJpeg and DecodeGif; the other two go to
  // Qt's readers. A GIF's signature and screen descriptor take 13 bytes, so 12 end inside them.
  struct Case {
    const char* name;
    std::string bytes;
  } bad[] = {{"empty", ""}, {"cut jpeg", encodeJpeg(16, 8).substr(0, 40)}, {"cut gif", encodeGif(10, 6).substr(0, 12)},
             {"text", "not a picture"}};
  for (const auto& c : bad) EXPECT_TRUE(DecodePicture(c.bytes).isNull()) << c.name;
}

TEST(PictureFilesTest, PrintedPicturesLandInTheirRectangle) {
  testsupport::ensureApp();
  RegisterMappingClasses();
  QTemporaryDir dir;
  const QString file = dir.filePath("pictures.pdf");
  const int w = 300, h = 200;
  {
    // Printer and device live in an inner block: the PDF must be finished by their destruction
    // before pdftoppm reads it.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The page is sized in millimetres at 96 dots per inch: 300 pixels are 79.375 mm, so
    // rasterising at 96 dpi gives 300 pixels back.
    printer.setPageSize(QPageSize(QSizeF(w * 25.4 / 96.0, h * 25.4 / 96.0), QPageSize::Millimeter));
    TPrintDevice device(&printer);
    device.Projection()->Recompute(w / 2.0, h / 2.0, device.Page(), device.Page()->HRes);
    TImageGraphic jpeg(DecodePicture(encodeJpeg(16, 8)));
    TImageGraphic gif(DecodePicture(encodeGif(10, 6)));
    // World y grows upwards, so h - 30 = 170 is pixel row 30.
    device.StretchDraw(0, 0, 20, h - 30, 64, 32, 0, 0, &jpeg);  // pixels (20, 30) to (84, 62)
    // Ten source columns spread over 100 pixels, so the transparent one covers about pixels 150 to
    // 159; the check at x = 152 expects white paper there.
    device.StretchDrawPixel(150, 100, 100, 60, 0, 0, 0, 0, &gif);
  }
  const std::string png = dir.filePath("page").toStdString();
  // The test needs pdftoppm on the path; a missing program gives a non-zero status and ends the
  // test here.
  ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + file.toStdString() + "' '" + png + "'").c_str()), 0);
  const QImage page(QString::fromStdString(png + ".png"));
  ASSERT_EQ(page.size(), QSize(w, h));
  struct Case {
    int x, y;
    const char* what;
    bool (*check)(QRgb);
  } cases[] = {
      {25, 45, "jpeg left half", [](QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; }},
      {80, 45, "jpeg right half", [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; }},
      {18, 45, "left of the jpeg", [](QRgb c) { return c == 0xFFFFFFFF; }},
      {50, 66, "below the jpeg", [](QRgb c) { return c == 0xFFFFFFFF; }},
      {200, 130, "gif", [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 60; }},
      {152, 130, "gif's transparent column", [](QRgb c) { return c == 0xFFFFFFFF; }},
      {200, 165, "below the gif", [](QRgb c) { return c == 0xFFFFFFFF; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.check(page.pixel(c.x, c.y))) << c.what << std::hex << page.pixel(c.x, c.y);
}

}  // namespace
}  // namespace lhp
