// Command-line parsing for vorlith-render.
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "MediaFiles.h"

namespace vorlith {
namespace cli {
namespace {

// A whole number of decimal digits within minValue..maxValue; anything else
// (a sign, a fraction, a number too large for any type) is refused by the
// option's name with the range it takes.
long parseWholeNumber(const std::string& option, const std::string& text, long minValue, long maxValue)
{
    long value = 0;
    // Empty text starts out of range, so "" is refused even when minValue is 0.
    bool inRange = !text.empty();
    for (char c : text) {
        // The test value > (maxValue - digit) / 10 refuses the digit before value * 10 + digit can
        // pass maxValue, so the long never overflows. For example, with maxValue 1024 and value
        // 102, the digit 5 gives 1019 / 10 = 101, which is refused (1025), while the digit 4 gives
        // 102, which is kept (1024). A sign, a space or a point fails the digit test.
        if (c < '0' || c > '9' || value > (maxValue - (c - '0')) / 10) {
            inRange = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    // The lower bound is checked only after all digits are read, so "0" for --threads (minimum 1)
    // is refused here.
    if (!inRange || value < minValue) {
        throw UsageError(option + " needs a whole number from " + std::to_string(minValue) + " to " +
                         std::to_string(maxValue) + ", not \"" + text + "\"");
    }
    return value;
}

double parseFrameRate(const std::string& text)
{
    char* end = nullptr;
    // strtod sets errno only on failure, so it is cleared first to tell a fresh ERANGE (overflow
    // or underflow) from an old one.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // Empty text must be tested apart, because strtod then leaves end at the terminator. isfinite
    // refuses "inf" and "nan", and NaN would otherwise slip past the range test below, since every
    // comparison with it is false. The *end test refuses trailing text such as "24fps".
    const bool number = !text.empty() && *end == '\0' && std::isfinite(value) && errno != ERANGE;
    if (!number || value < kMinFrameRate || value > kMaxFrameRate) {
        throw UsageError("--fps needs a frame rate from " + formatRate(kMinFrameRate) + " to " +
                         formatRate(kMaxFrameRate) + " frames a second, not \"" + text + "\"");
    }
    return value;
}

// "A-B" with whole numbers A <= B.
void parseRange(const std::string& text, Options& options)
{
    // The search starts at 1, so a leading minus sign is not taken as the separator. "-3-5" splits
    // into "-3" and "5", and the "-3" is then refused as no whole number. For "0-47", dash is 1,
    // giving start "0" and end "47". In "1-2-3" the last part "2-3" is refused. That A <= B is
    // checked in parseOptions, not here.
    const std::size_t dash = text.find('-', 1);
    if (dash == std::string::npos) {
        throw UsageError("--range needs FIRST-LAST (for example 0-47), not \"" + text + "\"");
    }
    options.start = parseWholeNumber("--range", text.substr(0, dash), 0, kMaxFrameNumber);
    options.end = parseWholeNumber("--range", text.substr(dash + 1), 0, kMaxFrameNumber);
}

std::string nonEmpty(const std::string& option, const std::string& path)
{
    // An empty path can arrive only as an inline value such as "--banner=" or an empty argument.
    if (path.empty()) {
        throw UsageError(option + " needs a file name");
    }
    return path;
}

}  // namespace

TimeBase timeBaseFor(double fps)
{
    // whole is the nearest integer rate, and ntsc is the integer the rate would be if it were
    // N*1000/1001.
    const double whole = std::round(fps);
    const double ntsc = std::round(fps * 1.001);
    // For 24 this gives {2400, 100}, so one frame is 100 units of 1/2400 s.
    if (std::fabs(fps - whole) < 1e-6) {
        return {static_cast<unsigned long>(whole * 100.0), 100};
    }
    // For 29.97, whole (30) is 0.03 off, but ntsc rounds 30.0 to 30 and 30000/1001 is within 1e-3,
    // giving {30000, 1001}.
    if (std::fabs(fps - ntsc * 1000.0 / 1001.0) < 1e-3) {
        return {static_cast<unsigned long>(ntsc * 1000.0), 1001};
    }
    // For 12.5, neither test holds (12.5 is 0.5 from 13 and 0.487 from 13*1000/1001), giving
    // {12500, 1000}.
    return {static_cast<unsigned long>(std::lround(fps * 1000.0)), 1000};
}

long maxClipFrames(double fps)
{
    // The frame duration in units bounds how many frames fit in INT32_MAX units. At 24 fps this is
    // 2147483647 / 100 = 21474836 frames, at 29.97 it is / 1001 = 2145338, and at thousandth rates
    // it is / 1000 = 2147483.
    return long(INT32_MAX / timeBaseFor(fps).frameDuration);
}

std::string formatRate(double fps)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 24 prints "24", 29.97 prints
    // "29.97" and 0.01 prints "0.01".
    std::snprintf(text, sizeof text, "%g", fps);
    return text;
}

Options parseOptions(int argc, const char* const* argv)
{
    // Every lambda and flag pointer below refers to this object. An option given twice keeps its
    // last value, except --set, which accumulates.
    Options options;
    // Options that take a value, and what to do with it.
    const std::map<std::string, std::function<void(const std::string&)>> withValue = {
        {"--output", [&](const std::string& v) { options.output = v; }},
        {"-o", [&](const std::string& v) { options.output = v; }},
        {"--plugin", [&](const std::string& v) { options.plugin = v; }},
        {"--host",
         [&](const std::string& v) {
             if (v == "ae") {
                 options.host = HostChoice::AfterEffects;
             } else if (v == "premiere") {
                 options.host = HostChoice::PremierePro;
             } else {
                 throw UsageError("unknown host \"" + v + "\": use ae or premiere");
             }
         }},
        {"--depth",
         [&](const std::string& v) {
             if (v != "8" && v != "16" && v != "32") {
                 throw UsageError("unknown depth \"" + v + "\": use 8, 16 or 32 (bits a channel)");
             }
             // atoi cannot fail here, because v is one of the three strings just checked.
             options.depth = std::atoi(v.c_str());
         }},
        {"--threads",
         [&](const std::string& v) { options.threads = int(parseWholeNumber("--threads", v, 1, kMaxThreads)); }},
        {"--fps", [&](const std::string& v) { options.fps = parseFrameRate(v); }},
        {"--frames", [&](const std::string& v) { options.frames = parseWholeNumber("--frames", v, 1, kMaxFrameNumber); }},
        {"--start", [&](const std::string& v) { options.start = parseWholeNumber("--start", v, 0, kMaxFrameNumber); }},
        {"--end", [&](const std::string& v) { options.end = parseWholeNumber("--end", v, 0, kMaxFrameNumber); }},
        {"--range", [&](const std::string& v) { parseRange(v, options); }},
        {"--preset",
         [&](const std::string& v) {
             // An empty name can come from "--preset=" or an empty argument.
             if (v.empty()) {
                 throw UsageError("--preset needs the name of a look (see --params for the items of Preset)");
             }
             options.preset = v;
         }},
        {"--banner", [&](const std::string& v) { options.banner = nonEmpty("--banner", v); }},
        {"--about", [&](const std::string& v) { options.about = nonEmpty("--about", v); }},
        {"--set",
         [&](const std::string& v) {
             const std::size_t eq = v.find('=');
             // Only the first '=' splits, so a value may itself hold '=' or be empty ("NAME="). A
             // leading '=' would leave no name.
             if (eq == std::string::npos || eq == 0) {
                 throw UsageError("--set needs NAME=VALUE, not \"" + v + "\"");
             }
             options.settings.push_back({v.substr(0, eq), v.substr(eq + 1)});
         }},
    };
    // These options take no value and only set their bool to true.
    const std::map<std::string, bool*> flags = {
        {"--help", &options.help},
        {"-h", &options.help},
        {"--params", &options.listParams},
        {"--overwrite", &options.overwrite},
    };

    std::vector<std::string> positional;
    bool onlyPositional = false;
    // argv[0] is the program, so reading starts at 1.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An empty argument, one without a leading dash, or "-" alone counts as positional, as
        // does everything after "--".
        if (onlyPositional || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        // --name=value for long options.
        std::optional<std::string> inlineValue;
        const std::size_t eq = arg.find('=');
        // Only "--" options split at '='. A short option written "-o=x" keeps its whole text and
        // is refused as unknown.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        if (auto flag = flags.find(arg); flag != flags.end()) {
            // "--help=yes" and the like are refused rather than ignored.
            if (inlineValue) {
                throw UsageError(arg + " takes no value");
            }
            *flag->second = true;
            continue;
        }
        auto option = withValue.find(arg);
        if (option == withValue.end()) {
            throw UsageError("unknown option \"" + arg + "\" (see --help)");
        }
        // Without an inline value the next argument is taken whole, even if it starts with a dash,
        // so "-o -x" writes to "-x".
        if (!inlineValue) {
            if (i + 1 >= argc) {
                throw UsageError(arg + " needs a value");
            }
            inlineValue = argv[++i];
        }
        option->second(*inlineValue);
    }

