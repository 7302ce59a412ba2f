// The input layer's frames read from files: a video, a folder or a numbered
// pattern of images, or one still image held for a number of frames. Opening
// checks every file's header, so a missing, unreadable or differently sized
// file is reported before a frame is rendered.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Clip.h"

namespace vorlith {
namespace cli {

class VideoDecoder;

class FileClip : public host::Clip {
public:
    // Throws std::runtime_error naming the file when the input cannot be
    // read. stillFrames is --frames: only a single image may be held.
    static std::unique_ptr<FileClip> open(const std::string& input, std::optional<long> stillFrames);
    ~FileClip() override;

    A_long frameCount() const override { return frameCount_; }
    A_long width() const override { return width_; }
    A_long height() const override { return height_; }

    // Thread-safe. Throws std::runtime_error naming the file and frame when
    // the frame cannot be decoded; the message is also kept for the calling
    // thread's takeDecodeFailure(), since the host reports a failed checkout
    // to the effect, and the effect to us, only as a code.
    void fillFrame(A_long index, host::HostWorld& world) const override;
    // The first decoding failure on the calling thread since its last call,
    // or "".
    std::string takeDecodeFailure() const;

    // Decodes the clip's first frame (and keeps it), so that pixels that do
    // not decode are found before rendering. Throws UnreadableImage or
    // std::runtime_error naming the file.
    void decodeFirstFrame() const;
    // The most decoded frames the clip keeps at once.
    long decodedFramesKept() const;

    bool isVideo() const { return video_ != nullptr; }
    // The video's own frame rate; 0 for images.
    double frameRate() const { return frameRate_; }
    // What the clip is, for the summary ("24 images in shots/").
    const std::string& description() const { return description_; }
    // A note for the user about the input (numbers missing from a pattern's
    // sequence), or empty.
    const std::string& note() const { return note_; }
    // Every input file, to keep the output from overwriting one.
    const std::vector<std::string>& files() const { return files_; }

private:
    FileClip() = default;
    std::shared_ptr<const host::ClipFrame> frame(A_long index) const;
    std::shared_ptr<const host::ClipFrame> decode(A_long index) const;
    void remember(A_long key, std::shared_ptr<const host::ClipFrame> frame) const;

    std::vector<std::string> files_;
    std::unique_ptr<VideoDecoder> video_;
    mutable std::mutex videoMutex_;  // one decoder: its reads are serialised
    bool still_ = false;
    A_long frameCount_ = 0;
    A_long width_ = 0;
    A_long height_ = 0;
    double frameRate_ = 0.0;
    std::string description_;
    std::string note_;

    // The first decoding failure of each thread not yet taken. Kept here
    // rather than in a thread_local string: MinGW frees thread_local storage
    // before its destructors run at the thread's end.
    mutable std::mutex failuresMutex_;
    mutable std::map<std::thread::id, std::string> decodeFailures_;

    // Recently decoded frames: the ghost frames of one render are the
    // current frames of nearby ones, so each is decoded about once.
    mutable std::mutex cacheMutex_;
    mutable std::map<A_long, std::shared_ptr<const host::ClipFrame>> cache_;
    mutable std::list<A_long> cacheOrder_;  // most recent first
    std::size_t cacheCapacity_ = 8;
};

// True for the file name extensions read as video.
bool isVideoFileName(const std::string& path);

}  // namespace cli
}  // namespace vorlith
