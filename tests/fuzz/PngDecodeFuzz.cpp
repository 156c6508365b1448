// libFuzzer target: any bytes after the PNG signature as a downloaded picture, decoded against a
// budget. Decoding must not crash or read out of bounds, never makes a picture past the size
// limits, inflates no more than the declared rows (the run's memory and time limits), and gives
// the budget back whole. The signature is put first so every input goes the PNG way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "graphics/CGImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t length) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> bytes(std::begin(kSignature), std::end(kSignature));
  // Seeds are whole pictures: their own signature is not repeated.
  const bool whole = length >= 8 && std::equal(input, input + 8, kSignature);
  bytes.insert(bytes.end(), input + (whole ? 8 : 0), input + length);
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  constexpr std::int64_t kBudget = 1 << 20;
  auto budget = std::make_shared<PixelBudget>(kBudget);
  int width = 0, height = 0;
  const bool declared = CGImage::DeclaredSize(data, size, width, height);
  {
    const auto image = CGImage::FromEncoded(data, size, budget);
    if (image) {
      if (!declared || image->Width() <= 0 || image->Height() <= 0 ||
          image->Width() > CGImage::kMaxSide || image->Height() > CGImage::kMaxSide ||
          static_cast<std::int64_t>(image->Width()) * image->Height() > kBudget ||
          CGImage::IsOverLimit(data, size))
        std::abort();
      if (budget->Remaining() != kBudget - static_cast<std::int64_t>(width) * height) std::abort();
    }
  }
  if (budget->Remaining() != kBudget) std::abort();
  return 0;
}
