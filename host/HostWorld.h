// A host image world: an image buffer and the PF_LayerDef (PF_EffectWorld)
// that describes it, as the host hands worlds to the effect.
//
// Pixels are four channels in memory order alpha, red, green, blue, of the
// world's format: PF_PixelFormat_ARGB32 (8-bit, 4 bytes a pixel),
// PF_PixelFormat_ARGB64 (16-bit, 0..32768, 8 bytes) or PF_PixelFormat_ARGB128
// (float, 16 bytes). Like the hosts, every row ends in padding: rowbytes is
// (width + padding pixels) x bytes per pixel, so it stays a whole number of
// pixels. The padding bytes hold kPaddingMarker and must never be written;
// paddingIntact() tells whether they still do. Pixels start at zero.
//
// extent_hint is the whole world, origin_x / origin_y are 0 unless set,
// pix_aspect_ratio is 1/1. platform_ref points at the HostWorld itself, so
// the host's world suites know the world's format; reserved0 belongs to
// whoever hands the world out. A world with no pixels (width or height 0) has null
// data. The world stays where it is: not copyable, not movable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "HostInterface.h"

namespace vorlith {
namespace host {

// One pixel's channels as doubles in the format's own units: 0..255 (8-bit),
// 0..32768 (16-bit) or the float itself.
struct PixelChannels {
    double alpha;
    double red;
    double green;
    double blue;
};

class HostWorld {
public:
    static constexpr std::uint8_t kPaddingMarker = 0xA7;
    static constexpr A_long kDefaultPaddingPixels = 3;

    // Throws std::invalid_argument for another format, a negative size or
    // padding, or a row too long for rowbytes.
    HostWorld(A_long width, A_long height, PF_PixelFormat format,
              A_long paddingPixels = kDefaultPaddingPixels);

    HostWorld(const HostWorld&) = delete;
    HostWorld& operator=(const HostWorld&) = delete;

    PF_EffectWorld* world() { return &def_; }
    const PF_EffectWorld* world() const { return &def_; }

    PF_PixelFormat format() const { return format_; }
    A_long width() const { return def_.width; }
    A_long height() const { return def_.height; }
    A_long bytesPerPixel() const { return bytesPerPixel_; }

    // Bytes per pixel of one of the three formats; 0 for any other.
    static A_long bytesPerPixelOf(PF_PixelFormat format);

    void setOrigin(A_long x, A_long y);

    // Throw std::out_of_range for a pixel outside the world. setPixel rounds
    // 8- and 16-bit values to the nearest integer and throws
    // std::out_of_range for one the channel cannot hold (below 0, above 255
    // or 65535, not a number); floats are stored as they are.
    PixelChannels pixel(A_long x, A_long y) const;
    void setPixel(A_long x, A_long y, const PixelChannels& value);

    // True while every padding byte of every row still holds kPaddingMarker.
    bool paddingIntact() const;

private:
    std::size_t pixelOffset(A_long x, A_long y) const;

    PF_PixelFormat format_;
    A_long bytesPerPixel_;
    std::vector<std::uint8_t> bytes_;
    PF_LayerDef def_{};
};

}  // namespace host
}  // namespace vorlith
