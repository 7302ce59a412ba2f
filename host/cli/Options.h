// The render tool's command line: every option parsed and checked in one
// place, so that a bad value is refused before anything is loaded or written.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlith {
namespace cli {

// A command line the tool cannot act on; the message names the option or
// value. The tool prints it and exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class HostChoice { AfterEffects, PremierePro };

// The plug-in module's file name, looked for in ../effect/ beside the tool.
#ifdef _WIN32
constexpr const char* kModuleFileName = "Vorlith.aex";
#else
constexpr const char* kModuleFileName = "Vorlith.so";
#endif

// The ranges of the numbers on the command line.
constexpr long kMaxThreads = 1024;            // --threads
constexpr long kMaxFrameNumber = 2147483647;  // frame numbers and --frames: the host's 32-bit frame index
constexpr double kMinFrameRate = 0.01;        // --fps
constexpr double kMaxFrameRate = 1000.0;
constexpr double kDefaultFrameRate = 24.0;

// A frame rate as the host's time base: whole rates in hundredths of a frame
// (2400 / 100), the NTSC rates as 30000 / 1001, others in thousandths.
struct TimeBase {
    unsigned long timeScale;  // time units per second
    long frameDuration;       // time units per frame
};
TimeBase timeBaseFor(double fps);

// The most frames a clip at fps may have: the host counts time in 32 bits.
long maxClipFrames(double fps);

// A frame rate for messages: "24", "29.97".
std::string formatRate(double fps);

struct Options {
    bool help = false;
    bool listParams = false;  // --params
    std::string banner;       // --banner FILE: the effect's banner as a picture
    std::string about;        // --about FILE: the About script the effect hands the host
    bool overwrite = false;

    std::string input;
    std::string output;
    std::string plugin;       // --plugin; empty: VORLITH_PLUGIN, then kModuleFileName beside the executable

    HostChoice host = HostChoice::AfterEffects;
    int depth = 0;            // 8, 16 or 32; 0 until chosen (the output format decides)
    int threads = 0;          // 0 until chosen (half the processor's cores)
    std::optional<double> fps;        // --fps, for stills and image sequences
    std::optional<long> frames;       // --frames, a still as a clip of N frames
    std::optional<long> start;        // first frame to render (0-based, inclusive)
    std::optional<long> end;          // last frame to render (inclusive)

    // --preset NAME: a look chosen in the effect's "Preset" popup, before
    // any --set.
    std::optional<std::string> preset;

    // --set NAME=VALUE, in the order given.
    struct Setting {
        std::string name;
        std::string value;
    };
    std::vector<Setting> settings;
};

// --params, --banner and --about: what the tool tells about the effect
// instead of rendering.
inline bool describesEffect(const Options& options)
{
    return options.listParams || !options.banner.empty() || !options.about.empty();
}

// Parses argv (argv[0] is the program). Throws UsageError.
Options parseOptions(int argc, const char* const* argv);

// The --help text.
std::string usageText();

}  // namespace cli
}  // namespace vorlith
