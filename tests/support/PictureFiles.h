// Picture files written byte by byte for the picture decoders' tests and fuzz seeds: Photoshop
// files in every colour mode, small Windows metafiles and enhanced metafiles that draw a red
// rectangle over their left half, and decompression bombs.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace lwtest {

// A Photoshop file without layers holding its composited picture.
struct Psd {
  using Channel = std::function<uint8_t(uint32_t c, uint32_t x, uint32_t y)>;
  Psd(uint32_t mode, uint32_t depth, uint32_t width, uint32_t height, Channel at, uint32_t channels, bool rle = false,
      std::vector<uint8_t> colourData = {})
      : mode(mode), depth(depth), width(width), height(height), at(std::move(at)), channels(channels), rle(rle),
        colourData(std::move(colourData)) {}
  uint32_t mode, depth, width, height;
  Channel at;  // channel c at (x, y), 0-255 (16-bit channels store it in the high byte)
  uint32_t channels;
  bool rle;                         // PackBits rows
  std::vector<uint8_t> colourData;  // the indexed palette
  double dpi = 0;                   // a resolution resource when set
};

std::vector<uint8_t> MakePsd(const Psd& p);
// A 4 x 3 RGB file with alpha in PackBits rows at 72 dots per inch.
std::vector<uint8_t> MakeSmallRgbaPsd();

// A metafile of 1 x 0.5 inch at 1440 units an inch whose left half is a red rectangle without
// outline: with its placeable header, or the records alone.
std::vector<uint8_t> MakeWmf(bool placeable);

// An enhanced metafile whose frame is 1 x 0.5 inch, recorded for a device of `dpi` dots per
// inch, whose left half is a red rectangle without outline.
std::vector<uint8_t> MakeEmf(uint32_t dpi);

// Bombs: w x h zero pixels whose data is all there, packed about 1,000 to 1 - a grey PNG
// (deflate), a grey TIFF in one deflated strip, and a GIF with a screen of sw x sh and one frame
// of fw x fh at (fx, fy) whose LZW codes are each the longest run of zeros known.
std::vector<uint8_t> PngBomb(uint32_t w, uint32_t h);
std::vector<uint8_t> TiffBomb(uint32_t w, uint32_t h);
std::vector<uint8_t> GifBomb(uint32_t sw, uint32_t sh, uint32_t fx, uint32_t fy, uint32_t fw, uint32_t fh);

}  // namespace lwtest
