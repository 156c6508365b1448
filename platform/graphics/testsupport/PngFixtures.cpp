#include "graphics/testsupport/PngFixtures.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace gfx::testing {

namespace {

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 const std::vector<std::uint8_t>& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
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
  z_stream z{};
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("deflateInit");
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes) + 1, 0);
  std::uint8_t buffer[1 << 16];
  const auto pump = [&](int flush) {
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  };
  for (int y = 0; y < height; ++y) {
    if (!rgba.empty())
      std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4, rowBytes,
                  row.begin() + 1);
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    pump(y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
  }
  deflateEnd(&z);
  return out;
}

}  // namespace

std::vector<std::uint8_t> MakePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  const bool colour = !rgba.empty();
  if (colour && rgba.size() != static_cast<std::size_t>(width) * height * 4)
    throw std::invalid_argument("MakePng: rgba holds no width x height pixels");
  const int rowBytes = colour ? width * 4 : (width + 7) / 8;

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  // Bit depth and colour type (8-bit RGBA or 1-bit grey), then compression, filter, interlace.
  header.insert(header.end(), {static_cast<std::uint8_t>(colour ? 8 : 1),
                               static_cast<std::uint8_t>(colour ? 6 : 0), 0, 0, 0});
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", CompressedRows(width, height, rowBytes, rgba));
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace gfx::testing
