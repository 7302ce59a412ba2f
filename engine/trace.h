// Contour tracing: follows the edge pixels of a Canny edge map into routes.
#pragma once

#include <cstdint>
#include <vector>

#include "router.h"

struct _IplImage;
typedef struct _IplImage IplImage;

class Trace {
public:
    Trace() : step(1) {}

    // Appends one closed route per outer contour of `edges` (an 8-bit,
    // one-channel 0/255 map, which the search overwrites). Every step-th
    // contour point is taken, starting with the first; points are mapped to
    // (2x/W - 1, 2y/H - 1, 0) for an edge image of W x H pixels. Mode 1 links
    // horizontal runs two levels deep; any other mode lists every contour
    // point by point. The routes' lengths are left for the caller.
    void TraceOpenCV(IplImage* edges, std::vector<Router>& routes, int32_t mode);

    int32_t step;
};
