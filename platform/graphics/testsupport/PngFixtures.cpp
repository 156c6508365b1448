/*
 * Builds PNG and JPEG files in memory for tests and decodes pictures with stb_image for
 * comparison. The PNG makers share one framing: the signature, then chunks written by AppendChunk
 * from IHDR to IEND. They differ in how the zlib stream inside IDAT is made: row by row, from one
 * whole buffer, or by repeating a compressed block. Both JPEG makers end in WriteJpeg and differ
 * in the scan script they pass. Sizes that do not fit the pixels throw, while a picture stb_image
 * cannot read gives nullptr.
 */
#include "graphics/testsupport/PngFixtures.h"

#include <glib.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

// Static, so this copy of the decoder stays inside this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
// GCC 12 at -O3 takes the reader's callbacks of a memory read for uninitialized once its PNG
// path is inlined; a false alarm inside the library.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "graphics/CGImage.h"

namespace gfx::testing {

namespace {

// Shifts by 24, 16, 8 and 0, the cast keeping the low byte each time: 258 becomes 0, 0, 1, 2.
void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the check value covers the type and the data.
void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 const std::vector<std::uint8_t>& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, so that the CRC below starts at the type.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  AppendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// The zlib stream of every row (filter byte 0, then the row's bytes), made a row at a time
// so a huge picture never exists uncompressed.
std::vector<std::uint8_t> CompressedRows(int width, int height, int rowBytes,
                                         const std::vector<std::uint8_t>& rgba) {
  // Zeroed, so zlib finds null allocators and uses its own.
  z_stream z{};
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("deflateInit");
  std::vector<std::uint8_t> out;
  // The first byte stays 0 as the filter type. Without pixels the rest stays 0 too, which is black
  // in 1-bit grey.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes) + 1, 0);
  std::uint8_t buffer[1 << 16];
  // A full output buffer may mean more is waiting, so deflate runs again until it leaves room; by
  // then it has taken the whole row, and `row` can be reused.
  const auto pump = [&](int flush) {
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  };
  for (int y = 0; y < height; ++y) {
    // The offset is computed in ptrdiff_t, since y * width * 4 can pass the range of int in a
    // large picture.
    if (!rgba.empty())
      std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4, rowBytes,
                  row.begin() + 1);
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    // Only the last row finishes the stream, which flushes what deflate still holds and writes the
    // check value.
    pump(y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
  }
  deflateEnd(&z);
  return out;
}

std::vector<std::uint8_t> Signature() {
  return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
}

std::vector<std::uint8_t> Header(int width, int height, int bitDepth, int colourType,
                                 bool interlaced) {
  std::vector<std::uint8_t> header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  // The two zeros are the compression and filter methods, for which PNG defines only 0.
  header.insert(header.end(),
                {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0, 0,
                 static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  return header;
}

// compressBound gives the worst case, so one call is enough. `size` goes in as the room available
// and comes back as the length used, hence the resize.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("compress2");
  out.resize(size);
  return out;
}

// Samples per pixel. A palette picture has one, the index; the default serves type 6 and any
// number not listed.
int Channels(int colourType) {
  switch (colourType) {
    case 0:
    case 3:
      return 1;
    case 2:
      return 3;
    case 4:
      return 2;
    default:
      return 4;
  }
}

}  // namespace

// Lays out the raw rows pass by pass, then compresses them in one go. The form is not checked, so
// a combination PNG does not allow is written as given. `sample` is called in file order, which
// with interlace is not top to bottom, and gets coordinates of the full picture.
std::vector<std::uint8_t> MakePngOf(const PngForm& form,
                                    const std::function<unsigned(int, int, int)>& sample) {
  const int channels = Channels(form.colourType);
  // Adam7's passes as start and step in x and y; one pass of the whole picture without.
  struct Pass {
    int x0, y0, dx, dy;
  };
  static constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static constexpr Pass kWhole[] = {{0, 0, 1, 1}};
  std::vector<std::uint8_t> raw;
  // Both arms become vectors because the two arrays differ in length and so in type.
  for (const Pass& pass : form.interlaced
                              ? std::vector<Pass>(std::begin(kAdam7), std::end(kAdam7))
                              : std::vector<Pass>(std::begin(kWhole), std::end(kWhole))) {
    for (int y = pass.y0; y < form.height; y += pass.dy) {
      // A pass without columns has no rows at all, not even filter bytes. In a picture 4 wide, the
      // second pass starts at x = 4 and is skipped.
      if (pass.x0 >= form.width) break;
      raw.push_back(0);  // no filter
      unsigned bits = 0, filled = 0;
      for (int x = pass.x0; x < form.width; x += pass.dx) {
        for (int c = 0; c < channels; ++c) {
          // Keeps the low bits the depth can hold: 300 at 8 bits becomes 44. Without the mask a
          // large sample would spill into its neighbours in the packed case.
          const unsigned value = sample(x, y, c) & ((1u << form.bitDepth) - 1);
          if (form.bitDepth == 16) {
            raw.push_back(static_cast<std::uint8_t>(value >> 8));
            raw.push_back(static_cast<std::uint8_t>(value));
          } else if (form.bitDepth == 8) {
            raw.push_back(static_cast<std::uint8_t>(value));
          } else {
            // The leftmost sample ends up in the highest bits: 2-bit samples 1, 2, 3, 0 make 0x6C.
            // Depths 1, 2 and 4 divide 8, so `filled` reaches exactly 8.
            bits = (bits << form.bitDepth) | value;
            filled += form.bitDepth;
            if (filled == 8) {
              raw.push_back(static_cast<std::uint8_t>(bits));
              bits = filled = 0;
            }
          }
        }
      }
      // Each row starts on a byte of its own, so a partial byte is padded on the right: 1-bit
      // samples 1, 0, 1 give 5, shifted by 5 to 0xA0.
      if (filled) raw.push_back(static_cast<std::uint8_t>(bits << (8 - filled)));
    }
  }
  // Added before compression, so the zlib stream stays valid and merely inflates to more than the
  // rows need.
  raw.insert(raw.end(), form.extraBytes, 0);
  auto png = Signature();
  AppendChunk(png, "IHDR",
              Header(form.width, form.height, form.bitDepth, form.colourType, form.interlaced));
  // PNG wants the palette before the transparency, and both before the picture data.
  if (!form.palette.empty()) AppendChunk(png, "PLTE", form.palette);
  if (!form.transparency.empty()) AppendChunk(png, "tRNS", form.transparency);
  AppendChunk(png, "IDAT", Deflate(raw));
  AppendChunk(png, "IEND", {});
  return png;
}

// The zeros come in whole blocks of 1 MiB, at least one: asking for 1.5 MiB gives 2 MiB.
std::vector<std::uint8_t> MakeInflatingPng(int width, int height, std::uint64_t inflatedBytes) {
  // Once the window holds only zeros, a flushed block that makes zeros from back-references
  // makes them again wherever it is repeated: the stream is that block over and over.
  constexpr std::size_t kBlock = 1 << 20;
  const std::vector<std::uint8_t> zeros(kBlock, 0);
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  std::vector<std::uint8_t> buffer(kBlock);
  // Each call must finish in one step. Input left over or a full buffer would mean an incomplete
  // block, which could not be repeated, so both throw.
  const auto flush = [&](std::size_t bytes, int mode) {
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(bytes);
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    if (deflate(&z, mode) == Z_STREAM_ERROR || z.avail_in != 0 || z.avail_out == 0)
      throw std::runtime_error("deflate");
    return std::vector<std::uint8_t>(buffer.data(), z.next_out);
  };
  // A sync flush ends on a byte boundary, so blocks can be joined as bytes. This first one also
  // carries the zlib header and starts from an empty window, so it is not the one repeated.
  std::vector<std::uint8_t> stream = flush(kBlock, Z_SYNC_FLUSH);
  const std::vector<std::uint8_t> block = flush(kBlock, Z_SYNC_FLUSH);
  std::uint64_t made = kBlock;
  for (; made < inflatedBytes; made += kBlock)
    stream.insert(stream.end(), block.begin(), block.end());
  auto end = flush(0, Z_FINISH);
  deflateEnd(&z);
  // The check value of all the zeros, in place of the one zlib counted for two blocks.
  uLong adler = adler32(0, nullptr, 0);
  // For zeros the low half of Adler-32 stays 1 and the high half is the length modulo 65521, here
  // 240. Each combine below adds another 240 without reading the zeros again.
  const uLong blockAdler = adler32(1, zeros.data(), static_cast<uInt>(kBlock));
  for (std::uint64_t at = 0; at < made; at += kBlock)
    adler = adler32_combine(adler, blockAdler, static_cast<z_off_t>(kBlock));
  // The last four bytes are zlib's own check value; the combined one takes their place.
  end.resize(end.size() - 4);
  stream.insert(stream.end(), end.begin(), end.end());
  AppendBigEndian(stream, static_cast<std::uint32_t>(adler));

  auto png = Signature();
  AppendChunk(png, "IHDR", Header(width, height, 8, 6, false));
  // In chunks of at most 1 MB, as encoders write them.
  for (std::size_t at = 0; at < stream.size(); at += kBlock) {
    // Readers join the IDAT chunks into one stream, so a cut may fall anywhere in it.
    const auto to = std::min(stream.size(), at + kBlock);
    AppendChunk(png, "IDAT",
                std::vector<std::uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                          stream.begin() + static_cast<std::ptrdiff_t>(to)));
  }
  AppendChunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> MakePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  const bool colour = !rgba.empty();
  if (colour && rgba.size() != static_cast<std::size_t>(width) * height * 4)
    throw std::invalid_argument("MakePng: rgba holds no width x height pixels");
  // 1-bit rows round up to whole bytes: a width of 10 takes 2.
  const int rowBytes = colour ? width * 4 : (width + 7) / 8;

