// GIF reading for tests through giflib's whole-file reader.
#include "support/gif_read.h"

#include <gif_lib.h>

#include <cstring>

namespace {

// The palette comes out 768 bytes long whatever the map holds: a null map gives all black, and
// entries past ColorCount stay 0, so two palettes can be compared whole.
void copy_map(const ColorMapObject* map, std::vector<uint8_t>& palette) {
  palette.assign(768, 0);
  for (int i = 0; map && i < map->ColorCount && i < 256; ++i) {
    palette[3 * i] = map->Colors[i].Red;
    palette[3 * i + 1] = map->Colors[i].Green;
    palette[3 * i + 2] = map->Colors[i].Blue;
  }
}

// The loop-forever extension; giflib files the blocks before the first image with it.
bool has_loop(const ExtensionBlock* blocks, int count) {
  for (int i = 0; i < count; ++i) {
    const ExtensionBlock& b = blocks[i];
    // The length is tested first, so memcmp does not read past a shorter block.
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The result is cleared first, so a file that cannot be opened leaves an empty one. The pixels and
// palettes are copied out because DGifCloseFile frees giflib's own.
bool read_gif(const std::string& path, GifRead& out) {
  out = GifRead{};
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  bool ok = DGifSlurp(gif) == GIF_OK;
  if (ok) {
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.loops = gif->ImageCount > 0 && has_loop(gif->SavedImages[0].ExtensionBlocks,
                                                gif->SavedImages[0].ExtensionBlockCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      GifFrameRead frame;
      const size_t pixels = static_cast<size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
      frame.indices.assign(image.RasterBits, image.RasterBits + pixels);
      frame.local_palette = image.ImageDesc.ColorMap != nullptr;
      copy_map(frame.local_palette ? image.ImageDesc.ColorMap : gif->SColorMap, frame.palette);
      GraphicsControlBlock control;
      // A frame without a graphics control block keeps a delay of 0.
      if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) frame.delay_cs = control.DelayTime;
      out.frames.push_back(std::move(frame));
    }
  }
  DGifCloseFile(gif, &error);
  return ok;
}

std::vector<uint8_t> palette_8bit(const uint8_t* palette6) {
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) {
    // Repeating the top two bits at the bottom stretches 0..63 over the whole of 0..255: 63 gives
    // 252 | 3 = 255, and 32 gives 128 | 2 = 130.
    const uint8_t c = palette6[i] & 63;
    palette[i] = static_cast<uint8_t>(c << 2 | c >> 4);
  }
  return palette;
}
