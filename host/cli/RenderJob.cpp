// Multi-frame rendering with in-order writing, and the progress line.
#include "RenderJob.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorlith {
namespace cli {
namespace {

// Eight bits per channel gives ARGB32, sixteen gives ARGB64, and any other depth, 32 included,
// gives ARGB128.
PF_PixelFormat formatForDepth(int depth)
{
    return depth == 8 ? PF_PixelFormat_ARGB32 : depth == 16 ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB128;
}

// Rounds to whole seconds first, then adds an hours field only from an hour up: 3725.4 becomes
// 3725 and prints as "1:02:05", while 125 prints as "2:05".
std::string clockTime(double seconds)
{
    const long s = long(std::lround(seconds));
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    }
    return text;
}

// One rendered frame waiting for its turn to be written.
struct RenderedFrame {
    // Holds the frame's output buffer; stays null when making the world threw.
    std::unique_ptr<host::HostWorld> world;
    PF_Err err = PF_Err_NONE;
    std::string failure;  // an exception's message, when the host itself failed
    std::string unreadableInput;  // an input frame the render needed did not decode
};

}  // namespace

// Codes without a name here come out as just "host error N".
std::string describeHostError(PF_Err err)
{
    const char* name = nullptr;
    switch (err) {
    case PF_Err_OUT_OF_MEMORY:
        name = "out of memory";
        break;
    case PF_Err_INTERNAL_STRUCT_DAMAGED:
        name = "internal structure damaged";
        break;
    case PF_Err_INVALID_INDEX:
        name = "invalid index";
        break;
    case PF_Err_UNRECOGNIZED_PARAM_TYPE:
        name = "unrecognised parameter type";
        break;
    case PF_Err_INVALID_CALLBACK:
        name = "invalid callback";
        break;
    case PF_Err_BAD_CALLBACK_PARAM:
        name = "bad callback parameter";
        break;
    case PF_Interrupt_CANCEL:
        name = "cancelled";
        break;
    default:
        break;
    }
    const std::string code = "host error " + std::to_string(err);
    return name != nullptr ? std::string(name) + " (" + code + ")" : code;
}

ProgressLine::ProgressLine(long total, bool terminal, std::FILE* stream)
    : total_(total), terminal_(terminal), stream_(stream)
{
}

// The final frame (done equal to total) passes the throttle, so the last count always shows;
// lastShown_ starting at -1 lets a call at zero seconds through. With 100 frames, 20 done in 10 s,
// the rate is 2 fps and 80 frames remain, so it prints "0:40 left". The escape sequence erases
// what is left of a longer earlier line.
void ProgressLine::update(long done, double seconds)
{
    // A few times a second is enough for the eye.
    if (!terminal_ || (done < total_ && seconds - lastShown_ < 0.2)) {
        return;
    }
    lastShown_ = seconds;
    const double fps = seconds > 0.0 ? done / seconds : 0.0;
    const std::string left = fps > 0.0 ? clockTime((total_ - done) / fps) + " left" : "";
    std::fprintf(stream_, "\rframe %ld of %ld  %.2f fps  %s\033[K", done, total_, fps, left.c_str());
    std::fflush(stream_);
    shown_ = true;
}

void ProgressLine::finish()
{
    if (shown_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
        shown_ = false;
    }
}

