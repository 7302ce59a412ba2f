// The Windows build's codecs: PNG images at 8 and 16 bits a channel through
// OpenCV's imgcodecs, the one image library built for Windows (no
// OpenImageIO, no videoio). Pixels are converted as the Linux build's
// OpenImageIO does, so both builds render a clip alike. Files are read and
// written as bytes through wide-character paths, so names outside the ANSI
// code page work.
#include "MediaFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "Paths.h"

namespace vorlith {
namespace cli {
namespace {

bool isPngName(const std::string& path)
{
    // Lower-cased, so "A.PNG" counts; only the last extension is looked at, so "a.png.txt" does
    // not.
    std::string ext = textOf(pathOf(path).extension());
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png";
}

std::vector<unsigned char> readBytes(const std::string& path, std::size_t limit)
{
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read image " + path + ": the file cannot be opened");
    }
    std::vector<unsigned char> bytes;
    char buffer[65536];
    // Stops once the size reaches limit, in whole 64 KiB chunks, so a limit of 24 can still read
    // up to 65536 bytes. A short last read sets eof but its gcount is still positive, so those
    // bytes are kept; the next read gives 0 and ends the loop.
    while (bytes.size() < limit && in.read(buffer, sizeof buffer).gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    // Only bad() means a failed read; reaching the end sets eof and fail, which are expected here.
    if (in.bad()) {
        throw std::runtime_error("cannot read image " + path + ": reading the file failed");
    }
    return bytes;
}

void refuseUnlessPng(const std::string& path)
{
    if (!isPngName(path)) {
        throw std::runtime_error("cannot read image " + path + ": " + formatsThisBuildHandles());
    }
}

// Colour premultiplied by alpha in the file's own integers, truncated, as
// OpenImageIO associates alpha when it reads a PNG: c * a / max.
template <typename T>
void premultiply(cv::Mat& bgra)
{
    const std::uint32_t max = std::numeric_limits<T>::max();
    for (int y = 0; y < bgra.rows; ++y) {
        T* p = bgra.ptr<T>(y);
        for (int x = 0; x < bgra.cols; ++x, p += 4) {
            for (int c = 0; c < 3; ++c) {
                // Example, 8-bit: colour 200, alpha 128 gives 200 * 128 / 255 = 100 after
                // truncation. The 32-bit product holds even 65535 * 65535.
                p[c] = T(std::uint32_t(p[c]) * p[3] / max);
            }
        }
    }
}

// Colour divided by alpha for PNG's straight colour, truncated and held to
// the channel's range, as OpenImageIO does when it writes one: c * max / a.
template <typename T>
void unpremultiply(cv::Mat& bgra)
{
    const std::uint32_t max = std::numeric_limits<T>::max();
    for (int y = 0; y < bgra.rows; ++y) {
        T* p = bgra.ptr<T>(y);
        for (int x = 0; x < bgra.cols; ++x, p += 4) {
            // Fully transparent pixels keep their colour as is, which also avoids dividing by
            // zero.
            if (p[3] == 0) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // Example, 8-bit: colour 100, alpha 128 gives 100 * 255 / 128 = 199; colour 200
                // would give 398, held to 255.
                p[c] = T(std::min(max, std::uint32_t(p[c]) * max / p[3]));
            }
        }
    }
}

}  // namespace

const std::string& formatsThisBuildHandles()
{
    static const std::string windows =
        "this Windows build reads and writes PNG images only, at 8 or 16 bits a channel "
        "(no other image formats, no 32-bit float, no videos)";
    return windows;
}

bool writesImagesLike(const std::string& path, int depth)
{
    return isPngName(path) && (depth == 8 || depth == 16);
}

bool handlesVideos() { return false; }

// The size from the PNG signature and the header chunk that must follow it,
// without decoding the pixels.
ImageSize readImageSize(const std::string& path)
{
    refuseUnlessPng(path);
    const std::vector<unsigned char> head = readBytes(path, 24);
    // Bytes 0..7 are the signature, 8..11 the first chunk's length, 12..15 its type, which must be
    // IHDR; width is at 16 and height at 20, both big-endian.
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (head.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), head.begin()) ||
        !std::equal(head.begin() + 12, head.begin() + 16, "IHDR")) {
        throw std::runtime_error("cannot read image " + path + ": not a PNG file");
    }
    const auto bigEndian = [&](std::size_t at) {
        return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 | std::uint32_t(head[at + 2]) << 8 |
               std::uint32_t(head[at + 3]);
    };
    const std::uint32_t width = bigEndian(16);
    const std::uint32_t height = bigEndian(20);
    // PNG allows up to 2^31 - 1 a side; the host's rectangles hold 16 bits.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) {
        throw std::runtime_error("image " + path + " holds no pixels");
    }
    return {int(width), int(height)};
}

