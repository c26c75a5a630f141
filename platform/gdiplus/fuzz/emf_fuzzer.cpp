// Arbitrary bytes through the EMF record player, with tighter limits than a decode has so that
// a slow input shows as a refusal rather than a time-out.
#include "../metafile_canvas.h"

#include <cstdint>

using namespace Gdiplus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  // Large pictures are drawn by the same code as small ones, only slower: left to the tests.
  UINT w = 0, h = 0;
  if (lwimg::PeekEmfSize(data, size, &w, &h) && uint64_t(w) * h > (uint64_t(1) << 20)) return 0;
  lwmeta::Limits limits;
  limits.time = std::chrono::milliseconds(2000);
  limits.memoryBytes = uint64_t(200) << 20;
  Image::LwPixels px;
  lwmeta::Refusal refusal = lwmeta::Refusal::None;
  lwmeta::PlayEmf(data, size, px, &refusal, limits);
  return 0;
}
