/*
 * Turns the base map's layers and places into one flat byte string and back. Encoding appends
 * fields in a fixed order, and decoding reads them in that same order, so the two functions must
 * change together. Decoding goes through a bounds-checked cursor that throws on the first
 * inconsistency, leaving the caller without a partly filled result. Paths share one point array
 * per layer; their starting indexes are not stored but rebuilt from the counts.
 */
#include "map/BaseMapFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace map {

namespace {

constexpr char kMagic[8] = {'F', 'A', 'B', 'M', 'A', 'P', '2', '\0'};
constexpr std::int32_t kWorldMax = static_cast<std::int32_t>(kMapWorldSize);

// Appends the value's raw bytes, so the argument's type fixes the field's width and the host's
// byte order must be little-endian to match the format.
template <typename T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// Cursor over bytes it does not own: the buffer must outlive the reader and the views from Take.
// Each read checks Need before advancing, so pos_ never passes the end and the subtractions from
// size() cannot wrap.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  template <typename T>
  T Get() {
    Need(sizeof(T));
    T value;
    std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return value;
  }
  std::string_view Take(std::size_t n) {
    Need(n);
    auto view = bytes_.substr(pos_, n);
    pos_ += n;
    return view;
  }
  // Checks a count of items of the given size against what is left, before allocating for it.
  std::uint32_t Count(std::size_t itemSize) {
    auto n = Get<std::uint32_t>();
    // The product is taken in 64 bits so a huge count cannot wrap and pass. With 20-byte items and
    // 50 bytes left, 2 passes and 3 fails.
    if (static_cast<std::uint64_t>(n) * itemSize > bytes_.size() - pos_) Fail("count past the end");
    return n;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }
  [[noreturn]] static void Fail(const std::string& what) {
    throw std::runtime_error("base-map file: " + what);
  }

 private:
  void Need(std::size_t n) {
    if (bytes_.size() - pos_ < n) Fail("truncated");
  }
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

// Drops anything shorter than two points, which DecodeBaseMap would reject. Expects an even number
// of values, because later paths index the shared array by pairs.
void BaseMapLayerData::AddPath(const std::vector<std::int32_t>& xy) {
  if (xy.size() < 4) return;
  BaseMapPath path;
  path.first = static_cast<std::uint32_t>(points.size() / 2);
  path.count = static_cast<std::uint32_t>(xy.size() / 2);
  path.minX = path.maxX = xy[0];
  path.minY = path.maxY = xy[1];
  for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
    path.minX = std::min(path.minX, xy[i]);
    path.maxX = std::max(path.maxX, xy[i]);
    path.minY = std::min(path.minY, xy[i + 1]);
    path.maxY = std::max(path.maxY, xy[i + 1]);
  }
  points.insert(points.end(), xy.begin(), xy.end());
  paths.push_back(path);
}

std::optional<std::string> ReadBaseMapBytes(const std::string& path) {
  // Opening at the end makes tellg give the size; the seek back to 0 must then precede the read.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  auto size = file.tellg();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

std::string EncodeBaseMap(const BaseMapData& data) {
  std::string out(kMagic, sizeof(kMagic));
  Put<std::uint32_t>(out, kBaseMapLayerCount);
  for (const auto& layer : data.layers) {
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(layer.paths.size()));
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(layer.points.size() / 2));
    // `first` is not written, so paths must lie in points back to back and in order, as AddPath
    // leaves them.
    for (const auto& path : layer.paths) {
      for (auto v : {path.minX, path.minY, path.maxX, path.maxY}) Put(out, v);
      Put(out, path.count);
    }
    for (auto v : layer.points) Put(out, v);
  }
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(data.places.size()));
  for (const auto& place : data.places) {
    Put(out, static_cast<std::uint8_t>(place.kind));
    Put(out, place.x);
    Put(out, place.y);
    Put(out, place.population);
    // The stored length is capped at 65535 bytes, and the append uses the same cap so both agree.
    auto length = static_cast<std::uint16_t>(std::min<std::size_t>(place.name.size(), 0xffff));
    Put(out, length);
    out.append(place.name, 0, length);
  }
  return out;
}

BaseMapData DecodeBaseMap(std::string_view bytes) {
  Reader in(bytes);
  if (in.Take(sizeof(kMagic)) != std::string_view(kMagic, sizeof(kMagic))) {
    Reader::Fail("not a base-map file");
  }
  if (in.Get<std::uint32_t>() != kBaseMapLayerCount) Reader::Fail("unexpected layer count");
  BaseMapData data;
  for (auto& layer : data.layers) {
    auto pathCount = in.Count(5 * sizeof(std::int32_t));
    auto pointCount = in.Get<std::uint32_t>();
    layer.paths.resize(pathCount);
    // Running sum that rebuilds `first`: counts 3, 4, 2 give 0, 3, 7 and a total of 9. It is
    // 64-bit so that it cannot wrap round to a matching pointCount.
    std::uint64_t next = 0;
    for (auto& path : layer.paths) {
      path.minX = in.Get<std::int32_t>();
      path.minY = in.Get<std::int32_t>();
      path.maxX = in.Get<std::int32_t>();
      path.maxY = in.Get<std::int32_t>();
      path.count = in.Get<std::uint32_t>();
      if (path.count < 2) Reader::Fail("path of fewer than two points");
      path.first = static_cast<std::uint32_t>(next);
      next += path.count;
    }
    if (next != pointCount) Reader::Fail("point count disagrees with its paths");
    // Taken before the resize, so a false point count fails here instead of causing a large
    // allocation.
    auto raw = in.Take(static_cast<std::size_t>(pointCount) * 2 * sizeof(std::int32_t));
    layer.points.resize(static_cast<std::size_t>(pointCount) * 2);
    // An empty layer has no buffer: memcpy must not see its null pointer.
    if (!raw.empty()) std::memcpy(layer.points.data(), raw.data(), raw.size());
    // x may run up to one world past the eastern edge (land continued across the antimeridian).
    for (std::size_t i = 0; i + 1 < layer.points.size(); i += 2) {
      auto x = layer.points[i], y = layer.points[i + 1];
      if (x < 0 || x > 2 * kWorldMax || y < 0 || y > kWorldMax) {
        Reader::Fail("point off the world");
      }
    }
  }
  // The smallest place is 15 bytes: 1 for kind, 8 for position, 4 for population, 2 for the length
  // of an empty name.
  auto placeCount = in.Count(15);
  data.places.resize(placeCount);
  for (auto& place : data.places) {
    auto kind = in.Get<std::uint8_t>();
    // Relies on kTown being the last enumerator.
    if (kind > static_cast<std::uint8_t>(BaseMapPlaceKind::kTown))
      Reader::Fail("unknown place kind");
    place.kind = static_cast<BaseMapPlaceKind>(kind);
    place.x = in.Get<std::int32_t>();
    place.y = in.Get<std::int32_t>();
    place.population = in.Get<std::uint32_t>();
    place.name = std::string(in.Take(in.Get<std::uint16_t>()));
  }
  if (!in.AtEnd()) Reader::Fail("trailing bytes");
  return data;
}

}  // namespace map
