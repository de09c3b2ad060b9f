/*
 * Checks decoding, encoding and shrinking of RGBA pictures against inputs built in memory, so no
 * picture files are needed. A computed gradient goes through encode_png, and flat colours go
 * through libjpeg directly; the resulting bytes are then decoded whole, cut short or with altered
 * bytes. Refusals are checked both as an empty result and, in one table, as the exact message a
 * caller gets. The scaling tests skip the codecs and compare hand-worked pixel averages and output
 * sizes.
 */
#include "platform/net/picture_decoder.h"

#include <gtest/gtest.h>

// libjpeg's header needs stdio's FILE and size_t declared first.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include <string>

namespace pitlane {
namespace {

// Red runs from 0 to 255 across and green from 0 to 255 down, so swapped axes or flipped rows
// change the bytes. Alpha alternates between 200 in even columns and 255 in odd ones, which shows
// whether transparency survives. A side of 1 divides by 1 instead of 0, which the one-pixel-thin
// pictures below rely on.
Picture gradient(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px =
          &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      px[0] = static_cast<std::uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
      px[2] = 40;
      px[3] = static_cast<std::uint8_t>(200 + (x % 2) * 55);
    }
  }
  return p;
}

// A baseline JPEG of a flat colour made with libjpeg itself.
std::string make_jpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The standard handler ends the process on a fatal libjpeg error, so a failed encode stops the
  // run and does not return an empty string.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // Starting from null and 0 makes libjpeg allocate the buffer itself and grow it as needed.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it has to be set before this call, and the quality
  // after it, or the defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[static_cast<std::size_t>(x) * 3] = r;
    row[static_cast<std::size_t>(x) * 3 + 1] = g;
    row[static_cast<std::size_t>(x) * 3 + 2] = b;
  }
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop; the same row serves
  // for the whole height.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // mem and size are final only after jpeg_finish_compress. Destroying the compressor does not
  // release this buffer, so it is copied out first and then freed by hand.
  std::string out(reinterpret_cast<const char*>(mem), size);
  jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

TEST(DecodePicture, PngRoundTripsExactly) {
  const Picture p = gradient(17, 9);
  const std::string file = encode_png(p);
  ASSERT_FALSE(file.empty());
  auto decoded = decode_picture(file);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 17);
  EXPECT_EQ(decoded->height, 9);
  EXPECT_EQ(decoded->rgba, p.rgba) << "rows top to bottom, RGBA, alpha kept";
}

TEST(DecodePicture, JpegDecodesToOpaqueRgba) {
  // JPEG is lossy even at quality 95, hence the tolerance of 4 on the colours. It carries no
  // alpha, so that channel must be exactly 255.
  auto decoded = decode_picture(make_jpeg(16, 8, 200, 30, 90));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 16);
  EXPECT_EQ(decoded->height, 8);
  ASSERT_EQ(decoded->rgba.size(), 16u * 8u * 4u);
  for (std::size_t i = 0; i < decoded->rgba.size(); i += 4) {
    EXPECT_NEAR(decoded->rgba[i], 200, 4);
    EXPECT_NEAR(decoded->rgba[i + 1], 30, 4);
    EXPECT_NEAR(decoded->rgba[i + 2], 90, 4);
    EXPECT_EQ(decoded->rgba[i + 3], 255);
  }
}

TEST(DecodePicture, LargestAcceptedSideAndOneMore) {
  // The header check: a complete, valid file one pixel too wide is refused before decoding.
  EXPECT_TRUE(decode_picture(encode_png(gradient(kMaxPictureSide, 1))));
  EXPECT_TRUE(decode_picture(encode_png(gradient(1, kMaxPictureSide))));
  EXPECT_FALSE(decode_picture(encode_png(gradient(kMaxPictureSide + 1, 1))));
  EXPECT_FALSE(decode_picture(encode_png(gradient(1, kMaxPictureSide + 1))));
  EXPECT_TRUE(decode_picture(make_jpeg(kMaxPictureSide, 1, 1, 2, 3)));
  EXPECT_FALSE(decode_picture(make_jpeg(kMaxPictureSide + 1, 1, 1, 2, 3)));
}

