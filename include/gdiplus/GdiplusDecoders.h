// Image decoders lent by other layers: a layer over a library that reads more picture formats
// registers a decoder here, and Bitmap reads those files too (tried after the layer's own PNG,
// JPEG, BMP, GIF, TIFF, PSD, WMF and EMF decoders, in the order registered).
//
// The budget of a decoded picture: at most LwMaxDecodedPixels pixels (256 MiB as 32-bit pixels).
// The size a file declares is checked against it before anything is decoded; a picture over it
// is refused with OutOfMemory, and LwPeekImageSize tells the size it declared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GdiplusImaging.h"
#include "GdiplusTypes.h"

namespace Gdiplus {

// The formats of pictures read by libtiff, of metafiles, and of Photoshop files and pictures of
// lent decoders (Other) (Image::GetRawFormat).
inline constexpr GUID ImageFormatTIFF = {0x4c3f7a10, 0x5a2e, 0x4b6d, {0x9e, 0x11, 0x6c, 0x70, 0x52, 0x4c, 0x57, 0x06}};
inline constexpr GUID ImageFormatWMF = {0x4c3f7a10, 0x5a2e, 0x4b6d, {0x9e, 0x11, 0x6c, 0x70, 0x52, 0x4c, 0x57, 0x08}};
inline constexpr GUID ImageFormatEMF = {0x4c3f7a10, 0x5a2e, 0x4b6d, {0x9e, 0x11, 0x6c, 0x70, 0x52, 0x4c, 0x57, 0x09}};
inline constexpr GUID ImageFormatOther = {0x4c3f7a10, 0x5a2e, 0x4b6d, {0x9e, 0x11, 0x6c, 0x70, 0x52, 0x4c, 0x57, 0x07}};

inline constexpr uint64_t LwMaxDecodedPixels = uint64_t(1) << 26;

struct LwImageDecoder {
  // Whether the file's first bytes are of a format the decoder reads.
  bool (*pfnRecognise)(const BYTE* data, size_t size) = nullptr;
  // The first picture of the file as straight (not premultiplied) ARGB words, top row first;
  // false when the file cannot be read. It must never read past size, and should refuse
  // pictures larger than it can hold.
  bool (*pfnDecode)(const BYTE* data, size_t size, INT* width, INT* height, std::vector<ARGB>* pixels) = nullptr;
  // The picture's size as the file's header gives it, without decoding (optional); false when the
  // header does not tell.
  bool (*pfnSize)(const BYTE* data, size_t size, UINT* width, UINT* height) = nullptr;
};

// Adds a decoder once (a decoder already registered is not added again). Safe to call while other
// threads decode.
void LwRegisterImageDecoder(const LwImageDecoder& decoder);

// The width and height of the picture that decoding the file would make, read from its header
// alone (for a GIF the screen cut to its frames, for a metafile its size at its resolution);
// false when the bytes are of no format read here or the header is cut short.
bool LwPeekImageSize(const BYTE* data, size_t size, UINT* width, UINT* height);

}  // namespace Gdiplus
