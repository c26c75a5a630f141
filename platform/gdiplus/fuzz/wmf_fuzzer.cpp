// Arbitrary bytes through the WMF record player directly (not only the files whose headers the
// codec recognises), with tighter limits than a decode so that a run covers many inputs; a
// picture it makes is looked at once. The seeds (seeds/gdiplus_wmf_fuzzer) are written by the
// player's tests: see the README there.
#include <cstdint>

#include "../metafile_canvas.h"

using namespace Gdiplus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  // Large pictures are drawn by the same code as small ones, only slower: left to the tests.
  UINT w = 0, h = 0;
  if (lwimg::PeekWmfSize(data, size, &w, &h) && uint64_t(w) * h > (uint64_t(1) << 22)) return 0;
  lwmeta::Limits limits;
  limits.time = std::chrono::milliseconds(2000);
  limits.memoryBytes = uint64_t(256) << 20;
  Image::LwPixels px;
  lwmeta::Refusal refusal = lwmeta::Refusal::None;
  if (lwmeta::PlayWmf(data, size, px, &refusal, limits) == Ok) {
    volatile uint32_t sum = 0;
    if (px.width > 0 && px.height > 0 && px.scan0) sum = sum + px.Row(px.height - 1)[px.width * 4 - 1];
  }
  return 0;
}
