// vorlith-render: renders a clip through the Vorlith plug-in module, loaded
// and driven as After Effects or Premiere Pro would, into image files or a
// video. A thin program over the host library: options, checks that refuse
// bad input before anything is written, then multi-frame rendering.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "EffectHost.h"
#include "EffectInterface.h"
#include "FileClip.h"
#include "FrameWriter.h"
#include "HostInstance.h"
#include "MachineLimits.h"
#include "Options.h"
#include "ParamSettings.h"
#include "Paths.h"
#include "PluginModule.h"
#include "ProcessSetup.h"
#include "RenderJob.h"

namespace fs = std::filesystem;
using namespace vorlith;

namespace {

constexpr int kExitFailed = 1;       // a frame or a file failed
constexpr int kExitBadInput = 2;     // the command line or the input cannot be used
constexpr int kExitInterrupted = 130;

std::atomic<bool> g_stop{false};

// The tool's own output (the listing, the summary). What the plug-in prints
// about its OpenGL contexts goes to stderr instead, so stdout stays readable
// by scripts.
std::FILE* g_out = stdout;

void routePluginOutputToStderr()
{
    std::fflush(stdout);
    const int ours = ::dup(STDOUT_FILENO);
    if (ours < 0) {
        return;
    }
    std::FILE* out = ::fdopen(ours, "w");
    if (out == nullptr) {
        ::close(ours);
        return;
    }
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fclose(out);
        return;
    }
#ifdef _WIN32
    // The Microsoft C runtime has no line buffering (it takes _IOLBF as full
    // buffering, and refuses a size below 2): unbuffered keeps lines prompt.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
    g_out = out;
}

extern "C" void requestStop(int) { g_stop = true; }

// A problem with what the user asked for: reported before any output exists.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string pluginPath(const cli::Options& options)
{
    if (!options.plugin.empty()) {
        return options.plugin;
    }
    if (const std::string env = cli::environmentText("VORLITH_PLUGIN"); !env.empty()) {
        return env;
    }
    const fs::path self = cli::pathOf(cli::executablePath());
    return cli::textOf((self.parent_path() / ".." / "effect" / cli::kModuleFileName).lexically_normal());
}

host::EffectHostOptions hostOptions(const cli::Options& options, double fps)
{
    host::EffectHostOptions hostOptions;
    hostOptions.app = options.host == cli::HostChoice::PremierePro ? host::HostApp::PremierePro
                                                                    : host::HostApp::AfterEffects;
    const cli::TimeBase base = cli::timeBaseFor(fps);
    hostOptions.timeScale = A_u_long(base.timeScale);
    hostOptions.frameDuration = A_long(base.frameDuration);
    return hostOptions;
}

// The loaded module with the host and the effect instance, in the order
// they must be torn down.
struct LoadedEffect {
    host::Host host;
    std::unique_ptr<host::PluginModule> module;
    std::unique_ptr<host::EffectHost> effect;

    LoadedEffect(const std::string& path, const host::EffectHostOptions& options)
    {
        std::error_code ec;
        if (!fs::is_regular_file(cli::pathOf(path), ec)) {
            throw BadInput("plug-in module not found: " + path +
                           " (build it, or give its place with --plugin PATH or VORLITH_PLUGIN)");
        }
        host.setModulePath(path);
        module = std::make_unique<host::PluginModule>(path, host.inData()->pica_basicP);
        effect = std::make_unique<host::EffectHost>(*module, host, options);
    }
    ~LoadedEffect()
    {
        effect.reset();
        module.reset();
    }
};

// The look and single values the user chose: the preset first, as a user
// picks it in the Preset popup, then each --set in order.
void applySettings(host::EffectHost& effect, const cli::Options& options)
{
    try {
        if (options.preset) {
            cli::applyPreset(effect, *options.preset);
        }
        for (const cli::Options::Setting& setting : options.settings) {
            const std::string note = cli::applySetting(effect, setting.name, setting.value);
            if (!note.empty()) {
                std::fprintf(stderr, "%s\n", note.c_str());
            }
        }
    } catch (const cli::SettingError& e) {
        throw BadInput(e.what());
    }
}

// A file the tool is about to write is free (or --overwrite) in a folder
// that exists.
void checkFileTarget(const std::string& path, const char* option, bool overwrite)
{
    std::error_code ec;
    const fs::path file = cli::pathOf(path);
    const fs::path folder = fs::absolute(file, ec).parent_path();
    if (!fs::is_directory(folder, ec)) {
        throw BadInput(std::string(option) + " " + path + ": the folder " + cli::textOf(folder) + " does not exist");
    }
    if (fs::is_directory(file, ec)) {
        throw BadInput(std::string(option) + " " + path + " is a folder; give a file name");
    }
    if (!overwrite && (fs::exists(file, ec) || fs::is_symlink(file, ec))) {
        throw BadInput("output exists: " + path + " (give --overwrite to replace)");
    }
}

