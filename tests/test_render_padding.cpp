// Host worlds whose rows are padded by any number of bytes, not only whole
// pixels, and worlds stored bottom-up (negative rowbytes): the render reads
// and writes exactly the pixels of each row, for the input, the output and
// the ghost frames, and gives the picture it gives for unpadded rows. The
// worlds' buffers end exactly where their rows do, so that under
// AddressSanitizer a byte read or written outside them stops the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "EngineSession.h"
#include "HostInstance.h"
#include "render.h"
#include "support/DefaultParams.h"
#include "support/SamplePhoto.h"

using vorlith::host::EngineSession;
using vorlith::host::Host;

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr unsigned char kPaddingMarker = 0xA7;

struct Format {
    const char* name;
    PF_PixelFormat format;
    int bytesPerPixel;
};
const Format kFormats[] = {
    {"8-bit", PF_PixelFormat_ARGB32, 4},
    {"16-bit", PF_PixelFormat_ARGB64, 8},
    {"float", PF_PixelFormat_ARGB128, 16},
};

// A world over a buffer that holds its rows and nothing else: each row's
// pixels, then `paddingBytes` of padding holding kPaddingMarker. Bottom-up
// worlds keep their top row last in memory: `data` points at it and
// rowbytes is negative.
class PaddedWorld {
public:
    PaddedWorld(const Format& f, int paddingBytes, bool bottomUp) : format_(f)
    {
        const int rowBytes = kWidth * f.bytesPerPixel + paddingBytes;
        bytes_.assign(static_cast<size_t>(rowBytes) * kHeight, 0);
        for (int r = 0; r < kHeight; ++r)
            std::memset(bytes_.data() + static_cast<size_t>(r) * rowBytes + kWidth * f.bytesPerPixel, kPaddingMarker,
                        static_cast<size_t>(paddingBytes));
        def_.width = kWidth;
        def_.height = kHeight;
        def_.rowbytes = bottomUp ? -rowBytes : rowBytes;
        unsigned char* top = bottomUp ? bytes_.data() + static_cast<size_t>(rowBytes) * (kHeight - 1) : bytes_.data();
        def_.data = reinterpret_cast<PF_PixelPtr>(top);
        def_.extent_hint = PF_LRect{0, 0, kWidth, kHeight};
        def_.pix_aspect_ratio = PF_RationalScale{1, 1};
    }

    PF_LayerDef* world() { return &def_; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

    unsigned char* pixelAt(int x, int y)
    {
        return reinterpret_cast<unsigned char*>(def_.data) + static_cast<ptrdiff_t>(y) * def_.rowbytes
               + static_cast<ptrdiff_t>(x) * format_.bytesPerPixel;
    }

    // Writes an opaque BGR picture, in the format's units.
    void fill(const cv::Mat& bgr)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const cv::Vec3b c = bgr.at<cv::Vec3b>(y, x);
                const double argb[4] = {255.0, double(c[2]), double(c[1]), double(c[0])};
                unsigned char* px = pixelAt(x, y);
                for (int k = 0; k < 4; ++k) {
                    if (format_.format == PF_PixelFormat_ARGB32) {
                        px[k] = static_cast<unsigned char>(argb[k]);
                    } else if (format_.format == PF_PixelFormat_ARGB64) {
                        const uint16_t v = static_cast<uint16_t>(argb[k] * 32768.0 / 255.0 + 0.5);
                        std::memcpy(px + 2 * k, &v, 2);
                    } else {
                        const float v = static_cast<float>(argb[k] / 255.0);
                        std::memcpy(px + 4 * k, &v, 4);
                    }
                }
            }
    }

    // The pixels row by row from the top, without padding.
    std::vector<unsigned char> pixels()
    {
        std::vector<unsigned char> out;
        for (int y = 0; y < kHeight; ++y)
            out.insert(out.end(), pixelAt(0, y), pixelAt(0, y) + kWidth * format_.bytesPerPixel);
        return out;
    }

    bool paddingIntact() const
    {
        const size_t rowBytes = static_cast<size_t>(def_.rowbytes < 0 ? -def_.rowbytes : def_.rowbytes);
        for (int r = 0; r < kHeight; ++r)
            for (size_t i = static_cast<size_t>(kWidth) * format_.bytesPerPixel; i < rowBytes; ++i)
                if (bytes_[r * rowBytes + i] != kPaddingMarker)
                    return false;
        return true;
    }

private:
    Format format_;
    std::vector<unsigned char> bytes_;
    PF_LayerDef def_{};
};

