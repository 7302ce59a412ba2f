// The Linux build's codecs: images through OpenImageIO (8- and 16-bit PNG
// and TIFF, float EXR, and whatever else it reads), videos through OpenCV's
// videoio.
#include "MediaFiles.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <opencv2/videoio.hpp>

namespace vorlith {
namespace cli {

const std::string& formatsThisBuildHandles()
{
    static const std::string everything;
    return everything;
}

bool writesImagesLike(const std::string&, int) { return true; }
bool handlesVideos() { return true; }

ImageSize readImageSize(const std::string& path)
{
    auto in = OIIO::ImageInput::open(path);
    if (!in) {
        throw std::runtime_error("cannot read image " + path + ": " + OIIO::geterror());
    }
    const OIIO::ImageSpec& header = in->spec();
    if (header.width <= 0 || header.height <= 0 || header.nchannels <= 0) {
        throw std::runtime_error("image " + path + " holds no pixels");
    }
    return {header.width, header.height};
}

// OpenImageIO hands colour premultiplied by alpha.
host::ClipFrame readImageFrame(const std::string& path)
{
    auto in = OIIO::ImageInput::open(path);
    if (!in) {
        throw std::runtime_error("cannot read image " + path + ": " + OIIO::geterror());
    }
    const OIIO::ImageSpec& header = in->spec();
    const int channels = header.nchannels;
    std::vector<float> pixels(std::size_t(header.width) * std::size_t(header.height) * std::size_t(channels));
    // A decoder may carry on past damage (a truncated JPEG comes out with
    // grey rows) and only leave word of it: that is a failed read too.
    if (!in->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, pixels.data()) || in->has_error()) {
        throw UnreadableImage("image " + path + " is unreadable: " + oneLine(in->geterror()));
    }
    // Grey, grey + alpha, RGB or RGBA (alpha where the file says it is).
    const int alpha = header.alpha_channel >= 0 ? header.alpha_channel : (channels == 2 || channels >= 4 ? channels - 1 : -1);
    const bool colour = channels >= 3 && alpha != 1 && alpha != 2;
    host::ClipFrame frame(header.width, header.height);
    for (std::size_t i = 0, n = std::size_t(header.width) * std::size_t(header.height); i < n; ++i) {
        const float* p = &pixels[i * std::size_t(channels)];
        float* out = &frame.argb[i * 4];
        out[0] = alpha >= 0 ? p[alpha] : 1.0f;
        out[1] = p[0];
        out[2] = colour ? p[1] : p[0];
        out[3] = colour ? p[2] : p[0];
    }
    return frame;
}

std::vector<unsigned char> encodeImage(const std::string& target, int width, int height, int depth,
                                       const void* rgba, bool straightAlpha)
{
    OIIO::ImageSpec header(width, height, 4,
                           depth == 8    ? OIIO::TypeDesc::UINT8
                           : depth == 16 ? OIIO::TypeDesc::UINT16
                                         : OIIO::TypeDesc::FLOAT);
    header.attribute("Software", "vorlith-render");
    if (straightAlpha) {
        header.attribute("oiio:UnassociatedAlpha", 1);
    }
    // The format follows the name; the bytes stay in memory, since a codec's
    // own file writing does not report every failed write.
    auto out = OIIO::ImageOutput::create(target);
    if (!out) {
        throw std::runtime_error("cannot write " + target + ": " + OIIO::geterror());
    }
    if (!out->supports("ioproxy")) {
        throw std::runtime_error("cannot write " + target + ": OpenImageIO's " + out->format_name() +
                                 " writer cannot encode into memory");
    }
    std::vector<unsigned char> bytes;
    OIIO::Filesystem::IOVecOutput memory(bytes);
    const bool ok = out->set_ioproxy(&memory) && out->open(target, header) && out->write_image(header.format, rgba) &&
                    out->close();
    if (!ok || bytes.empty()) {
        throw std::runtime_error("cannot write " + target + ": " + out->geterror());
    }
    return bytes;
}

namespace {

// Videos are read and written through OpenCV's FFmpeg backend only. Left to
// choose, videoio falls back to GStreamer for a file FFmpeg refuses, and
// GStreamer can wait for ever on a damaged one (a video cut short by a full
// disk, say).
bool openCapture(cv::VideoCapture& capture, const std::string& path)
{
    return capture.open(path, cv::CAP_FFMPEG) && capture.isOpened();
}

// The frames left from the capture's place to the end, counted by decoding
// them (not from the container's word).
long countByDecoding(cv::VideoCapture& capture)
{
    long count = 0;
    while (capture.grab()) {
        ++count;
    }
    return count;
}

// Decoding forward with seeking when a frame behind or far ahead is asked for.
class VideoCaptureDecoder : public VideoDecoder {
public:
    explicit VideoCaptureDecoder(const std::string& path) : path_(path)
    {
        if (!openCapture(capture_, path)) {
            throw std::runtime_error("cannot open video " + path + " (OpenCV's videoio cannot decode it)");
        }
    }

