// Writing frames through this build's codecs.
#include "FrameWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <opencv2/core.hpp>

#include "FileInPlace.h"
#include "FramePattern.h"
#include "MediaFiles.h"
#include "Paths.h"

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

// The depth flags are read by planOutput. Videos hold 8 bits only, and their fourcc is handed to
// openVideoEncoder.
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

// The extension is lowercased, so "x.PNG" matches ".png". The result points into kFormats, or is
// nullptr for an unlisted or missing extension.
const OutputFormat* formatOf(const std::string& path)
{
    std::string ext = textOf(pathOf(path).extension());
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const OutputFormat& format : kFormats) {
        if (ext == format.extension) {
            return &format;
        }
    }
    return nullptr;
}

// A path whose existence cannot be checked counts as absent.
bool existsQuietly(const std::string& path)
{
    std::error_code ec;
    return fs::exists(pathOf(path), ec);
}

const std::uint8_t* rowOf(const host::HostWorld& frame, int y)
{
    const PF_EffectWorld* world = frame.world();
    // Rows are stepped by rowbytes, not width times pixel size, since a world's rows may be
    // padded. The ptrdiff_t cast keeps the offset from overflowing int.
    return reinterpret_cast<const std::uint8_t*>(world->data) + std::ptrdiff_t(y) * world->rowbytes;
}

class ImageSequenceWriter : public FrameWriter {
public:
    explicit ImageSequenceWriter(const OutputPlan& plan) : plan_(plan) {}

    void write(const host::HostWorld& frame) override
    {
        // written_ picks the next target in order, and at() throws once more frames arrive than
        // targets. written_ is raised only after the file is in place, so it counts only finished
        // files.
        const std::string& target = plan_.targets.at(std::size_t(written_));
        const std::vector<unsigned char> encoded =
            encodeImage(target, frame.width(), frame.height(), plan_.depth, toRgba(frame).data(), false);
        writeFileInPlace(target, encoded.data(), encoded.size());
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
        // This gives 1, 2 or 4 bytes a channel for depth 8, 16 or 32.
        const std::size_t channelBytes = std::size_t(plan_.depth / 8);
        std::vector<unsigned char> rgba(std::size_t(width) * std::size_t(height) * 4 * channelBytes);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = rowOf(frame, y);
            unsigned char* out = &rgba[std::size_t(y) * std::size_t(width) * 4 * channelBytes];
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 4; ++c) {
                    // For example, c = 0 (R) reads ARGB slot 1, and c = 3 (A) reads slot 0.
                    const int from = (c + 1) % 4;  // R, G, B from ARGB slots 1..3, A from slot 0
                    const std::size_t at = (std::size_t(x) * 4 + std::size_t(c)) * channelBytes;
                    if (plan_.depth == 8) {
                        out[at] = row[std::size_t(x) * 4 + std::size_t(from)];
                    } else if (plan_.depth == 16) {
                        std::uint16_t v;
                        std::memcpy(&v, row + (std::size_t(x) * 4 + std::size_t(from)) * 2, 2);
                        // For example, 16384 becomes 0.5 and rounds to 32768, and 32768 becomes
                        // 65535. Values above 32768 are clipped to 65535.
                        const std::uint16_t wide =
                            std::uint16_t(std::lround(std::min(1.0, v / 32768.0) * 65535.0));
                        std::memcpy(out + at, &wide, 2);
                    } else {
                        // 32-bit float channels are copied bytewise, without scaling.
                        std::memcpy(out + at, row + (std::size_t(x) * 4 + std::size_t(from)) * 4, 4);
                    }
                }
            }
        }
        return rgba;
    }

    OutputPlan plan_;
    long written_ = 0;
};

// The colour is premultiplied by alpha, so dropping alpha shows the frame
// over black, as a video with no alpha channel must.
class VideoWriter : public FrameWriter {
public:
    // Members are set in declaration order, so existedBefore_ is read before the encoder opens its
    // temporary file. formatOf(target_) is dereferenced, so the target must carry one of the
    // listed video extensions, which planOutput ensures for a video plan.
    VideoWriter(const OutputPlan& plan, int width, int height, double fps)
        : target_(plan.targets.front()),
          temporary_(temporaryNameFor(target_)),
          size_(width, height),
          existedBefore_(existsQuietly(target_)),
          encoder_(openVideoEncoder(target_, temporary_, formatOf(target_)->fourcc, fps, width, height))
    {
    }

    // When finish never ran, for example after a render failed, the encoder is closed and its
    // temporary file is removed, so the target keeps what it held.
    ~VideoWriter() override
    {
        if (!finished_) {
            encoder_->close();
            removeFileQuietly(temporary_);
        }
    }

    void write(const host::HostWorld& frame) override
    {
        // The bytes are read as 8-bit channels, which is the only depth video formats accept. They
        // are written in OpenCV's BGR order: B from ARGB slot 3, G from slot 2, R from slot 1.
        // Alpha is dropped.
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
        encoder_->write(bgr);
        ++written_;
    }

