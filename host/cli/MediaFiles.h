// The codecs behind the tool's files, one small seam for the two builds:
// OpenImageIO and OpenCV's videoio on Linux (MediaFilesOpenImageIO.cpp),
// OpenCV's imgcodecs on Windows (MediaFilesImgcodecs.cpp). Naming, checks
// and the temporary-name-then-rename stay with the callers, shared by both.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "Clip.h"

namespace vorlith {
namespace cli {

// What this build reads and writes, when it cannot handle every format the
// tool knows: one sentence for a refusal. Empty in a build that handles all.
const std::string& formatsThisBuildHandles();

// Whether this build writes images named like path (by extension) at depth
// (8, 16 or 32 bits a channel). What it cannot read, its readers refuse.
bool writesImagesLike(const std::string& path, int depth);
// Whether this build reads and writes videos at all.
bool handlesVideos();

struct ImageSize {
    int width = 0;
    int height = 0;
};

// An image's size from its header. Throws std::runtime_error naming the
// file when it cannot be read or holds no pixels.
ImageSize readImageSize(const std::string& path);

// An image whose header reads but whose pixels do not decode (cut short,
// damaged): its message names the file and says why.
class UnreadableImage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One image as ARGB floats 0..1 with the colour premultiplied by alpha (as
// the hosts keep their layers); grey is spread over the colour channels and
// a missing alpha is 1. Throws UnreadableImage when the pixels do not
// decode, std::runtime_error naming the file when it cannot be opened.
host::ClipFrame readImageFrame(const std::string& path);

// A codec's message of several lines as one, its lines joined by "; ".
inline std::string oneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, "; ");
    }
    return text;
}

// Encodes width x height packed RGBA pixels of depth bits a channel (8 and
// 16: unsigned, 32: float) in memory, in the format target's name asks for;
// the caller writes the bytes. straightAlpha: the colour is not
// premultiplied; otherwise formats that keep straight colour (PNG) get it
// divided by alpha. Throws std::runtime_error saying why, naming target.
std::vector<unsigned char> encodeImage(const std::string& target, int width, int height, int depth,
                                       const void* rgba, bool straightAlpha);

// Sequential decoding of one video; calls must be serialised.
class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    virtual double fps() = 0;
    // The frame count, by decoding when the container has none.
    virtual long countFrames() = 0;
    // Frame index as ARGB floats (opaque). Throws std::runtime_error naming
    // the frame and the file.
    virtual host::ClipFrame read(long index) = 0;
};

// Throws std::runtime_error naming the file when it cannot be decoded.
std::unique_ptr<VideoDecoder> openVideoDecoder(const std::string& path);

// The frames a video file gives when decoded from start to end, counted by
// decoding them (not from the container's word). Throws std::runtime_error
// in a build without videos.
long countVideoFrames(const std::string& path);

// Encoding of one video, 8-bit BGR frames of one size.
class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    virtual void write(const cv::Mat& bgr) = 0;
    virtual void close() = 0;
};

// file is target's temporary twin; fourcc names the codec. Throws
// std::runtime_error naming target when it cannot be encoded.
std::unique_ptr<VideoEncoder> openVideoEncoder(const std::string& target, const std::string& file,
                                               const char* fourcc, double fps, int width, int height);

}  // namespace cli
}  // namespace vorlith