    // --help skips every check below. Unknown options and bad values have already been refused by
    // the loop.
    if (options.help) {
        return options;
    }
    if (positional.size() > 1) {
        throw UsageError("one input only, but got \"" + positional[0] + "\" and \"" + positional[1] + "\"");
    }
    if (!positional.empty()) {
        options.input = positional[0];
    }
    // The describing modes return before the input/output requirements and the frame checks, which
    // concern rendering only.
    if (describesEffect(options)) {
        if (!options.input.empty() || !options.output.empty()) {
            throw UsageError("--params, --banner and --about describe the effect and render nothing: give them "
                             "without INPUT and -o");
        }
        // Both files are written, so one path for the two would leave only one of them.
        if (!options.banner.empty() && options.banner == options.about) {
            throw UsageError("--banner and --about need two different files, not both \"" + options.banner + "\"");
        }
        return options;
    }
    if (options.input.empty()) {
        throw UsageError("no input given (a video, a folder of images, an image pattern or one image)");
    }
    if (options.output.empty()) {
        throw UsageError("no output given: -o OUTPUT (for example out/frame_%04d.png or out.mp4)");
    }
    // The host counts time in 32-bit units of the frame rate's time base.
    const long framesHeld = maxClipFrames(options.fps.value_or(kDefaultFrameRate));
    if (options.frames && *options.frames > framesHeld) {
        throw UsageError("--frames needs a whole number from 1 to " + std::to_string(framesHeld) + " at " +
                         formatRate(options.fps.value_or(kDefaultFrameRate)) +
                         " frames a second (the host counts time in 32 bits), not " + std::to_string(*options.frames));
    }
    // The order is checked only when both ends are given, whether by --range, --start or --end. A
    // later --start or --end overrides that end of an earlier --range.
    if (options.start && options.end && *options.start > *options.end) {
        throw UsageError("the first frame " + std::to_string(*options.start) + " comes after the last frame " +
                         std::to_string(*options.end));
    }
    return options;
}

std::string usageText()
{
    std::string text = R"(vorlith-render: renders a clip through the Vorlith effect into image files or a video.

Usage:
  vorlith-render [options] INPUT -o OUTPUT
  vorlith-render --params [--host ae|premiere] [--preset NAME] [--set NAME=VALUE ...]
  vorlith-render --banner BANNER.png --about ABOUT.jsx

INPUT is a video file, a folder of images, a numbered image pattern
(shots/plate_%04d.png) or one image (with --frames N it is held for N frames).
OUTPUT is a numbered image pattern (out/frame_%04d.png, .tif or .exr) or a
video file (.mp4, .mov, .avi or .mkv; 8 bits only). Output frames are numbered
by their frame in the clip, from 0.

Options:
  -o, --output PATH     where the frames go (the folder is created when missing)
  --set NAME=VALUE      set a parameter, applied in the order given; NAME as
                        --params lists it, "Group/Name" where a name repeats.
                        Numbers for sliders and angles (degrees), on/off/1/0
                        for checkboxes, an item name or its number (from 1)
                        for popups, R,G,B (0-255) or #RRGGBB for colours.
  --preset NAME         choose one of the effect's looks in its Preset popup,
                        as a user does (name or number, see --params); it
                        sets many parameters at once, and --set then changes
                        single values of it
  --params              list every parameter the effect declares, marking
                        those greyed out under the chosen settings, and exit
  --banner FILE.png     write the banner the effect draws among its controls
                        as a picture, and exit
  --about FILE          write the About script the effect hands the host
                        (the host runs no script), and exit
  --host ae|premiere    the host to act as (default ae: After Effects)
  --depth 8|16|32       bits a channel to render in (default 32 for .exr,
                        else 8); PNG holds 8 or 16, videos 8
  --threads N           frames rendered at once, 1 to 1024 (default: half
                        the cores, fewer where memory is short)
  --range A-B           render frames A to B (from 0, inclusive)
  --start A, --end B    the same, one end at a time
  --frames N            hold a single image for N frames (default 1)
  --fps F               frame rate of images and stills, 0.01 to 1000
                        (default 24); videos use their own
  --plugin PATH         the plug-in module (default: $VORLITH_PLUGIN, else
                        ../effect/MODULE beside this program)
  --overwrite           replace existing output files, the --banner and
                        --about files included (default: refuse)
  -h, --help            this text
)";
    // The case-sensitive find matches only the placeholder in "../effect/MODULE". The lowercase
    // "module" elsewhere in the text is untouched, and its 6 letters are replaced by the
    // platform's module file name.
    text.replace(text.find("MODULE"), 6, kModuleFileName);
    const std::string& formats = formatsThisBuildHandles();
    // The note is added only when the returned text is non-empty.
    if (!formats.empty()) {
        text += "\nNote: " + formats + ".\n";
    }
    return text;
}

}  // namespace cli
}  // namespace vorlith