    void finish() override
    {
        if (finished_) {
            return;
        }
        // finished_ is set before anything can throw, so a repeated call and the destructor never
        // close or remove anything a second time.
        finished_ = true;
        encoder_->close();
        // With no frames, nothing is put in place and the target is left untouched.
        if (written_ == 0) {
            removeFileQuietly(temporary_);
            return;
        }
        // The encoder reports no failed write, so the finished file is
        // read back: a video cut short by a full disk holds fewer frames
        // (or none it can give: an MP4 without its index). A failed one is
        // removed, as it would only take up the room a new attempt needs.
        try {
            std::error_code ec;
            const std::uintmax_t bytes = fs::file_size(pathOf(temporary_), ec);
            // A temporary file that is missing or empty counts as 0 frames without being opened.
            const long decodable = ec || bytes == 0 ? 0 : countVideoFrames(temporary_);
            if (decodable != written_) {
                throw std::runtime_error("cannot write video " + target_ + ": the finished file reads back with " +
                                         std::to_string(decodable) + " of its " + std::to_string(written_) +
                                         " frames (is the disk full?)");
            }
            // The sync sits inside the try, so a failed flush also removes the temporary file and
            // reports the target's state.
            syncFileToDisk(temporary_, "video " + target_);
        } catch (const std::exception& e) {
            removeFileQuietly(temporary_);
            throw std::runtime_error(std::string(e.what()) + "; the incomplete video was removed and " + target_ +
                                     (existedBefore_ ? " was left as it was" : " was not made"));
        }
        // moveIntoPlace removes the temporary file and throws its own message when the rename
        // fails, so inPlace_ stays false.
        moveIntoPlace(temporary_, target_);
        inPlace_ = true;
    }

    long framesWritten() const override { return inPlace_ ? written_ : 0; }

private:
    std::string target_;
    std::string temporary_;
    cv::Size size_;
    bool existedBefore_;
    std::unique_ptr<VideoEncoder> encoder_;
    long written_ = 0;
    bool finished_ = false;
    bool inPlace_ = false;
};

}  // namespace

// Unknown formats get 8 here, and planOutput rejects them later.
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
    // What the format is, then whether this build writes it, then the depth.
    const std::string& buildNote = formatsThisBuildHandles();
    // Support is tested at 8 bits first, so a format this build cannot write at all is reported
    // with the build's note rather than as a depth problem.
    if (format->video ? !handlesVideos() : !writesImagesLike(output, 8)) {
        throw std::runtime_error("output " + output + ": " + buildNote);
    }
    if ((depth == 16 && !format->holds16) || (depth == 32 && !format->holds32)) {
        const std::string holds = format->video ? "8 bits a channel" : format->holds16 ? "8 or 16 bits a channel" : "";
        // The build's note takes precedence. For example, "out.png" at 32 bits with an empty note
        // gives "holds 8 or 16 bits a channel, not 32: use .exr or .tif for 32-bit float".
        const std::string instead = !buildNote.empty()  ? buildNote
                                    : format->video     ? "render into images (.png, .tif, .exr) for more"
                                                        : "use .exr or .tif for 32-bit float";
        throw std::runtime_error("output " + output + " holds " + holds + ", not " + std::to_string(depth) + ": " +
                                 instead);
    }
    // This catches an image format that this build writes at 8 bits but not at the requested
    // depth.
    if (!format->video && !writesImagesLike(output, depth)) {
        throw std::runtime_error("output " + output + " at " + std::to_string(depth) + " bits a channel: " +
                                 buildNote);
    }
    OutputPlan plan;
    plan.output = output;
    plan.video = format->video;
    plan.depth = depth;
    std::optional<FramePattern> pattern;
    try {
        pattern = FramePattern::parse(output);
    } catch (const std::invalid_argument& e) {
        // The std::invalid_argument is turned into a std::runtime_error, so callers catch the
        // single type the header promises.
        throw std::runtime_error(e.what());
    }
    if (plan.video) {
        if (pattern) {
            throw std::runtime_error("output " + output + " is a video: it takes no frame number pattern");
        }
        plan.targets.push_back(output);
    } else if (pattern) {
        // There is one target per frame, from first to last inclusive, and each frame's own number
        // names its file. For example, frames 1..3 of "out_%04d.png" give out_0001.png to
        // out_0003.png.
        for (long frame = first; frame <= last; ++frame) {
            plan.targets.push_back(pattern->fileName(frame));
        }
    } else if (first == last) {
        plan.targets.push_back(output);
    } else {
        const fs::path path = pathOf(output);
        // The message suggests a pattern built from the name. For example, "out/render.png" with
        // frames 1..10 suggests "out/render_%04d.png".
        throw std::runtime_error("output " + output + " names one image, but " + std::to_string(last - first + 1) +
                                 " frames are to be written: give a numbered pattern such as " +
                                 textOf(path.parent_path() /
                                        pathOf(textOf(path.stem()) + "_%04d" + textOf(path.extension()))));
    }
    return plan;
}

std::unique_ptr<FrameWriter> makeFrameWriter(const OutputPlan& plan, int width, int height, double fps)
{
    // Only the first target's folder is made, which serves all targets because a pattern's files
    // share its folder. The plan must hold at least one target.
    const fs::path folder = pathOf(plan.targets.front()).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        // The error from create_directories is ignored, and is_directory alone decides, so an
        // existing folder passes.
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) {
            throw std::runtime_error("cannot create the output folder " + textOf(folder));
        }
    }
    if (plan.video) {
        return std::make_unique<VideoWriter>(plan, width, height, fps);
    }
    return std::make_unique<ImageSequenceWriter>(plan);
}

}  // namespace cli
}  // namespace vorlith
