// Writing frames: image files through OpenImageIO, videos through OpenCV.
#include "FrameWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <OpenImageIO/imageio.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "FramePattern.h"

namespace fs = std::filesystem;

namespace vorlith {
namespace cli {
namespace {

// The output formats, by file name extension, and the depths they hold.
struct OutputFormat {
    const char* extension;
    bool video;
    bool holds16;
    bool holds32;
    const char* fourcc;  // videos: the codec
};

constexpr OutputFormat kFormats[] = {
    {".png", false, true, false, nullptr},
    {".tif", false, true, true, nullptr},
    {".tiff", false, true, true, nullptr},
    {".exr", false, true, true, nullptr},
    {".mp4", true, false, false, "mp4v"},
    {".mov", true, false, false, "mp4v"},
    {".mkv", true, false, false, "mp4v"},
    {".avi", true, false, false, "MJPG"},
};

const OutputFormat* formatOf(const std::string& path)
{
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const OutputFormat& format : kFormats) {
        if (ext == format.extension) {
            return &format;
        }
    }
    return nullptr;
}

// A name in the target's folder that no one else uses, hidden from listings.
std::string temporaryNameFor(const std::string& target)
{
    const fs::path path(target);
    const std::string name = "." + path.stem().string() + ".vorlith-" + std::to_string(::getpid()) +
                             path.extension().string();
    return (path.parent_path() / name).string();
}

void renameIntoPlace(const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        fs::remove(from, ec);
        throw std::runtime_error("cannot move the written frame into place as " + to + ": " + ec.message());
    }
}

const std::uint8_t* rowOf(const host::HostWorld& frame, int y)
{
    const PF_EffectWorld* world = frame.world();
    return reinterpret_cast<const std::uint8_t*>(world->data) + std::ptrdiff_t(y) * world->rowbytes;
}

class ImageSequenceWriter : public FrameWriter {
public:
    ImageSequenceWriter(const OutputPlan& plan, int width, int height) : plan_(plan)
    {
        spec_ = OIIO::ImageSpec(width, height, 4,
                                plan.depth == 8    ? OIIO::TypeDesc::UINT8
                                : plan.depth == 16 ? OIIO::TypeDesc::UINT16
                                                   : OIIO::TypeDesc::FLOAT);
        spec_.attribute("Software", "vorlith-render");
    }

    void write(const host::HostWorld& frame) override
    {
        const std::string& target = plan_.targets.at(std::size_t(written_));
        const std::string temporary = temporaryNameFor(target);
        std::vector<unsigned char> rgba = toRgba(frame);
        // The format follows the final name; the bytes go to the temporary one.
        auto out = OIIO::ImageOutput::create(target);
        if (!out) {
            throw std::runtime_error("cannot write " + target + ": " + OIIO::geterror());
        }
        const bool ok = out->open(temporary, spec_) && out->write_image(spec_.format, rgba.data()) && out->close();
        if (!ok) {
            const std::string why = out->geterror();
            out.reset();
            std::error_code ec;
            fs::remove(temporary, ec);
            throw std::runtime_error("cannot write " + target + ": " + why);
        }
        out.reset();
        renameIntoPlace(temporary, target);
        ++written_;
    }

    void finish() override {}
    long framesWritten() const override { return written_; }

private:
    // The world's ARGB rows as packed RGBA of the file's type; 16-bit
    // channels go from the hosts' 0..32768 to the file's 0..65535.
    std::vector<unsigned char> toRgba(const host::HostWorld& frame) const
    {
        const int width = frame.width();
        const int height = frame.height();
        const std::size_t channelBytes = spec_.format.size();
        std::vector<unsigned char> rgba(std::size_t(width) * std::size_t(height) * 4 * channelBytes);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = rowOf(frame, y);
            unsigned char* out = &rgba[std::size_t(y) * std::size_t(width) * 4 * channelBytes];
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 4; ++c) {
                    const int from = (c + 1) % 4;  // R, G, B from ARGB slots 1..3, A from slot 0
                    const std::size_t at = (std::size_t(x) * 4 + std::size_t(c)) * channelBytes;
                    if (plan_.depth == 8) {
                        out[at] = row[std::size_t(x) * 4 + std::size_t(from)];
                    } else if (plan_.depth == 16) {
                        std::uint16_t v;
                        std::memcpy(&v, row + (std::size_t(x) * 4 + std::size_t(from)) * 2, 2);
                        const std::uint16_t wide =
                            std::uint16_t(std::lround(std::min(1.0, v / 32768.0) * 65535.0));
                        std::memcpy(out + at, &wide, 2);
                    } else {
                        std::memcpy(out + at, row + (std::size_t(x) * 4 + std::size_t(from)) * 4, 4);
                    }
                }
            }
        }
        return rgba;
    }

    OutputPlan plan_;
    OIIO::ImageSpec spec_;
    long written_ = 0;
};

