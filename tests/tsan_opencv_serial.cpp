// Linked into every test program of the ThreadSanitizer build: OpenCV runs
// its loops on the calling thread there. Its worker pool synchronises
// through TBB, which ThreadSanitizer cannot see, so every result a worker
// wrote would be reported as a race.
#include <opencv2/core.hpp>

namespace {

const bool openCvSerial = [] {
    cv::setNumThreads(0);
    return true;
}();

}  // namespace