host::ClipFrame readImageFrame(const std::string& path)
{
    refuseUnlessPng(path);
    const std::vector<unsigned char> bytes = readBytes(path, std::numeric_limits<std::size_t>::max());
    cv::Mat image;
    try {
        image = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception& e) {
        throw UnreadableImage("image " + path + " is unreadable: " + oneLine(e.what()));
    }
    // Anything other than 8- or 16-bit unsigned samples is refused here as well as an empty
    // decode.
    if (image.empty() || (image.depth() != CV_8U && image.depth() != CV_16U)) {
        throw UnreadableImage("image " + path + " is unreadable: its PNG pixels cannot be decoded");
    }
    // Grey, grey + alpha, BGR or BGRA, always as BGRA.
    cv::Mat bgra;
    const int channels = image.channels();
    if (channels == 1) {
        // Grey gets a full-alpha plane of its own one-channel type and is repeated into blue,
        // green and red.
        cv::Mat alpha(image.size(), image.type(), cv::Scalar::all(image.depth() == CV_8U ? 255.0 : 65535.0));
        cv::Mat planes[] = {image, image, image, alpha};
        cv::merge(planes, 4, bgra);
    } else if (channels == 2) {
        std::vector<cv::Mat> grey;
        cv::split(image, grey);
        cv::Mat planes[] = {grey[0], grey[0], grey[0], grey[1]};
        cv::merge(planes, 4, bgra);
    } else if (channels == 3) {
        cv::Mat alpha(image.size(), image.depth(), cv::Scalar::all(image.depth() == CV_8U ? 255.0 : 65535.0));
        cv::Mat planes[] = {image, alpha};
        bgra.create(image.size(), CV_MAKETYPE(image.depth(), 4));
        // The two inputs count as channels 0..3 in a row: the image's three map to 0..2 and the
        // alpha plane to 3.
        const int pairs[] = {0, 0, 1, 1, 2, 2, 3, 3};
        cv::mixChannels(planes, 2, &bgra, 1, pairs, 4);
    } else {
        bgra = image;
    }
    // Only images with alpha from the file are premultiplied; the added alpha is the maximum,
    // which would leave colour unchanged anyway.
    if (channels == 2 || channels == 4) {
        if (bgra.depth() == CV_8U) {
            premultiply<std::uint8_t>(bgra);
        } else {
            premultiply<std::uint16_t>(bgra);
        }
    }
    cv::Mat floats;
    bgra.convertTo(floats, CV_32F, bgra.depth() == CV_8U ? 1.0 / 255.0 : 1.0 / 65535.0);
    host::ClipFrame frame(floats.cols, floats.rows);
    for (int y = 0; y < floats.rows; ++y) {
        const float* row = floats.ptr<float>(y);
        for (int x = 0; x < floats.cols; ++x) {
            float* out = frame.pixel(x, y);
            // BGRA in, ARGB out: index 3 is alpha, 2 red, 1 green, 0 blue.
            out[0] = row[x * 4 + 3];
            out[1] = row[x * 4 + 2];
            out[2] = row[x * 4 + 1];
            out[3] = row[x * 4 + 0];
        }
    }
    return frame;
}

std::vector<unsigned char> encodeImage(const std::string& target, int width, int height, int depth,
                                       const void* rgba, bool straightAlpha)
{
    if (!writesImagesLike(target, depth)) {
        throw std::runtime_error("cannot write " + target + ": " + formatsThisBuildHandles());
    }
    const int type = depth == 8 ? CV_8UC4 : CV_16UC4;
    // Wraps the caller's buffer without copying; it is only read, by mixChannels into bgra.
    const cv::Mat pixels(height, width, type, const_cast<void*>(rgba));
    cv::Mat bgra(height, width, type);
    // Source and destination pairs: red 0 to 2, green 1 to 1, blue 2 to 0, alpha 3 to 3.
    const int rgbaToBgra[] = {0, 2, 1, 1, 2, 0, 3, 3};
    cv::mixChannels(&pixels, 1, &bgra, 1, rgbaToBgra, 4);
    // Unpremultiplying works on the bgra copy, so the caller's pixels stay premultiplied.
    if (!straightAlpha) {
        if (depth == 8) {
            unpremultiply<std::uint8_t>(bgra);
        } else {
            unpremultiply<std::uint16_t>(bgra);
        }
    }
    std::vector<unsigned char> encoded;
    try {
        // Always ".png": writesImagesLike above has already refused any other name.
        if (!cv::imencode(".png", bgra, encoded) || encoded.empty()) {
            throw std::runtime_error("cannot write " + target + ": the PNG cannot be encoded");
        }
    } catch (const cv::Exception& e) {
        throw std::runtime_error("cannot write " + target + ": " + oneLine(e.what()));
    }
    return encoded;
}

std::unique_ptr<VideoDecoder> openVideoDecoder(const std::string& path)
{
    // Throws on every call, like the other video functions here, since handlesVideos() is false in
    // this build.
    throw std::runtime_error("cannot read video " + path + ": " + formatsThisBuildHandles());
}

long countVideoFrames(const std::string& path)
{
    throw std::runtime_error("cannot read video " + path + ": " + formatsThisBuildHandles());
}

std::unique_ptr<VideoEncoder> openVideoEncoder(const std::string& target, const std::string&, const char*, double,
                                               int, int)
{
    throw std::runtime_error("cannot write video " + target + ": " + formatsThisBuildHandles());
}

}  // namespace cli
}  // namespace vorlith
