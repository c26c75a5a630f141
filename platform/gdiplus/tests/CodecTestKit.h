// What the codec tests share: a bitmap decoded from bytes in memory, one pixel of it, and
// little- and big-endian writers for the files the tests build.
#pragma once

#include <GdiplusBitmap.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace codectest {

using Bytes = std::vector<BYTE>;

inline std::unique_ptr<Gdiplus::Bitmap> Decode(const Bytes& bytes) {
  IStream* s = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  EXPECT_NE(s, nullptr);
  std::unique_ptr<Gdiplus::Bitmap> bmp(Gdiplus::Bitmap::FromStream(s));
  s->Release();
  return bmp;
}

inline Gdiplus::ARGB PixelOf(Gdiplus::Bitmap& bmp, INT x, INT y) {
  Gdiplus::Color c;
  EXPECT_EQ(bmp.GetPixel(x, y, &c), Gdiplus::Ok);
  return c.GetValue();
}

inline void Le16(Bytes& b, uint32_t v) {
  b.push_back(BYTE(v));
  b.push_back(BYTE(v >> 8));
}
inline void Le32(Bytes& b, uint32_t v) {
  Le16(b, v & 0xFFFF);
  Le16(b, v >> 16);
}
inline void Be32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(BYTE(v >> (8 * i)));
}

}  // namespace codectest
