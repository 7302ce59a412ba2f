// Reading the input clip through this build's codecs, with a small cache of
// decoded frames.
#include "FileClip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "FramePattern.h"
#include "MediaFiles.h"
#include "Paths.h"

namespace fs = std::filesystem;

namespace vorlith {
namespace cli {
namespace {

std::string lowerExtension(const std::string& path)
{
    // Lowercased, so a name ending in .PNG matches .png.
    std::string ext = textOf(pathOf(path).extension());
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Judged by the extension alone; the file's contents are not looked at.
bool isImageFileName(const std::string& path)
{
    static const char* const kImages[] = {".png", ".jpg", ".jpeg", ".tif", ".tiff", ".exr", ".dpx",
                                          ".bmp", ".tga", ".webp", ".hdr", ".cin", ".sgi", ".ppm"};
    const std::string ext = lowerExtension(path);
    return std::any_of(std::begin(kImages), std::end(kImages), [&](const char* e) { return ext == e; });
}

}  // namespace

bool isVideoFileName(const std::string& path)
{
    static const char* const kVideos[] = {".mp4", ".mov", ".avi", ".mkv", ".webm", ".m4v",
                                          ".mpg", ".mpeg", ".wmv", ".flv", ".ogv", ".mxf"};
    const std::string ext = lowerExtension(path);
    return std::any_of(std::begin(kVideos), std::end(kVideos), [&](const char* e) { return ext == e; });
}

FileClip::~FileClip() = default;

// The cases are tried in order: a frame pattern, a folder, a missing path, something that is not a
// regular file, a video by its extension, and otherwise one still image.
std::unique_ptr<FileClip> FileClip::open(const std::string& input, std::optional<long> stillFrames)
{
    std::unique_ptr<FileClip> clip(new FileClip());
    std::error_code ec;

    std::optional<FramePattern> pattern;
    try {
        pattern = FramePattern::parse(input);
    } catch (const std::invalid_argument& e) {
        // Turned into std::runtime_error, so callers of open catch a single exception type.
        throw std::runtime_error(e.what());
    }
    if (pattern) {
        long missing = 0;
        long previous = -1;
        for (const auto& match : pattern->existingFiles()) {
            // Gaps are counted between consecutive matches as existingFiles lists them: the
            // numbers 1, 2, 5 count 2 missing.
            if (previous >= 0 && match.number > previous + 1) {
                missing += match.number - previous - 1;
            }
            previous = match.number;
            clip->files_.push_back(match.path);
        }
        if (missing > 0) {
            // The clip's timing follows the files, so a gap shortens it.
            clip->note_ = "note: " + std::to_string(missing) + " numbers are missing from " + input +
                          "; the clip runs on without them";
        }
        if (clip->files_.empty()) {
            throw std::runtime_error("no input files match " + input);
        }
        clip->description_ = std::to_string(clip->files_.size()) + " images " + input;
    } else if (fs::is_directory(pathOf(input), ec)) {
        // An iteration error ends the scan without a message; entries that are not image names or
        // not regular files are skipped.
        for (fs::directory_iterator it(pathOf(input), ec), end; !ec && it != end; it.increment(ec)) {
            if (isImageFileName(textOf(it->path())) && it->is_regular_file(ec)) {
                clip->files_.push_back(textOf(it->path()));
            }
        }
        if (clip->files_.empty()) {
            throw std::runtime_error("no image files in folder " + input);
        }
        // directory_iterator gives no particular order, so the frames are sorted with naturalLess.
        std::sort(clip->files_.begin(), clip->files_.end(), naturalLess);
        clip->description_ = std::to_string(clip->files_.size()) + " images in " + input;
    } else if (!fs::exists(pathOf(input), ec)) {
        throw std::runtime_error("input not found: " + input);
    } else if (!fs::is_regular_file(pathOf(input), ec)) {
        throw std::runtime_error("input is not a file or a folder: " + input);
    } else if (isVideoFileName(input)) {
        clip->files_.push_back(input);
        clip->video_ = openVideoDecoder(input);
        clip->frameRate_ = clip->video_->fps();
        clip->description_ = "video " + input;
    } else {
        clip->files_.push_back(input);
        clip->still_ = true;
        clip->description_ = "image " + input;
    }
    // A frame count is accepted only for one still image.
    if (stillFrames && !clip->still_) {
        throw std::runtime_error("--frames holds one image for a number of frames, but " + input + " is not one image");
    }

    if (clip->video_) {
        // The first frame gives the size, and shows the video decodes at all.
        host::ClipFrame first = clip->video_->read(0);
        clip->width_ = first.width;
        clip->height_ = first.height;
        clip->frameCount_ = A_long(clip->video_->countFrames());
    } else {
        // Every header, so that a bad file stops the run before it starts.
        for (const std::string& file : clip->files_) {
            const ImageSize size = readImageSize(file);
            if (file == clip->files_.front()) {
                clip->width_ = size.width;
                clip->height_ = size.height;
            } else if (size.width != clip->width_ || size.height != clip->height_) {
                throw std::runtime_error("image " + file + " is " + std::to_string(size.width) + " x " +
                                         std::to_string(size.height) + ", but " + clip->files_.front() + " is " +
                                         std::to_string(clip->width_) + " x " + std::to_string(clip->height_) +
                                         ": all frames of a clip must have one size");
            }
        }
        // A still repeats its one file for stillFrames frames, 1 by default; anything else has one
        // frame per file.
        clip->frameCount_ = clip->still_ ? A_long(stillFrames.value_or(1)) : A_long(clip->files_.size());
    }
    // Also refuses a still given zero or fewer frames.
    if (clip->frameCount_ <= 0) {
        throw std::runtime_error("video " + input + " holds no frames");
    }

    // Room for about 1 GiB of decoded frames, at least 8 and at most 256.
    const std::size_t frameBytes = std::size_t(clip->width_) * std::size_t(clip->height_) * 4 * sizeof(float);
    // A 1920 x 1080 frame takes 1920 * 1080 * 16 = 33,177,600 bytes, so 2^30 / 33,177,600 gives 32
    // frames. max(…, 1) avoids division by zero.
    clip->cacheCapacity_ = std::clamp<std::size_t>((std::size_t(1) << 30) / std::max<std::size_t>(frameBytes, 1), 8, 256);
    return clip;
}

void FileClip::fillFrame(A_long index, host::HostWorld& world) const
{
    // Checked before the cache is touched, so a bad index never reaches decode.
    if (index < 0 || index >= frameCount_) {
        throw std::out_of_range("clip frame " + std::to_string(index) + " outside 0.." +
                                std::to_string(frameCount_ - 1));
    }
    try {
        host::fillWorldFromFrame(*frame(index), world);
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(failuresMutex_);
        // emplace does not overwrite, so each thread keeps its first failure until
        // takeDecodeFailure clears it.
        decodeFailures_.emplace(std::this_thread::get_id(), e.what());  // keeps the first
        throw;
    }
}

// Returns and removes the calling thread's recorded failure; an empty string when there is none.
std::string FileClip::takeDecodeFailure() const
{
    std::lock_guard<std::mutex> lock(failuresMutex_);
    const auto found = decodeFailures_.find(std::this_thread::get_id());
    if (found == decodeFailures_.end()) {
        return "";
    }
    std::string failure = std::move(found->second);
    decodeFailures_.erase(found);
    return failure;
}

void FileClip::decodeFirstFrame() const
{
    // Decodes and caches frame 0, which for a still is its only frame.
    frame(0);
}

long FileClip::decodedFramesKept() const
{
    // A still keeps a single frame, since every index maps to key 0.
    return still_ ? 1 : long(std::min<std::size_t>(cacheCapacity_, std::size_t(frameCount_)));
}

// Every index of a still maps to key 0. The lock is released before decoding, so two threads can
// decode the same frame; remember keeps whichever arrives first.
std::shared_ptr<const host::ClipFrame> FileClip::frame(A_long index) const
{
    const A_long key = still_ ? 0 : index;
    {
        std::lock_guard<std::mutex> lock(cacheMutex_);
        auto hit = cache_.find(key);
        if (hit != cache_.end()) {
            // Moves the key to the front as the most recently used; list::remove is linear in the
            // cache's size.
            cacheOrder_.remove(key);
            cacheOrder_.push_front(key);
            return hit->second;
        }
    }
    auto decoded = decode(key);
    remember(key, decoded);
    return decoded;
}

std::shared_ptr<const host::ClipFrame> FileClip::decode(A_long index) const
{
    if (video_) {
        // One decoder: its reads are serialised. Images decode in parallel.
        std::lock_guard<std::mutex> lock(videoMutex_);
        return std::make_shared<const host::ClipFrame>(video_->read(index));
    }
    // For images, frame index i is file i, and open has already checked the index range.
    const std::string& file = files_[std::size_t(index)];
    host::ClipFrame image = readImageFrame(file);
    // Compared with the size taken from the headers in open.
    if (image.width != width_ || image.height != height_) {
        throw std::runtime_error("image " + file + " changed size while rendering");
    }
    return std::make_shared<const host::ClipFrame>(std::move(image));
}

void FileClip::remember(A_long key, std::shared_ptr<const host::ClipFrame> frame) const
{
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // A frame another thread stored meanwhile wins, and this one is dropped.
    if (cache_.count(key) != 0) {
        return;
    }
    cache_[key] = std::move(frame);
    cacheOrder_.push_front(key);
    // Evicts from the back, the least recently used, until the cache is within its capacity.
    while (cache_.size() > cacheCapacity_) {
        cache_.erase(cacheOrder_.back());
        cacheOrder_.pop_back();
    }
}

}  // namespace cli
}  // namespace vorlith