  auto png = Signature();
  // 8-bit RGBA or 1-bit grey.
  AppendChunk(png, "IHDR", Header(width, height, colour ? 8 : 1, colour ? 6 : 0, false));
  AppendChunk(png, "IDAT", CompressedRows(width, height, rowBytes, rgba));
  AppendChunk(png, "IEND", {});
  return png;
}

// The name goes in unescaped: "a" gives data:image/png;name=a;base64, and then the data.
std::string DataAddress(const std::vector<std::uint8_t>& png, const std::string& name) {
  gchar* encoded = g_base64_encode(png.data(), png.size());
  std::string address =
      "data:image/png;" + (name.empty() ? "" : "name=" + name + ";") + "base64," + encoded;
  g_free(encoded);
  return address;
}

namespace {

// Writes width x height RGB rows as JPEG at quality 90, the scans as `script` says (none: one
// baseline scan).
std::vector<std::uint8_t> WriteJpeg(int width, int height, const std::vector<std::uint8_t>& rgb,
                                    const std::vector<jpeg_scan_info>& script) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // Set before the compressor is created, since creation already reports through it. The standard
  // handler ends the process on a fatal error, so no return codes are checked here.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates and grows one with malloc; the caller frees it.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Picks its settings from the input colour space, so that is set first. It also clears any scan
  // script, so the script must follow.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  if (!script.empty()) {
    // libjpeg keeps only the pointer, so the script must outlive the compression.
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row =
        const_cast<JSAMPLE*>(rgb.data() + static_cast<std::size_t>(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // `out` and `size` are final only after jpeg_finish_compress.
  std::vector<std::uint8_t> jpeg(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return jpeg;
}

}  // namespace

std::vector<std::uint8_t> MakeJpeg(int width, int height, const std::vector<std::uint8_t>& rgb) {
  // WriteJpeg reads rows by offset without checking, so the size has to be right here.
  if (rgb.size() != static_cast<std::size_t>(width) * height * 3)
    throw std::invalid_argument("MakeJpeg: rgb holds no width x height pixels");
  return WriteJpeg(width, height, rgb, {});
}

std::vector<std::uint8_t> MakeProgressiveJpeg(int width, int height, int scans) {
  // The division rounds down and the check below catches the remainder: 8 scans give 2 bands,
  // which account for only 7, so it throws.
  const int bands = (scans - 1) / 3;
  if (scans < 4 || scans != 1 + 3 * bands || bands > 63)
    throw std::invalid_argument("MakeProgressiveJpeg: scans are 1 + 3n, n from 1 to 63");
  std::vector<jpeg_scan_info> script;
  // Progressive JPEG lets components share a scan only for the DC coefficient. The closing zeros
  // send every coefficient at full precision, with no refinement scans.
  script.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  for (int component = 0; component < 3; ++component) {
    for (int band = 0; band < bands; ++band) {
      // The bands meet without gap or overlap: two bands cover 1 to 31 and 32 to 63.
      const int first = 1 + band * 63 / bands, last = (band + 1) * 63 / bands;
      script.push_back({1, {component, 0, 0, 0}, first, last, 0, 0});
    }
  }
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  // The max keeps a picture one pixel wide or high from dividing by zero.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1)),
                             static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1)), 96});
  return WriteJpeg(width, height, rgb, script);
}

std::shared_ptr<CGImage> DecodeWithStb(const std::vector<std::uint8_t>& bytes) {
  int width = 0, height = 0, channels = 0;
  // The final 4 makes stb_image convert to RGBA whatever the file holds; `channels` receives the
  // file's own count and is not used.
  unsigned char* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                 &width, &height, &channels, 4);
  if (!decoded) return nullptr;
  // Copied so that stb_image's buffer can be freed before the image is made.
  const std::vector<std::uint8_t> rgba(decoded,
                                       decoded + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(decoded);
  return CGImage::FromRGBA(width, height, rgba);
}

}  // namespace gfx::testing
