/*
 * Turns the contours of an edge image into routes. TraceOpenCV runs the OpenCV C contour search
 * into scratch storage and walks the resulting top-level contour list. For each contour,
 * appendContour samples its points into one Router with coordinates scaled to -1..1. The storage,
 * and every contour in it, is released when TraceOpenCV returns, so only the copied points outlive
 * the call.
 */
#include "trace.h"

#include <memory>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc/imgproc_c.h>

namespace {

// cvReleaseMemStorage takes the pointer's address, so the deleter passes its own copy; the storage
// is freed on every return from TraceOpenCV, including when cvFindContours throws.
struct StorageRelease {
    void operator()(CvMemStorage* storage) const { cvReleaseMemStorage(&storage); }
};
using StoragePtr = std::unique_ptr<CvMemStorage, StorageRelease>;

// Reads one contour's points in order, taking every step-th one.
void appendContour(const CvSeq* contour, int32_t step, float w, float h, std::vector<Router>& routes)
{
    Router route;
    route.points.reserve(static_cast<size_t>(contour->total));
    CvSeqReader reader;
    cvStartReadSeq(contour, &reader, 0);
    for (int n = 0; n < contour->total; ++n) {
        CvPoint pt;
        CV_READ_SEQ_ELEM(pt, reader);  // changes block through cvChangeSeqBlock
        // With step 3, points 0, 3, 6 and so on are kept; on a 640-pixel-wide image x = 0 maps to
        // -1, x = 320 to 0 and x = 640 to 1.
        if (n % step == 0)
            route.points.push_back(TVector(2.0f * static_cast<float>(pt.x) / w - 1.0f,
                                           2.0f * static_cast<float>(pt.y) / h - 1.0f, 0.0f));
    }
    route.count = static_cast<int32_t>(route.points.size());
    routes.push_back(std::move(route));
}

}  // namespace

void Trace::TraceOpenCV(IplImage* edges, std::vector<Router>& routes, int32_t mode)
{
    StoragePtr storage(cvCreateMemStorage(0));
    const int method = mode == 1 ? CV_LINK_RUNS : CV_CHAIN_APPROX_NONE;
    const int retrieval = mode == 1 ? CV_RETR_CCOMP : CV_RETR_LIST;
    CvSeq* first = nullptr;
    cvFindContours(edges, storage.get(), &first, sizeof(CvContour), retrieval, method, cvPoint(0, 0));

    // A step below 1 is taken as 1, which keeps every point and keeps the modulo in appendContour
    // from dividing by zero.
    const int32_t takeEvery = step < 1 ? 1 : step;
    const float w = static_cast<float>(edges->width);
    const float h = static_cast<float>(edges->height);
    // Only the h_next chain is followed, so contours reached solely through v_next links are not
    // appended.
    for (const CvSeq* contour = first; contour != nullptr; contour = contour->h_next)
        appendContour(contour, takeEvery, w, h, routes);
}