// Which world of the render is padded in a case.
enum class Role { Input, Output, GhostInPlace, GhostCopied };

const char* nameOf(Role r)
{
    switch (r) {
    case Role::Input: return "input";
    case Role::Output: return "output";
    case Role::GhostInPlace: return "ghost frame";
    case Role::GhostCopied: return "ghost frame elsewhere in the layer";
    }
    return "";
}

struct Layout {
    int paddingBytes;
    bool bottomUp;
};

class RenderPaddingTest : public ::testing::Test {
protected:
    // Renders the photograph with one ghost frame (a crop further along),
    // with `padded` laid out as given and every other world unpadded and
    // top-down. Returns the output's pixels; checks that no world's padding
    // was written and that input and ghost were only read.
    std::vector<unsigned char> render(const Format& f, Role padded, Layout layout, int* result)
    {
        auto layoutOf = [&](Role r) { return r == padded ? layout : Layout{0, false}; };
        const bool ghostElsewhere = padded == Role::GhostCopied;
        const Role ghostRole = ghostElsewhere ? Role::GhostCopied : Role::GhostInPlace;
        PaddedWorld input(f, layoutOf(Role::Input).paddingBytes, layoutOf(Role::Input).bottomUp);
        PaddedWorld output(f, layoutOf(Role::Output).paddingBytes, layoutOf(Role::Output).bottomUp);
        PaddedWorld ghost(f, layoutOf(ghostRole).paddingBytes, layoutOf(ghostRole).bottomUp);
        input.fill(scene(0, 0));
        ghost.fill(scene(5, 3));
        if (ghostElsewhere) {
            ghost.world()->origin_x = 4;
            ghost.world()->origin_y = -2;
        }
        const std::vector<unsigned char> inputBefore = input.bytes();
        const std::vector<unsigned char> ghostBefore = ghost.bytes();

        ParamValues params = DefaultParamValues();
        params.ghostingStrength = 1;
        params.ghostLayers[0] = ghost.world();
        PF_InData in = *host.inData();
        in.width = kWidth;
        in.height = kHeight;
        PF_OutData out{};
        AEGP_SuiteHandler suites(in.pica_basicP);
        *result = RenderCommon(&in, &out, input.world(), output.world(), suites, f.format, &params);
        EXPECT_EQ(params.ghostingStrength, 1);
        EXPECT_TRUE(output.paddingIntact()) << "output padding written";
        EXPECT_EQ(input.bytes(), inputBefore) << "input written";
        EXPECT_EQ(ghost.bytes(), ghostBefore) << "ghost frame written";
        return output.pixels();
    }

    // A crop of the photograph from (x0, y0).
    cv::Mat scene(int x0, int y0)
    {
        return photo(cv::Rect(x0, y0, kWidth, kHeight));
    }

    Host host;
    EngineSession session{host};
    cv::Mat photo = SamplePhoto("coffee.png", kWidth + 8, kHeight + 6);
};

}  // namespace

// Paddings of 1 to 3 bytes and of one whole pixel, top-down and bottom-up,
// in the three formats, on each world in turn: the same output pixels as
// the render with every world unpadded, and nothing outside the pixels read
// or written.
TEST_F(RenderPaddingTest, AnyRowPaddingGivesTheUnpaddedPicture)
{
    for (const Format& f : kFormats) {
        int result = -1;
        const std::vector<unsigned char> unpadded = render(f, Role::Input, {0, false}, &result);
        ASSERT_EQ(result, 0) << f.name;
        const std::vector<unsigned char> unpaddedElsewhere = render(f, Role::GhostCopied, {0, false}, &result);
        ASSERT_EQ(result, 0) << f.name;
        ASSERT_NE(unpadded, unpaddedElsewhere) << f.name << ": the ghost frame must show in the picture";

        for (Role role : {Role::Input, Role::Output, Role::GhostInPlace, Role::GhostCopied})
            for (int padding : {1, 2, 3, f.bytesPerPixel})
                for (bool bottomUp : {false, true}) {
                    std::ostringstream name;
                    name << f.name << ", " << nameOf(role) << " padded by " << padding << " bytes"
                         << (bottomUp ? ", bottom-up" : "");
                    SCOPED_TRACE(name.str());
                    const std::vector<unsigned char> got = render(f, role, {padding, bottomUp}, &result);
                    ASSERT_EQ(result, 0);
                    EXPECT_TRUE(got == (role == Role::GhostCopied ? unpaddedElsewhere : unpadded))
                        << "the picture differs from the unpadded render";
                }
    }
    EXPECT_EQ(host.liveHandles(), 0);
}
