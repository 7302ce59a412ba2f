// A host image world: see HostWorld.h.
#include "HostWorld.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace vorlith {
namespace host {

namespace {

// Checks the value fits an unsigned channel of maxValue and rounds it.
template <typename T>
T toChannel(double value, double maxValue)
{
    // nearbyint follows the current rounding mode, by default to nearest even: 127.5 becomes 128
    // and 126.5 becomes 126.
    const double rounded = std::nearbyint(value);
    // For 8-bit, 255.4 rounds to 255 and passes, while 255.6 rounds to 256 and throws. NaN fails
    // both comparisons, so the negated test throws for it too.
    if (!(rounded >= 0.0 && rounded <= maxValue)) {  // also catches NaN
        throw std::out_of_range("HostWorld: channel value " + std::to_string(value) + " out of range 0.." +
                                std::to_string(static_cast<long>(maxValue)));
    }
    return static_cast<T>(rounded);
}

template <typename T>
void readChannels(const std::uint8_t* at, PixelChannels& out)
{
    T c[4];
    // Copies the bytes into T instead of casting the byte pointer, so reading the uint8_t buffer
    // as uint16_t or float stays within the aliasing rules.
    std::memcpy(c, at, sizeof c);
    out = PixelChannels{double(c[0]), double(c[1]), double(c[2]), double(c[3])};
}

template <typename T>
void writeChannels(std::uint8_t* at, const T (&c)[4])
{
    std::memcpy(at, c, sizeof c);
}

}  // namespace

// The constructor uses a 0 result as its test for an unsupported format.
A_long HostWorld::bytesPerPixelOf(PF_PixelFormat format)
{
    switch (format) {
    case PF_PixelFormat_ARGB32:
        return 4;
    case PF_PixelFormat_ARGB64:
        return 8;
    case PF_PixelFormat_ARGB128:
        return 16;
    default:
        return 0;
    }
}

HostWorld::HostWorld(A_long width, A_long height, PF_PixelFormat format, A_long paddingPixels)
    : format_(format), bytesPerPixel_(bytesPerPixelOf(format))
{
    if (bytesPerPixel_ == 0) {
        throw std::invalid_argument("HostWorld: pixel format " + std::to_string(format) +
                                    " is not ARGB32, ARGB64 or ARGB128");
    }
    if (width < 0 || height < 0 || paddingPixels < 0) {
        throw std::invalid_argument("HostWorld: width, height and padding must not be negative");
    }
    // Computed in 64 bits so the product cannot overflow before the check. For example, width 10,
    // padding 3 and ARGB128 give 13 x 16 = 208 rowbytes.
    const std::int64_t rowbytes = (std::int64_t(width) + paddingPixels) * bytesPerPixel_;
    if (rowbytes > std::numeric_limits<A_long>::max()) {
        throw std::invalid_argument("HostWorld: a row of " + std::to_string(width) + " pixels is too long");
    }

    bytes_.assign(static_cast<std::size_t>(rowbytes) * static_cast<std::size_t>(height), 0);
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * bytesPerPixel_;
    for (A_long y = 0; y < height; ++y) {
        std::uint8_t* row = bytes_.data() + static_cast<std::size_t>(y) * rowbytes;
        // Marks only the tail of each row that follows its pixels: in the example above, 208 - 160
        // = 48 bytes per row.
        std::memset(row + pixelBytes, kPaddingMarker, static_cast<std::size_t>(rowbytes) - pixelBytes);
    }

    // A world of width 0 and nonzero height still holds rows of padding in bytes_, yet its data is
    // null.
    def_.data = (width > 0 && height > 0) ? reinterpret_cast<PF_PixelPtr>(bytes_.data()) : nullptr;
    def_.rowbytes = static_cast<A_long>(rowbytes);
    def_.width = width;
    def_.height = height;
    def_.extent_hint = PF_LRect{0, 0, width, height};
    def_.pix_aspect_ratio = PF_RationalScale{1, 1};
    // Because the world holds a pointer to this object, it cannot be moved or copied without that
    // pointer going stale.
    def_.platform_ref = this;  // how the host's world suites find the world's format
}

void HostWorld::setOrigin(A_long x, A_long y)
{
    def_.origin_x = x;
    def_.origin_y = y;
}

std::size_t HostWorld::pixelOffset(A_long x, A_long y) const
{
    // Bounds are checked against width and height only, never the padding, and the origin is
    // ignored, so coordinates are relative to the buffer.
    if (x < 0 || y < 0 || x >= def_.width || y >= def_.height) {
        throw std::out_of_range("HostWorld: pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside the " + std::to_string(def_.width) + " x " +
                                std::to_string(def_.height) + " world");
    }
    // For ARGB32, width 10 and the default padding, rowbytes is 52, so pixel (2, 1) starts at 52 +
    // 2 x 4 = 60.
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(def_.rowbytes) +
           static_cast<std::size_t>(x) * bytesPerPixel_;
}

PixelChannels HostWorld::pixel(A_long x, A_long y) const
{
    const std::uint8_t* at = bytes_.data() + pixelOffset(x, y);
    PixelChannels out{};
    switch (format_) {
    case PF_PixelFormat_ARGB32:
        readChannels<std::uint8_t>(at, out);
        break;
    case PF_PixelFormat_ARGB64:
        readChannels<std::uint16_t>(at, out);
        break;
    // Every format other than the two integer ones is read as float; the constructor accepts only
    // ARGB128 here.
    default:
        readChannels<float>(at, out);
        break;
    }
    return out;
}

void HostWorld::setPixel(A_long x, A_long y, const PixelChannels& v)
{
    std::uint8_t* at = bytes_.data() + pixelOffset(x, y);
    switch (format_) {
    case PF_PixelFormat_ARGB32: {
        // All four channels are converted before anything is written, so a throw on any channel
        // leaves the stored pixel unchanged.
        const std::uint8_t c[4] = {toChannel<std::uint8_t>(v.alpha, 255.0), toChannel<std::uint8_t>(v.red, 255.0),
                                   toChannel<std::uint8_t>(v.green, 255.0), toChannel<std::uint8_t>(v.blue, 255.0)};
        writeChannels(at, c);
        break;
    }
    case PF_PixelFormat_ARGB64: {
        const std::uint16_t c[4] = {
            toChannel<std::uint16_t>(v.alpha, 65535.0), toChannel<std::uint16_t>(v.red, 65535.0),
            toChannel<std::uint16_t>(v.green, 65535.0), toChannel<std::uint16_t>(v.blue, 65535.0)};
        writeChannels(at, c);
        break;
    }
    default: {
        // Values are narrowed to float with no range check.
        const float c[4] = {float(v.alpha), float(v.red), float(v.green), float(v.blue)};
        writeChannels(at, c);
        break;
    }
    }
}

bool HostWorld::paddingIntact() const
{
    const std::size_t rowbytes = static_cast<std::size_t>(def_.rowbytes);
    const std::size_t pixelBytes = static_cast<std::size_t>(def_.width) * bytesPerPixel_;
    for (A_long y = 0; y < def_.height; ++y) {
        const std::uint8_t* row = bytes_.data() + static_cast<std::size_t>(y) * rowbytes;
        // Scans each row from the end of its pixels up to rowbytes. A world with no rows passes at
        // once.
        for (std::size_t i = pixelBytes; i < rowbytes; ++i) {
            if (row[i] != kPaddingMarker) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace host
}  // namespace vorlith