// --params, --banner and --about: the effect described, nothing rendered.
int describeEffect(const cli::Options& options)
{
    if (!options.banner.empty()) {
        checkFileTarget(options.banner, "--banner", options.overwrite);
    }
    if (!options.about.empty()) {
        checkFileTarget(options.about, "--about", options.overwrite);
    }
    LoadedEffect loaded(pluginPath(options), hostOptions(options, 24.0));
    applySettings(*loaded.effect, options);
    if (options.listParams) {
        std::fputs(cli::describeParams(*loaded.effect).c_str(), g_out);
    }
    if (!options.banner.empty()) {
        cli::writeBanner(*loaded.effect, options.banner);
        std::fprintf(g_out, "vorlith-render: banner written to %s\n", options.banner.c_str());
    }
    if (!options.about.empty()) {
        cli::writeAbout(*loaded.effect, options.about);
        std::fprintf(g_out, "vorlith-render: About script written to %s\n", options.about.c_str());
    }
    return 0;
}

// Whether files can be made in an existing folder. Windows keeps the right
// in access control lists that access() does not see (for a folder it
// reports only the read-only attribute, which does not stop writing), so
// there a file is made and removed.
bool canWriteInto(const fs::path& folder)
{
#ifdef _WIN32
    const fs::path probe = cli::pathOf(cli::temporaryNameFor(cli::textOf(folder / "write-check")));
    std::error_code ec;
    const bool made = std::ofstream(probe, std::ios::binary).good();
    fs::remove(probe, ec);
    return made;
#else
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
#endif
}

// Every target name is free (or --overwrite), and none is an input file.
void checkTargets(const cli::OutputPlan& plan, const cli::FileClip& clip, bool overwrite)
{
    std::error_code ec;
    for (const std::string& input : clip.files()) {
        for (const std::string& target : plan.targets) {
            if (fs::exists(cli::pathOf(target), ec) && fs::equivalent(cli::pathOf(input), cli::pathOf(target), ec)) {
                throw BadInput("output " + target + " is an input file: the clip would be overwritten while it is read");
            }
        }
    }
    // The output folder (or the nearest folder above it that exists, where
    // the missing ones will be made) must be writable.
    fs::path folder = fs::absolute(cli::pathOf(plan.targets.front()), ec).parent_path();
    while (!folder.empty() && !fs::exists(folder, ec) && folder != folder.parent_path()) {
        folder = folder.parent_path();
    }
    if (!fs::is_directory(folder, ec) || !canWriteInto(folder)) {
        throw BadInput("cannot write into " + cli::textOf(folder) + " for output " + plan.output);
    }
    if (overwrite) {
        return;
    }
    std::vector<std::string> existing;
    for (const std::string& target : plan.targets) {
        if (fs::exists(cli::pathOf(target), ec) || fs::is_symlink(cli::pathOf(target), ec)) {
            existing.push_back(target);
        }
    }
    if (!existing.empty()) {
        std::string names = existing.front();
        if (existing.size() > 1) {
            names += " and " + std::to_string(existing.size() - 1) + " more";
        }
        throw BadInput("output exists: " + names + " (give --overwrite to replace)");
    }
}