// Workers take frame numbers in order under the mutex, render outside it and park results in the
// map keyed by frame. This thread writes them strictly in frame order, so a frame that finishes
// early waits in the map until every earlier one is written.
RenderOutcome renderFrames(const RenderJob& job, ProgressLine& progress, const std::atomic<bool>& stop)
{
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    const PF_PixelFormat format = formatForDepth(job.depth);
    // Frames in flight at most, so memory stays bounded when writing is slow.
    const long window = 2L * job.threads;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<long, RenderedFrame> done;
    long nextToTake = job.first;
    long nextToWrite = job.first;
    bool halt = false;

    const auto worker = [&] {
        for (;;) {
            long frame = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // A worker waits while it is window frames ahead of writing: with 4 threads the
                // window is 8, so when nextToWrite is 10, frames up to 17 may be taken.
                changed.wait(lock, [&] { return halt || nextToTake > job.last || nextToTake < nextToWrite + window; });
                if (halt || nextToTake > job.last) {
                    return;
                }
                frame = nextToTake++;
            }
            RenderedFrame result;
            job.clip->takeDecodeFailure();  // nothing of an earlier frame
            try {
                result.world = std::make_unique<host::HostWorld>(job.clip->width(), job.clip->height(), format);
                host::FrameReport report;
                result.err = job.effect->render(*job.clip, A_long(frame), *result.world, &report);
                // The effect's own words, when it left a message for the host to show.
                if (result.err != PF_Err_NONE && (report.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0) {
                    const PF_OutData& out = report.outData;
                    // strnlen bounds the copy by the buffer's size, so a message that fills
                    // return_msg without a terminating zero is still read only within it.
                    result.failure.assign(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
                }
            } catch (const std::exception& e) {
                // Any exception from the world or the render is reported as out of memory, with
                // its message kept as the failure text.
                result.err = PF_Err_OUT_OF_MEMORY;
                result.failure = e.what();
            }
            // An input frame that did not decode is the cause, whatever code
            // the effect made of it.
            result.unreadableInput = job.clip->takeDecodeFailure();
            std::lock_guard<std::mutex> lock(mutex);
            done.emplace(frame, std::move(result));
            changed.notify_all();
        }
    };

    std::vector<std::thread> workers;
    const auto stopWorkers = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            halt = true;
            changed.notify_all();
        }
        for (std::thread& t : workers) {
            t.join();
        }
    };
    try {
        for (int i = 0; i < job.threads; ++i) {
            workers.emplace_back(worker);
        }
    } catch (...) {
        // A thread the system would not start: the ones running are stopped
        // and joined before the failure goes up.
        stopWorkers();
        throw;
    }

    RenderOutcome outcome;
    while (nextToWrite <= job.last) {
        RenderedFrame frame;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The timed wait lets this loop notice stop, which can be set without any notify,
            // within about 100 ms.
            while (done.count(nextToWrite) == 0 && !stop) {
                changed.wait_for(lock, std::chrono::milliseconds(100));
            }
            // Stop wins even when the awaited frame is already there.
            if (stop) {
                outcome.interrupted = true;
                break;
            }
            // The loop above ended with stop false, so the frame is in the map.
            auto it = done.find(nextToWrite);
            frame = std::move(it->second);
            done.erase(it);
        }
        // A decode failure is reported in place of the effect's own error code.
        if (!frame.unreadableInput.empty()) {
            outcome.error = "frame " + std::to_string(nextToWrite) + " failed: " + frame.unreadableInput;
            break;
        }
        if (frame.err != PF_Err_NONE) {
            outcome.error = "frame " + std::to_string(nextToWrite) + " failed: " + describeHostError(frame.err) +
                            (frame.failure.empty() ? "" : ": " + frame.failure);
            break;
        }
        try {
            job.writer->write(*frame.world);
        } catch (const std::exception& e) {
            outcome.error = e.what();
            break;
        }
        {
            // Advancing under the lock and notifying opens the window for waiting workers.
            std::lock_guard<std::mutex> lock(mutex);
            ++nextToWrite;
            changed.notify_all();
        }
        progress.update(nextToWrite - job.first, elapsed());
    }

    // After an early break, workers finish their current frame and exit; results still in the map
    // are dropped without being written.
    stopWorkers();
    try {
        // Finish runs even after a failure; its error is kept only when nothing failed before.
        job.writer->finish();
    } catch (const std::exception& e) {
        if (outcome.error.empty()) {
            outcome.error = e.what();
        }
    }
    progress.finish();
    // The count comes from the writer, so it reflects what actually reached the output.
    outcome.framesWritten = job.writer->framesWritten();
    outcome.seconds = elapsed();
    return outcome;
}

}  // namespace cli
}  // namespace vorlith