TEST(DecodePicture, HeaderAnnouncingAHugePictureIsRefused) {
  // A PNG signature and an IHDR claiming 60000 x 60000 (CRC left wrong on purpose does not
  // matter: either check refuses it) followed by nothing.
  std::string png = encode_png(gradient(4, 4));
  // The 8-byte signature and the IHDR chunk (4 length, 4 type, 13 data, 4 CRC) make 33 bytes, so
  // the writes below stay inside the string.
  ASSERT_GE(png.size(), 33u);
  // Width occupies bytes 16 to 19 and height 20 to 23, both big-endian: 00 00 ea 60 is 60000.
  png[16] = 0;
  png[17] = 0;
  png[18] = static_cast<char>(0xea);
  png[19] = 0x60;
  png[20] = 0;
  png[21] = 0;
  png[22] = static_cast<char>(0xea);
  png[23] = 0x60;
  EXPECT_FALSE(decode_picture(png));
  // Same for a JPEG whose SOF0 announces 60000 lines.
  std::string jpg = make_jpeg(8, 8, 9, 9, 9);
  const auto sof = jpg.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  // After the two marker bytes come a two-byte length and one precision byte, so the height starts
  // at offset 5, high byte first.
  jpg[sof + 5] = static_cast<char>(0xea);
  jpg[sof + 6] = 0x60;
  EXPECT_FALSE(decode_picture(jpg));
}

TEST(DecodePicture, TruncatedAndCorruptFilesDoNotDecode) {
  const std::string png = encode_png(gradient(32, 32));
  const std::string jpg = make_jpeg(32, 32, 10, 200, 10);
  // The cuts leave the bare signature, a header ending inside its CRC, half the file, and a file
  // lacking its 12-byte IEND chunk plus one byte of the chunk before.
  for (std::size_t keep : {std::size_t{8}, std::size_t{30}, png.size() / 2, png.size() - 13}) {
    EXPECT_FALSE(decode_picture(png.substr(0, keep))) << "png cut at " << keep;
  }
  // Dropping the last two bytes removes just the end-of-image marker, and even that must count as
  // truncation.
  for (std::size_t keep : {std::size_t{3}, std::size_t{40}, jpg.size() / 2, jpg.size() - 2}) {
    EXPECT_FALSE(decode_picture(jpg.substr(0, keep))) << "jpeg cut at " << keep;
  }
  std::string flipped = png;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);  // inside IDAT: CRC fails
  EXPECT_FALSE(decode_picture(flipped));
}

TEST(DecodePicture, OtherBytesAreNotPictures) {
  for (std::string_view bytes :
       {std::string_view{}, std::string_view{"GIF89a\x01\x00\x01\x00"}, std::string_view{"<html>not found</html>"},
        std::string_view{"\x89PNG"}, std::string_view{"\xff\xd8\xff"}}) {
    EXPECT_FALSE(decode_picture(bytes)) << bytes;
  }
}