// The colour is premultiplied by alpha, so dropping alpha shows the frame
// over black, as a video with no alpha channel must.
class VideoWriter : public FrameWriter {
public:
    VideoWriter(const OutputPlan& plan, int width, int height, double fps)
        : target_(plan.targets.front()), temporary_(temporaryNameFor(target_)), size_(width, height)
    {
        const char* fourcc = formatOf(target_)->fourcc;
        if (!writer_.open(temporary_, cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]), fps,
                          size_, true)) {
            throw std::runtime_error("cannot write video " + target_ + " (OpenCV's videoio cannot encode it)");
        }
    }

    ~VideoWriter() override
    {
        if (!finished_) {
            writer_.release();
            std::error_code ec;
            fs::remove(temporary_, ec);
        }
    }

    void write(const host::HostWorld& frame) override
    {
        cv::Mat bgr(size_, CV_8UC3);
        for (int y = 0; y < size_.height; ++y) {
            const std::uint8_t* row = rowOf(frame, y);
            std::uint8_t* out = bgr.ptr<std::uint8_t>(y);
            for (int x = 0; x < size_.width; ++x) {
                out[x * 3 + 0] = row[x * 4 + 3];
                out[x * 3 + 1] = row[x * 4 + 2];
                out[x * 3 + 2] = row[x * 4 + 1];
            }
        }
        writer_.write(bgr);
        ++written_;
    }

    void finish() override
    {
        if (finished_) {
            return;
        }
        finished_ = true;
        writer_.release();
        if (written_ == 0) {
            std::error_code ec;
            fs::remove(temporary_, ec);
            return;
        }
        renameIntoPlace(temporary_, target_);
    }

    long framesWritten() const override { return finished_ ? written_ : 0; }

private:
    std::string target_;
    std::string temporary_;
    cv::Size size_;
    cv::VideoWriter writer_;
    long written_ = 0;
    bool finished_ = false;
};

}  // namespace

int defaultDepthFor(const std::string& output)
{
    const OutputFormat* format = formatOf(output);
    return format != nullptr && std::strcmp(format->extension, ".exr") == 0 ? 32 : 8;
}

OutputPlan planOutput(const std::string& output, int depth, long first, long last)
{
    const OutputFormat* format = formatOf(output);
    if (format == nullptr) {
        throw std::runtime_error("output " + output +
                                 ": unknown file type (use .png, .tif or .exr images, or a .mp4, .mov, .mkv or "
                                 ".avi video)");
    }
    if ((depth == 16 && !format->holds16) || (depth == 32 && !format->holds32)) {
        const std::string holds = format->video ? "8 bits a channel" : format->holds16 ? "8 or 16 bits a channel" : "";
        throw std::runtime_error("output " + output + " holds " + holds + ", not " + std::to_string(depth) +
                                 (format->video ? ": render into images (.png, .tif, .exr) for more"
                                                : ": use .exr or .tif for 32-bit float"));
    }
    OutputPlan plan;
    plan.output = output;
    plan.video = format->video;
    plan.depth = depth;
    std::optional<FramePattern> pattern;
    try {
        pattern = FramePattern::parse(output);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(e.what());
    }
    if (plan.video) {
        if (pattern) {
            throw std::runtime_error("output " + output + " is a video: it takes no frame number pattern");
        }
        plan.targets.push_back(output);
    } else if (pattern) {
        for (long frame = first; frame <= last; ++frame) {
            plan.targets.push_back(pattern->fileName(frame));
        }
    } else if (first == last) {
        plan.targets.push_back(output);
    } else {
        const fs::path path(output);
        throw std::runtime_error("output " + output + " names one image, but " + std::to_string(last - first + 1) +
                                 " frames are to be written: give a numbered pattern such as " +
                                 (path.parent_path() / (path.stem().string() + "_%04d" + path.extension().string()))
                                     .string());
    }
    return plan;
}

std::unique_ptr<FrameWriter> makeFrameWriter(const OutputPlan& plan, int width, int height, double fps)
{
    const fs::path folder = fs::path(plan.targets.front()).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) {
            throw std::runtime_error("cannot create the output folder " + folder.string());
        }
    }
    if (plan.video) {
        return std::make_unique<VideoWriter>(plan, width, height, fps);
    }
    return std::make_unique<ImageSequenceWriter>(plan, width, height);
}

}  // namespace cli
}  // namespace vorlith
