// Arbitrary bytes through the WMF record player directly (not only the files whose headers the
// codec recognises), with tighter limits than a decode so that a run covers many inputs; a
// picture it makes is looked at once.
#include <cstdint>

#include "../metafile_canvas.h"

using namespace Gdiplus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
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