TEST(DecodePicture, SaysWhyAPictureIsRefused) {
  std::string png_wide = encode_png(gradient(kMaxPictureSide + 1, 1));
  const std::string png = encode_png(gradient(32, 32));
  // The messages spell out the limit as numbers, so changing kMaxPictureSide means changing these
  // strings too. A 12-byte PNG keeps the signature and the first chunk's length but no header
  // data, which gets a different message from one cut later.
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"wider PNG", png_wide, "PNG of 2049 x 1 pixels is over the limit of 2048 x 2048"},
      {"taller JPEG", make_jpeg(1, kMaxPictureSide + 1, 1, 2, 3),
       "JPEG of 1 x 2049 pixels is over the limit of 2048 x 2048"},
      {"truncated PNG", png.substr(0, png.size() / 2), "damaged or truncated PNG"},
      {"PNG without its header", png.substr(0, 12), "damaged PNG header"},
      {"truncated JPEG", make_jpeg(32, 32, 1, 2, 3).substr(0, 300), "damaged or truncated JPEG"},
      {"text", "<html>not found</html>", "not a PNG or JPEG file"},
      {"nothing", "", "not a PNG or JPEG file"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(decode_picture(c.bytes, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

// The limits hold for pixels, not only for sides: the largest square accepted is exactly the
// pixel budget.
TEST(DecodePicture, TheLargestAcceptedPictureFillsThePixelBudget) {
  EXPECT_EQ(std::size_t{kMaxPictureSide} * kMaxPictureSide * 4, kMaxPictureBytes);
}

// Wraps raw bytes as a picture; rgba must already hold w * h * 4 of them, as nothing here checks
// it. The fixed name lets a test see that scaling carries it over.
Picture of(int w, int h, std::vector<std::uint8_t> rgba) {
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba = std::move(rgba);
  p.name = "original";
  return p;
}

TEST(ScaleDown, EveryPixelLandsInExactlyOneAveragedPixel) {
  // 5 x 1, red = 10 * column, opaque: into 2 wide, columns 0..1 and 2..4 are averaged.
  std::vector<std::uint8_t> row(5 * 4, 0);
  for (std::size_t x = 0; x < 5; ++x) {
    row[x * 4] = static_cast<std::uint8_t>(10 * x);
    row[x * 4 + 3] = 255;
  }
  const Picture p = scale_down(of(5, 1, row), 2, 1);
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 1);
  // (0 + 10) / 2 gives 5 and (20 + 30 + 40) / 3 gives 30.
  EXPECT_EQ(p.rgba, (std::vector<std::uint8_t>{5, 0, 0, 255, 30, 0, 0, 255}));
  EXPECT_EQ(p.name, "original");
}

TEST(ScaleDown, TransparentPixelsDoNotDarkenTheColour) {
  // A 2 x 2 block of opaque red beside fully transparent black becomes red at half alpha.
  const Picture p = scale_down(of(2, 2, {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0}), 1, 1);
  // Colour is weighted by alpha: red is (255 * 255 + 255 * 255) / 510 = 255, where a plain average
  // would give about 128. Alpha itself is averaged plainly, 510 / 4 = 127.5, and rounds up to 128.
  EXPECT_EQ(p.rgba, (std::vector<std::uint8_t>{255, 0, 0, 128}));
  // With a total alpha of zero there is no weight to divide by, and the result must be all zeros.
  const Picture clear = scale_down(of(2, 1, {9, 9, 9, 0, 7, 7, 7, 0}), 1, 1);
  EXPECT_EQ(clear.rgba, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// Proportions are not kept: 400 x 100 into 168 x 168 becomes 168 x 100. Smaller pictures are not
// enlarged, and a limit of zero or less still leaves one pixel.
TEST(ScaleDown, SidesAreBoundedEachOnItsOwn) {
  struct Case {
    int w, h, max_w, max_h, out_w, out_h;
  } cases[] = {
      {400, 100, 168, 168, 168, 100},
      {100, 400, 168, 168, 100, 168},
      {50, 50, 168, 168, 50, 50},
      {2048, 2048, 840, 840, 840, 840},
      {3, 3, 0, -5, 1, 1},
  };
  for (const auto& c : cases) {
    const Picture p = scale_down(gradient(c.w, c.h), c.max_w, c.max_h);
    EXPECT_EQ(p.width, c.out_w) << c.w << "x" << c.h << " into " << c.max_w << "x" << c.max_h;
    EXPECT_EQ(p.height, c.out_h) << c.w << "x" << c.h << " into " << c.max_w << "x" << c.max_h;
    EXPECT_EQ(p.rgba.size(), static_cast<std::size_t>(c.out_w) * static_cast<std::size_t>(c.out_h) * 4);
  }
  const Picture same = gradient(17, 9);
  EXPECT_EQ(scale_down(same, 17, 9).rgba, same.rgba) << "a picture that fits is kept as it is";
}

TEST(DecodePicture, PlaceholderIsAFreshGreySquare) {
  Texture a = placeholder_texture();
  Texture b = placeholder_texture();
  ASSERT_TRUE(a);
  // Two calls must give separate objects, so that changing one placeholder cannot alter another.
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->name, "placeholder");
  EXPECT_EQ(a->width, 8);
  EXPECT_EQ(a->height, 8);
  EXPECT_EQ(a->rgba.size(), 8u * 8u * 4u);
  EXPECT_EQ(a->rgba[0], 128);
  EXPECT_EQ(a->rgba[3], 255);
}

}  // namespace
}  // namespace pitlane