int render(const cli::Options& options)
{
    std::unique_ptr<cli::FileClip> clip;
    try {
        clip = cli::FileClip::open(options.input, options.frames);
    } catch (const std::exception& e) {
        throw BadInput(e.what());
    }
    if (!clip->note().empty()) {
        std::fprintf(stderr, "%s\n", clip->note().c_str());
    }
    const long count = clip->frameCount();
    const long first = options.start.value_or(0);
    const long last = options.end.value_or(count - 1);
    if (first >= count || last >= count) {
        throw BadInput("frame " + std::to_string(std::max(first, last)) + " is past the end of " +
                       clip->description() + ", which has frames 0 to " + std::to_string(count - 1));
    }
    if (first > last) {
        throw BadInput("the first frame " + std::to_string(first) + " comes after the last frame " +
                       std::to_string(last));
    }

    const int depth = options.depth != 0 ? options.depth : cli::defaultDepthFor(options.output);
    cli::OutputPlan plan;
    try {
        plan = cli::planOutput(options.output, depth, first, last);
    } catch (const std::exception& e) {
        throw BadInput(e.what());
    }
    checkTargets(plan, *clip, options.overwrite);

    double fps = options.fps.value_or(cli::kDefaultFrameRate);
    if (clip->isVideo()) {
        if (options.fps) {
            std::fprintf(stderr, "note: --fps is for images; %s keeps its own frame rate\n", options.input.c_str());
        }
        const double own = clip->frameRate();
        if (std::isfinite(own) && own >= cli::kMinFrameRate && own <= cli::kMaxFrameRate) {
            fps = own;
        } else {
            std::fprintf(stderr, "note: %s gives no usable frame rate (%g); rendering at %s frames a second\n",
                         options.input.c_str(), own, cli::formatRate(fps).c_str());
        }
    }
    if (count > cli::maxClipFrames(fps)) {
        throw BadInput(clip->description() + " has " + std::to_string(count) + " frames; at " + cli::formatRate(fps) +
                       " frames a second the host's 32-bit time holds at most " +
                       std::to_string(cli::maxClipFrames(fps)));
    }

    // What the effect cannot render here is refused before the first frame:
    // a frame too large for the engine or this machine's OpenGL, frames in
    // flight that do not fit in memory, pixels that do not decode.
    const std::string frameFile = (clip->isVideo() ? "video " : "image ") + clip->files().front();
    int threads = options.threads != 0 ? options.threads
                                       : int(std::max(1u, std::thread::hardware_concurrency() / 2));
    threads = int(std::min<long>(threads, last - first + 1));
    try {
        cli::checkFrameSize(frameFile, clip->width(), clip->height(), cli::queryGraphicsLimit());
        std::string note;
        threads = cli::threadsThatFit(frameFile, clip->width(), clip->height(), depth, threads, options.threads != 0,
                                      clip->decodedFramesKept(), cli::queryMemoryLimit(), &note);
        if (!note.empty()) {
            std::fprintf(stderr, "%s\n", note.c_str());
        }
        clip->decodeFirstFrame();
    } catch (const std::exception& e) {
        throw BadInput(e.what());
    }

    LoadedEffect loaded(pluginPath(options), hostOptions(options, fps));
    applySettings(*loaded.effect, options);

    cli::RenderJob job;
    job.effect = loaded.effect.get();
    job.clip = clip.get();
    job.first = first;
    job.last = last;
    job.depth = depth;
    job.threads = threads;
    std::unique_ptr<cli::FrameWriter> writer = cli::makeFrameWriter(plan, clip->width(), clip->height(), fps);
    job.writer = writer.get();

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    cli::ProgressLine progress(last - first + 1, ::isatty(::fileno(stderr)) != 0);
    const cli::RenderOutcome outcome = cli::renderFrames(job, progress, g_stop);
    writer.reset();

    const std::string where = plan.video ? plan.output : plan.output + " (frames " + std::to_string(first) + " to " +
                                                             std::to_string(first + std::max(0L, outcome.framesWritten - 1)) + ")";
    if (!outcome.error.empty() || outcome.interrupted) {
        std::fprintf(stderr, "vorlith-render: %s\n", outcome.interrupted ? "interrupted" : outcome.error.c_str());
        if (outcome.framesWritten > 0) {
            std::fprintf(stderr, "vorlith-render: %ld of %ld frames written to %s\n", outcome.framesWritten,
                         last - first + 1, where.c_str());
        }
        return outcome.interrupted ? kExitInterrupted : kExitFailed;
    }
    std::fprintf(g_out, "vorlith-render: %ld frames in %.1f s (%.2f fps) to %s\n", outcome.framesWritten, outcome.seconds,
                outcome.seconds > 0.0 ? outcome.framesWritten / outcome.seconds : 0.0, where.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    cli::reexecWithHugePages(argv);
    cli::prepareConsole();

    const std::vector<std::string> args = cli::commandLineArguments(argc, argv);
    std::vector<const char*> argPointers;
    for (const std::string& arg : args) {
        argPointers.push_back(arg.c_str());
    }
    cli::Options options;
    try {
        options = cli::parseOptions(int(argPointers.size()), argPointers.data());
    } catch (const cli::UsageError& e) {
        std::fprintf(stderr, "vorlith-render: %s\n", e.what());
        return kExitBadInput;
    }
    if (options.help) {
        std::fputs(cli::usageText().c_str(), stdout);
        return 0;
    }
    // Before anything touches OpenGL.
    const std::string cacheNote = cli::ensureWritableShaderCache();
    if (!cacheNote.empty()) {
        std::fprintf(stderr, "%s\n", cacheNote.c_str());
    }

    routePluginOutputToStderr();
    int status = kExitFailed;
    try {
        status = cli::describesEffect(options) ? describeEffect(options) : render(options);
    } catch (const BadInput& e) {
        std::fprintf(stderr, "vorlith-render: %s\n", e.what());
        status = kExitBadInput;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorlith-render: %s\n", e.what());
    }
    std::fflush(g_out);
    return status;
}