    double fps() override { return capture_.get(cv::CAP_PROP_FPS); }

    long countFrames() override
    {
        const double reported = capture_.get(cv::CAP_PROP_FRAME_COUNT);
        if (std::isfinite(reported) && reported >= 1.0) {
            return long(reported);
        }
        const long count = countByDecoding(capture_);
        rewind();
        return count;
    }

    host::ClipFrame read(long index) override
    {
        // Decoding forward a few frames is cheaper and surer than seeking.
        if (index < next_ || index > next_ + 32) {
            if (index == 0) {
                rewind();
            } else {
                capture_.set(cv::CAP_PROP_POS_FRAMES, double(index));
                next_ = index;
            }
        }
        while (next_ < index) {
            if (!capture_.grab()) {
                break;
            }
            ++next_;
        }
        cv::Mat bgr;
        if (next_ != index || !capture_.read(bgr) || bgr.empty()) {
            next_ = -1;  // the decoder's place is unknown now: seek next time
            throw std::runtime_error("cannot decode frame " + std::to_string(index) + " of video " + path_);
        }
        ++next_;
        return toFrame(bgr);
    }

private:
    void rewind()
    {
        capture_.release();
        openCapture(capture_, path_);
        next_ = 0;
    }

    static host::ClipFrame toFrame(const cv::Mat& image)
    {
        cv::Mat bgr;
        if (image.channels() == 1) {
            cv::Mat channels[] = {image, image, image};
            cv::merge(channels, 3, bgr);
        } else {
            bgr = image;
        }
        const double scale = bgr.depth() == CV_16U ? 1.0 / 65535.0 : 1.0 / 255.0;
        cv::Mat floats;
        bgr.convertTo(floats, CV_32F, scale);
        host::ClipFrame frame(floats.cols, floats.rows);
        const int step = floats.channels();
        for (int y = 0; y < floats.rows; ++y) {
            const float* row = floats.ptr<float>(y);
            for (int x = 0; x < floats.cols; ++x) {
                float* out = frame.pixel(x, y);
                out[0] = 1.0f;
                out[1] = row[x * step + 2];
                out[2] = row[x * step + 1];
                out[3] = row[x * step + 0];
            }
        }
        return frame;
    }

    std::string path_;
    cv::VideoCapture capture_;
    long next_ = 0;  // the frame the next read() decodes without seeking; -1 unknown
};

class VideoWriterEncoder : public VideoEncoder {
public:
    VideoWriterEncoder(const std::string& target, const std::string& file, const char* fourcc, double fps, int width,
                       int height)
    {
        if (!writer_.open(file, cv::CAP_FFMPEG, cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]),
                          fps, cv::Size(width, height), true)) {
            throw std::runtime_error("cannot write video " + target + " (OpenCV's videoio cannot encode it)");
        }
    }

    void write(const cv::Mat& bgr) override { writer_.write(bgr); }
    void close() override { writer_.release(); }

private:
    cv::VideoWriter writer_;
};

}  // namespace

std::unique_ptr<VideoDecoder> openVideoDecoder(const std::string& path)
{
    return std::make_unique<VideoCaptureDecoder>(path);
}

long countVideoFrames(const std::string& path)
{
    cv::VideoCapture capture;
    return openCapture(capture, path) ? countByDecoding(capture) : 0;
}

std::unique_ptr<VideoEncoder> openVideoEncoder(const std::string& target, const std::string& file, const char* fourcc,
                                               double fps, int width, int height)
{
    return std::make_unique<VideoWriterEncoder>(target, file, fourcc, fps, width, height);
}

}  // namespace cli
}  // namespace vorlith
