// vorlith-render run as a user runs it: the real program, the real module,
// small clips made from a sample photograph. Checks what reaches the disk
// (files, their depth, nothing overwritten, nothing half-written) and what
// the user is told.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <OpenImageIO/imageio.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "support/DamagedFiles.h"
#include "support/ReferenceImages.h"

namespace fs = std::filesystem;

namespace {

// The outcome of one run of the tool: its exit status and all it wrote to standard output and
// standard error. status stays -1 when the process did not exit normally, for example when it was
// killed by a signal.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps an argument in single quotes for the shell that std::system starts, so spaces, '%' and
// other characters reach the tool unchanged. A single quote inside closes the quoting, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, since the
// stream then yields nothing.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file below dir, hidden ones included (temporaries would be hidden).
std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    // Errors end the walk quietly instead of throwing, so a folder the tool never created gives an
    // empty list; the tests rely on that to check that nothing was written under out/.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) {
            // Names are relative to dir, such as "seq/p1.png", so they compare directly with the
            // literal names in the expectations.
            names.push_back(fs::relative(it->path(), dir).string());
        }
    }
    // Sorted, so a comparison with an expected vector does not depend on the order in which the
    // directory lists its entries.
    std::sort(names.begin(), names.end());
    return names;
}

// The limits a run of the tool is held to (0: none). A file size limit
// makes writes beyond it fail with EFBIG, as a full disk makes them fail,
// since the run ignores SIGXFSZ.
struct RunLimits {
    // Bytes any single file of the run may grow to (RLIMIT_FSIZE); 0 leaves the limit unset.
    rlim_t fileSize = 0;
    // Bytes of virtual memory the run may map (RLIMIT_AS); 0 leaves the limit unset.
    rlim_t addressSpace = 0;
};

// The bytes of a file, or an empty string.
std::string bytesOf(const fs::path& path) { return readText(path); }

// Every file below dir with its bytes.
std::vector<std::pair<std::string, std::string>> contentsOf(const fs::path& dir)
{
    std::vector<std::pair<std::string, std::string>> contents;
    // The pairs come in filesIn's sorted order, so a test can pick earlier files by index and
    // compare a whole folder, names and bytes, in one EXPECT_EQ.
    for (const std::string& name : filesIn(dir)) {
        contents.emplace_back(name, bytesOf(dir / name));
    }
    return contents;
}

// Fixture for running the built tool. Each test gets its own folder under the system's temporary
// folder, holding in/still.png (a 64 x 48 piece of the photograph); out/ exists only once the tool
// or the test makes it.
class RenderTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests have names of the form "Test/Label"; the '/' is replaced so the name
        // stays a single folder component.
        std::string name = info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id and the test name keep concurrent runs and different tests from sharing a
        // folder.
        dir = fs::temp_directory_path() / ("vorlith-cli-" + std::to_string(::getpid()) + "-" + name);
        // Clears a folder left by an earlier run with the same id and name, which would otherwise
        // leak old files into filesIn.
        fs::remove_all(dir);
        fs::create_directories(dir / "in");
        still = (dir / "in" / "still.png").string();
        cv::imwrite(still, photo(0));
    }
    // Removes everything the test and the tool wrote, inputs and outputs alike.
    void TearDown() override { fs::remove_all(dir); }

    // A 64 x 48 piece of the coffee photograph, shifted by `shift` pixels,
    // so that the frames of a sequence differ.
    static cv::Mat photo(int shift)
    {
        cv::Mat bgr = cv::imread(std::string(VORLITH_SAMPLES_DIR) + "/coffee.png", cv::IMREAD_COLOR);
        cv::Mat piece;
        // A 320 x 240 window at x = 100 + 20 * shift, y = 80, shrunk fivefold to 64 x 48 with area
        // averaging. Shift 2 starts the window at x = 140, so neighbouring frames share most
        // content but are not identical.
        cv::resize(bgr(cv::Rect(100 + 20 * shift, 80, 320, 240)), piece, cv::Size(64, 48), 0, 0, cv::INTER_AREA);
        return piece;
    }

    // Runs the tool with the module under test and the given arguments;
    // env (NAME=value ...) goes before the command.
    RunResult run(const std::vector<std::string>& args, const std::string& env = "") const
    {
        // env goes before the command, so the shell sets those variables for the tool alone. Every
        // run loads the module under test through --plugin; a --plugin among args, as in
        // MissingModule, comes after it on the command line.
        std::string command = env + " " + quoted(VORLITH_RENDER_PATH) + " --plugin " + quoted(VORLITH_MODULE_PATH);
        for (const std::string& arg : args) {
            command += " " + quoted(arg);
        }
        const fs::path out = dir / "stdout.txt";
        const fs::path err = dir / "stderr.txt";
        // Output goes into files in the test's folder; stdin comes from /dev/null so the tool sees
        // end of file instead of waiting for input.
        command += " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null";
        RunResult result;
        // std::system returns the shell's wait status; WIFEXITED and WEXITSTATUS unpack the exit
        // code, and a death by signal maps to -1.
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readText(out);
        result.err = readText(err);
        // Removing the two capture files keeps the folder to what the tool and the test wrote.
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    // Runs the tool as run() does, in a child process held to limits, with
    // SIGXFSZ ignored. Its output comes through pipes, which no file size
    // limit cuts short.
    RunResult runLimited(const std::vector<std::string>& args, const RunLimits& limits) const
    {
        // words owns the strings and argv points into their buffers, so words has to outlive
        // execv; the child calls execv while words is still in scope.
        std::vector<std::string> words = {VORLITH_RENDER_PATH, "--plugin", VORLITH_MODULE_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        int out[2], err[2];
        // O_CLOEXEC keeps the pipe ends out of the executed tool; the copies that dup2 makes as
        // descriptors 1 and 2 do not carry the flag, so only those survive exec.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return {};
        }
        // The child only rearranges descriptors, ignores SIGXFSZ and sets limits before exec. If
        // execv returns, _exit(127) ends the copy without running the test process's exit handlers
        // or gtest teardown.
        const pid_t child = ::fork();
        if (child == 0) {
            const int nothing = ::open("/dev/null", O_RDONLY);
            ::dup2(nothing, 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are set to the same value; a limit of 0 in RunLimits leaves the
            // inherited one in place.
            if (limits.fileSize != 0) {
                const rlimit size{limits.fileSize, limits.fileSize};
                ::setrlimit(RLIMIT_FSIZE, &size);
            }
            if (limits.addressSpace != 0) {
                const rlimit space{limits.addressSpace, limits.addressSpace};
                ::setrlimit(RLIMIT_AS, &space);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // Once the parent has closed its write ends the child holds the only ones, so each read
        // end reaches end of file when the tool exits.
        RunResult result;
        // Both pipes are read in one loop so that a tool writing much to one stream never blocks
        // on a full pipe while the test waits on the other.
        pollfd ends[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        std::string* texts[2] = {&result.out, &result.err};
        // A run takes seconds; one that would run for ever is stopped.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // open counts the read ends not yet at end of file; the loop ends when both are closed.
        for (int open = 2; open > 0;) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "still running after 2 minutes: stopped";
                ::kill(child, SIGKILL);
                // Pushing the deadline to the far future sends the kill only once; the loop then
                // drains the pipes until the killed child's ends give end of file.
                deadline = std::chrono::steady_clock::time_point::max();
            }
            // The one-second timeout lets the deadline be checked even while the tool writes
            // nothing; an idle or interrupted poll just loops again.
            if (::poll(ends, 2, 1000) <= 0) {
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                // A closed end has fd -1, which poll ignores and this loop skips.
                if (ends[i].fd >= 0 && ends[i].revents != 0) {
                    char buffer[4096];
                    const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
                    if (n > 0) {
                        texts[i]->append(buffer, std::size_t(n));
                    } else if (n == 0 || errno != EINTR) {
                        ::close(ends[i].fd);
                        // End of file, or any read error other than an interrupted call, stops
                        // reading that end; an interrupted read is retried on the next poll.
                        ends[i].fd = -1;
                        --open;
                    }
                }
            }
        }
        // The child is reaped only after both pipes closed; like run(), a child that did not exit
        // normally gives status -1.
        int raw = 0;
        ::waitpid(child, &raw, 0);
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return result;
    }

    // The tool's output name pattern under out/: frame 7 becomes f_007.png.
    std::string outputPattern() const { return (dir / "out" / "f_%03d.png").string(); }

    // The test's own temporary folder, made in SetUp and removed in TearDown.
    fs::path dir;
    // Path of the still picture written in SetUp, as a string to pass as an argument.
    std::string still;
};

// ---------------------------------------------------------------------------
// Bad input: refused with a message naming the culprit, before any output
// ---------------------------------------------------------------------------
struct BadInputCase {
    const char* label;
    // Each placeholder stands for a whole argument and is replaced by RenderToolBadInput::resolve;
    // other arguments pass unchanged.
    std::vector<std::string> args;  // placeholders: INPUT, JUNK, MISSING, OUT, VIDEO, ONE
    // Resolved the same way, so "MISSING" expects the full path of the missing file in the
    // message.
    std::string named;              // the message must contain this (same placeholders)
};

// Lets gtest print the label instead of the struct's raw bytes when a case fails.
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.label; }

class RenderToolBadInput : public RenderTool, public ::testing::WithParamInterface<BadInputCase> {
protected:
    // Only exact matches are replaced. JUNK is written by the test, MISSING never exists, VIDEO
    // and ONE lie under out/, which this test never creates; anything else, such as "-o" or
    // "Widht=3", is returned as is.
    std::string resolve(const std::string& a) const
    {
        if (a == "INPUT") {
            return still;
        }
        if (a == "JUNK" || a == "MISSING") {
            return (dir / "in" / (a == "JUNK" ? "junk.png" : "missing.png")).string();
        }
        if (a == "OUT") {
            return outputPattern();
        }
        if (a == "VIDEO" || a == "ONE") {
            return (dir / "out" / (a == "VIDEO" ? "clip.mp4" : "one.png")).string();
        }
        return a;
    }
};

// Every case must end with status 2, name its culprit on standard error and leave nothing under
// out/.
TEST_P(RenderToolBadInput, IsRefusedByNameBeforeAnythingIsWritten)
{
    // A file named like an image that holds no image.
    std::ofstream(dir / "in" / "junk.png") << "not a picture";
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) {
        args.push_back(resolve(a));
    }
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(resolve(GetParam().named)), std::string::npos) << r.err;
    // filesIn is empty also when out/ does not exist, so this holds whether the tool never made
    // the folder or made it and wrote nothing.
    EXPECT_TRUE(filesIn(dir / "out").empty());
}

// The name generator turns each label into the test's name suffix, so labels must be unique and
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderToolBadInput,
    ::testing::Values(
        BadInputCase{"MissingInput", {"MISSING", "-o", "OUT"}, "MISSING"},
        BadInputCase{"UnreadableInput", {"JUNK", "-o", "OUT"}, "JUNK"},
        BadInputCase{"UnknownParameterGetsCloseNames", {"INPUT", "-o", "OUT", "--set", "Widht=3"}, "Curve Style/Width"},
        BadInputCase{"AmbiguousNameListsQualifiedForms",
                     {"INPUT", "-o", "OUT", "--set", "Source Color Mix=50"},
                     "\"Main Contour/Source Color Mix\" or \"Sketch Contour/Source Color Mix\""},
        BadInputCase{"ValueNotANumber", {"INPUT", "-o", "OUT", "--set", "Width=wide"}, "\"wide\""},
        BadInputCase{"UnknownPopupItem", {"INPUT", "-o", "OUT", "--set", "Blending=Multiply"}, "\"Multiply\""},
        BadInputCase{"UnknownPresetListsTheLooks", {"INPUT", "-o", "OUT", "--preset", "Sunset"}, "12 \"Polygonal\""},
        BadInputCase{"DescribingWithAnInput", {"INPUT", "--about", "ONE"}, "without INPUT"},
        BadInputCase{"MalformedColour", {"INPUT", "-o", "OUT", "--set", "Main Color=300,0,0"}, "\"300,0,0\""},
        BadInputCase{"UnknownDepth", {"INPUT", "-o", "OUT", "--depth", "12"}, "\"12\""},
        BadInputCase{"UnknownHost", {"INPUT", "-o", "OUT", "--host", "nuke"}, "\"nuke\""},
        BadInputCase{"PngCannotHoldFloat", {"INPUT", "-o", "OUT", "--depth", "32"}, "OUT"},
        BadInputCase{"VideoHoldsEightBitsOnly", {"INPUT", "-o", "VIDEO", "--depth", "16"}, "VIDEO"},
        BadInputCase{"RangePastTheClip", {"INPUT", "--frames", "3", "-o", "OUT", "--range", "1-5"}, "frame 5"},
        BadInputCase{"OneNameForManyFrames", {"INPUT", "--frames", "3", "-o", "ONE"}, "ONE"},
        BadInputCase{"MissingModule", {"INPUT", "-o", "OUT", "--plugin", "/nonexistent/Vorlith.so"},
                     "/nonexistent/Vorlith.so"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.label); });

TEST_F(RenderTool, ExistingFilesAreKeptUnlessOverwriteIsGiven)
{
    fs::create_directories(dir / "out");
    // A file in the way of frame 1 of a three-frame run, whose names are f_000.png to f_002.png.
    const fs::path kept = dir / "out" / "f_001.png";
    std::ofstream(kept) << "an earlier render";

    const RunResult refused = run({still, "--frames", "3", "-o", outputPattern()});
    EXPECT_EQ(refused.status, 2);
    // The refusal names the file in the way and the option that would allow replacing it.
    EXPECT_NE(refused.err.find(kept.string()), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--overwrite"), std::string::npos) << refused.err;
    // Checked before the first frame: frame 0 was free but is not written either.
    EXPECT_EQ(filesIn(dir / "out"), std::vector<std::string>{"f_001.png"});
    // The file in the way keeps its bytes.
    EXPECT_EQ(readText(kept), "an earlier render");

    // The same run with --overwrite replaces the file and writes all three frames.
    const RunResult replaced = run({still, "--frames", "3", "-o", outputPattern(), "--overwrite"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(filesIn(dir / "out"), (std::vector<std::string>{"f_000.png", "f_001.png", "f_002.png"}));
    EXPECT_NE(readText(kept), "an earlier render");
}

// The output pattern is the input pattern, so each output frame would replace the input frame of
// the same number.
TEST_F(RenderTool, OutputThatWouldReplaceAnInputIsRefusedEvenWithOverwrite)
{
    for (int i = 0; i < 3; ++i) {
        cv::imwrite((dir / "in" / ("s_" + std::to_string(i) + ".png")).string(), photo(i));
    }
    const std::string before = readText(dir / "in" / "s_1.png");
    const std::string pattern = (dir / "in" / "s_%d.png").string();
    const RunResult r = run({pattern, "-o", pattern, "--overwrite"});
    EXPECT_EQ(r.status, 2);
    // The message names s_0.png, one of the inputs the output would replace.
    EXPECT_NE(r.err.find("s_0.png"), std::string::npos) << r.err;
    // --overwrite does not allow replacing an input: s_1.png keeps its bytes.
    EXPECT_EQ(readText(dir / "in" / "s_1.png"), before);
}

// ---------------------------------------------------------------------------
// The parameter listing comes from the loaded module
// ---------------------------------------------------------------------------
TEST_F(RenderTool, ParamsListsEveryParameterByQualifiedNameOnStdout)
{
    // No input is given: the listing comes from the module loaded through --plugin alone.
    const RunResult r = run({"--params"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* expected : {"Main Contour/Source Color Mix", "Sketch Contour/Source Color Mix",
                                 "Ghosting/Time Step [seconds]", "\"Simple Contours\"", "Rendering/Composite On Original"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected;
    }
    // 40 controls and the Preset popup, one line each; group entries are not listed.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 41) << r.out;
    // What the module prints about its OpenGL contexts stays off stdout.
    EXPECT_EQ(r.out.find("OpenGL"), std::string::npos) << r.out;
}

// Each case lists the parameters with given settings and checks whether one row carries "[greyed
// out]".
TEST_F(RenderTool, ParamsMarksWhatTheChosenSettingsGreyOut)
{
    struct Case {
        std::vector<std::string> settings;
        const char* row;
        bool greyed;
    };
    // The third case shows the order of application: the --set before the --preset still wins over
    // the preset's Line Style, so the length is greyed out again.
    const Case cases[] = {
        {{}, "Curve Style/Line Style Length", true},  // "Solid" lines by default
        {{"--preset", "Dashes"}, "Curve Style/Line Style Length", false},
        // --set changes the look afterwards, wherever it stands.
        {{"--set", "Line Style=Solid", "--preset", "Dashes"}, "Curve Style/Line Style Length", true},
        {{"--set", "Strength=2"}, "Ghosting/Opacity (last)", false},
        {{"--preset", "Abstract Halo"}, "Ghosting/Opacity (last)", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--params"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Searching for the name followed by a space finds its row and not a longer name that
        // begins with it.
        const std::size_t line = r.out.find(std::string(c.row) + " ");
        ASSERT_NE(line, std::string::npos) << c.row;
        // The row runs to its newline; if it is the last line without one, substr clamps the
        // length and takes the rest.
        const std::string text = r.out.substr(line, r.out.find('\n', line) - line);
        EXPECT_EQ(text.find("[greyed out]") != std::string::npos, c.greyed) << text;
    }
}

TEST_F(RenderTool, ParamsShowsTheValuesTheChosenSettingsHold)
{
    // A preset and a --set together, so rows show values from both.
    const RunResult r = run({"--params", "--preset", "Polygonal", "--set", "Main Color=10,20,30"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Returns an empty string when the name is missing, so the checks below then fail with the
    // whole listing printed.
    const auto row = [&](const std::string& name) {
        const std::size_t line = r.out.find(name + " ");
        return line == std::string::npos ? std::string() : r.out.substr(line, r.out.find('\n', line) - line);
    };
    EXPECT_NE(row("Canny Edge Detection/High Limit").find("set to 0"), std::string::npos) << r.out;
    EXPECT_NE(row("Main Contour/Main Color").find("set to 10,20,30"), std::string::npos) << r.out;
    // A value the settings leave at its default shows the default alone.
    EXPECT_EQ(row("Curve Style/Minimum Length").find("set to"), std::string::npos) << r.out;
}

TEST_F(RenderTool, BannerAndAboutAreWrittenFromWhatTheEffectHandsTheHost)
{
    const fs::path banner = dir / "banner.png";
    const fs::path about = dir / "about.jsx";
    const RunResult r = run({"--banner", banner.string(), "--about", about.string()});
    ASSERT_EQ(r.status, 0) << r.err;

    // The picture is the effect's banner, pixel for pixel (colour only where
    // a pixel is not fully transparent).
    const cv::Mat written = cv::imread(banner.string(), cv::IMREAD_UNCHANGED);
    // The banner asset the effect is built with, against which the tool's written banner is
    // checked.
    const cv::Mat asset = cv::imread(std::string(VORLITH_ASSETS_DIR) + "/banner.png", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(written.type(), CV_8UC4);
    ASSERT_EQ(written.size(), cv::Size(320, 17));
    ASSERT_EQ(asset.type(), CV_8UC4);
    ASSERT_EQ(asset.size(), written.size());
    int differing = 0;
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 320; ++x) {
            const cv::Vec4b a = asset.at<cv::Vec4b>(y, x);
            const cv::Vec4b w = written.at<cv::Vec4b>(y, x);
            // Alpha must match everywhere; colour counts only where alpha is nonzero, since a
            // fully transparent pixel's colour shows as nothing.
            differing += (a[3] != w[3] || (a[3] != 0 && a != w)) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);

    const std::string script = readText(about);
    EXPECT_NE(script.find("About Vorlith"), std::string::npos) << script.substr(0, 200);
    EXPECT_EQ(script.find("$FX"), std::string::npos);

    // Written files are kept unless --overwrite is given.
    const RunResult again = run({"--about", about.string()});
    // A second run without --overwrite is refused with status 2 and names the existing script.
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find(about.string()), std::string::npos) << again.err;
    EXPECT_EQ(run({"--about", about.string(), "--overwrite"}).status, 0);
    // The rewritten script has the same bytes as the first, so writing it gives the same result
    // each time.
    EXPECT_EQ(readText(about), script);
}

TEST_F(RenderTool, AnUnwritableShaderCacheIsReplacedByOurOwnWithOneNote)
{
    // A folder under /proc cannot be created or written, so the cache named by this variable
    // cannot be used.
    const RunResult r = run({"--params"}, "MESA_SHADER_CACHE_DIR=/proc/vorlith-no-cache");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t note = r.err.find("/proc/vorlith-no-cache");
    ASSERT_NE(note, std::string::npos) << r.err;
    // Searching again from just past the first mention proves the path is named exactly once.
    EXPECT_EQ(r.err.find("/proc/vorlith-no-cache", note + 1), std::string::npos) << r.err;
    // The replacement cache folder lies under the temporary folder, one per user id.
    EXPECT_TRUE(fs::is_directory(fs::temp_directory_path() / ("vorlith-mesa-shader-cache-" + std::to_string(::getuid()))));
}

// ---------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------
struct RenderCase {
    // Names the case in the trace of a failing check.
    const char* label;
    // "still" is the single picture held for --frames frames, "folder" the seq folder, "pattern" a
    // printf-style name pattern over it.
    const char* input;    // "still", "folder" or "pattern"
    // Also used with snprintf below to name each frame written.
    const char* output;   // file name pattern under out/
    // Options added after the input and -o.
    std::vector<std::string> extra;
    // The sample type each written frame must have when read back with OpenImageIO.
    OIIO::TypeDesc::BASETYPE type;
};

TEST_F(RenderTool, RendersEveryFrameAtTheRequestedDepth)
{
    fs::create_directories(dir / "in" / "seq");
    for (int i = 0; i < 3; ++i) {
        // Inputs are numbered 8 to 10, so the checks below show that output frames are numbered
        // from 0 whatever the input numbers.
        cv::imwrite((dir / "in" / "seq" / ("frame" + std::to_string(i + 8) + ".png")).string(), photo(i));
    }
    const std::vector<RenderCase> cases = {
        {"still held for 3 frames, 8-bit PNG", "still", "a_%03d.png", {"--frames", "3"}, OIIO::TypeDesc::UINT8},
        {"folder in Premiere Pro, 16-bit PNG", "folder", "b_%03d.png", {"--host", "premiere", "--depth", "16"},
         OIIO::TypeDesc::UINT16},
        {"pattern with a preset, float EXR", "pattern", "c_%03d.exr", {"--set", "Preset=Dashes", "--threads", "2"},
         OIIO::TypeDesc::FLOAT},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Maps the case's input kind to the path passed as the first argument.
        const std::string input = std::string(c.input) == "still"    ? still
                                  : std::string(c.input) == "folder" ? (dir / "in" / "seq").string()
                                                                     : (dir / "in" / "seq" / "frame%d.png").string();
        std::vector<std::string> args = {input, "-o", (dir / "out" / c.output).string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("3 frames"), std::string::npos) << r.out;
        for (int frame = 0; frame < 3; ++frame) {
            char name[32];
            // c.output is a printf pattern from the table above, so snprintf gives each frame's
            // file name, such as "b_002.png".
            std::snprintf(name, sizeof name, c.output, frame);
            auto in = OIIO::ImageInput::open((dir / "out" / name).string());
            ASSERT_TRUE(in) << name;
            EXPECT_EQ(in->spec().width, 64);
            EXPECT_EQ(in->spec().height, 48);
            EXPECT_EQ(in->spec().nchannels, 4);
            EXPECT_EQ(in->spec().format.basetype, c.type) << name;
        }
    }
    // Only the finished frames: no temporaries left beside them.
    EXPECT_EQ(filesIn(dir / "out").size(), 9u);
}

TEST_F(RenderTool, RendersTheSampleClipWithEachOfTheTwelvePresets)
{
    const char* const looks[] = {"Simple Contours", "Abstract", "Abstract Halo", "Pencil Overdrawn",
                                 "Strokes #1", "Strokes #2 Overlay", "Abstract Impressionist", "Dashes",
                                 "Just Outline", "Very Minimalist", "Extreme Organic", "Polygonal"};
    std::vector<cv::Mat> firstFrames;
    for (const char* look : looks) {
        SCOPED_TRACE(look);
        // Each look gets its own folder, numbered by how many looks came before it.
        const fs::path out = dir / ("look" + std::to_string(firstFrames.size()));
        const RunResult r = run({still, "--frames", "2", "-o", (out / "f_%d.png").string(), "--preset", look});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(filesIn(out), (std::vector<std::string>{"f_0.png", "f_1.png"}));
        // Only the first frame of each look is kept for the comparison below.
        firstFrames.push_back(cv::imread((out / "f_0.png").string(), cv::IMREAD_UNCHANGED));
        ASSERT_EQ(firstFrames.back().size(), cv::Size(64, 48));
    }
    // The looks reach the render: pictures differ from look to look.
    int distinct = 0;
    // A look counts as distinct when no earlier look gave an identical first frame (largest
    // difference 0). At least 10 of the 12 must be distinct, so at most two may coincide with an
    // earlier look.
    for (std::size_t i = 0; i < firstFrames.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) {
            // NORM_INF needs images of equal size and type; the sizes are asserted above and all
            // come from the same tool run the same way.
            seen = cv::norm(firstFrames[i], firstFrames[j], cv::NORM_INF) == 0.0;
        }
        distinct += seen ? 0 : 1;
    }
    EXPECT_GE(distinct, 10);
}

TEST_F(RenderTool, FramesRenderedOnSeveralThreadsMatchOneThreadInOrder)
{
    fs::create_directories(dir / "in" / "seq");
    for (int i = 0; i < 5; ++i) {
        cv::imwrite((dir / "in" / "seq" / ("p" + std::to_string(i) + ".png")).string(), photo(i));
    }
    const std::string input = (dir / "in" / "seq").string();
    // The single-thread render is the baseline the four-thread one must equal.
    ASSERT_EQ(run({input, "-o", (dir / "one" / "f_%d.png").string(), "--threads", "1"}).status, 0);
    const RunResult r = run({input, "-o", (dir / "four" / "f_%d.png").string(), "--threads", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "f_" + std::to_string(i) + ".png";
        const cv::Mat one = cv::imread((dir / "one" / name).string(), cv::IMREAD_UNCHANGED);
        const cv::Mat four = cv::imread((dir / "four" / name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(one.empty());
        ASSERT_EQ(four.size(), one.size());
        // Exact equality: rendering on several threads must change no value and put no frame under
        // another number.
        EXPECT_EQ(cv::norm(one, four, cv::NORM_INF), 0.0);
    }
    // The frames differ from each other, so a mix-up would have shown.
    const cv::Mat first = cv::imread((dir / "one" / "f_0.png").string(), cv::IMREAD_UNCHANGED);
    const cv::Mat last = cv::imread((dir / "one" / "f_4.png").string(), cv::IMREAD_UNCHANGED);
    // Since frames 0 and 4 differ, a swap of frames would have failed the equality above.
    EXPECT_GT(cv::norm(first, last, cv::NORM_INF), 0.0);
}

TEST_F(RenderTool, VideoRoundTripKeepsFrameCountAndSize)
{
    const std::string video = (dir / "out" / "clip.avi").string();
    const RunResult r = run({still, "--frames", "4", "-o", video});
    ASSERT_EQ(r.status, 0) << r.err;
    cv::VideoCapture capture(video);
    ASSERT_TRUE(capture.isOpened());
    // The frame count and width are read back from the written AVI container.
    EXPECT_EQ(capture.get(cv::CAP_PROP_FRAME_COUNT), 4.0);
    EXPECT_EQ(capture.get(cv::CAP_PROP_FRAME_WIDTH), 64.0);

    // And the video reads back as a clip, with a frame range.
    const RunResult back = run({video, "-o", (dir / "out" / "v_%d.png").string(), "--range", "1-2"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(fs::exists(dir / "out" / "v_1.png"));
    EXPECT_TRUE(fs::exists(dir / "out" / "v_2.png"));
    EXPECT_FALSE(fs::exists(dir / "out" / "v_0.png"));
}

// The PNG clips stored with the tests, rendered to the references that
// vorlith-render.exe is held to as well (test_cli_windows), so both tools
// render alike. VORLITH_UPDATE_REFERENCES=1 writes the references anew.
// Tolerance: llvmpipe's colours and anti-aliased edges may differ by 2 or 3
// levels between processors, up to 5 on a few pixels; a stroke out of place
// changes far more pixels by far more. Levels are 8-bit ones.
TEST_F(RenderTool, StoredPngClipsRenderToTheirReferencesAt8And16Bits)
{
    // The same folder as ReferenceDir() / "cli", built from the samples folder beside it.
    const fs::path stored = fs::path(VORLITH_SAMPLES_DIR).parent_path() / "tests" / "references" / "cli";
    const char* update = std::getenv("VORLITH_UPDATE_REFERENCES");
    for (const std::string depth : {"8", "16"}) {
        SCOPED_TRACE(depth + "-bit");
        const fs::path out = dir / ("out" + depth);
        // Each depth has its own stored input clip (in8_%d.png or in16_%d.png) and references,
        // rendered on two threads.
        const RunResult r = run({(stored / ("in" + depth + "_%d.png")).string(), "-o", (out / "f_%d.png").string(),
                                 "--depth", depth, "--threads", "2"});
        ASSERT_EQ(r.status, 0) << r.err;
        for (int frame = 0; frame < 3; ++frame) {
            const fs::path reference = stored / ("out" + depth + "_" + std::to_string(frame) + ".png");
            const cv::Mat image = cv::imread((out / ("f_" + std::to_string(frame) + ".png")).string(), cv::IMREAD_UNCHANGED);
            // The depth is checked before updating or comparing, so a reference is never written
            // from an output of the wrong type.
            ASSERT_EQ(image.type(), depth == "8" ? CV_8UC4 : CV_16UC4);
            // With VORLITH_UPDATE_REFERENCES=1 the output replaces the stored reference and the
            // comparison is skipped; any other value compares.
            if (update != nullptr && std::string(update) == "1") {
                fs::copy_file(out / ("f_" + std::to_string(frame) + ".png"), reference,
                              fs::copy_options::overwrite_existing);
                continue;
            }
            const cv::Mat expected = cv::imread(reference.string(), cv::IMREAD_UNCHANGED);
            // A reference that does not read gives an empty Mat, which similarInEightBitLevels
            // reports as a size or type mismatch.
            EXPECT_TRUE(similarInEightBitLevels(image, expected)) << reference;
        }
    }
}

// ---------------------------------------------------------------------------
// A full disk: every name holds a whole new file or its earlier one
// ---------------------------------------------------------------------------
TEST_F(RenderTool, AFullDiskLeavesEveryFileWholeOrAsItWasAndNoTemporaryFile)
{
    // Frame 0 is flat (nothing to trace: a small file), frames 1 and 2 the
    // photograph (larger files): a file size limit between the two lets
    // frame 0 be written and stops frame 1.
    fs::create_directories(dir / "in" / "seq");
    // A uniform mid-grey frame, which the first comment says gives a small output file.
    cv::imwrite((dir / "in" / "seq" / "p0.png").string(), cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(128)));
    cv::imwrite((dir / "in" / "seq" / "p1.png").string(), photo(1));
    cv::imwrite((dir / "in" / "seq" / "p2.png").string(), photo(2));
    const std::string input = (dir / "in" / "seq" / "p%d.png").string();
    const fs::path whole = dir / "whole";
    // A run without limits gives the whole frames and their sizes.
    ASSERT_EQ(run({input, "-o", (whole / "f_%03d.png").string()}).status, 0);
    const std::uintmax_t small = fs::file_size(whole / "f_000.png");
    const std::uintmax_t large = fs::file_size(whole / "f_001.png");
    // With large above twice small, the limit (small + large) / 2 lies strictly between them:
    // small 2000 and large 9000 give 5500, so frame 0 fits and frame 1 does not.
    ASSERT_LT(2 * small, large);

    // Earlier frames under every name, to be replaced (--overwrite).
    fs::create_directories(dir / "out");
    for (const char* name : {"f_000.png", "f_001.png", "f_002.png"}) {
        std::ofstream(dir / "out" / name) << "earlier " << name;
    }
    // The earlier files in sorted order: earlier[1] is f_001.png, earlier[2] is f_002.png.
    const auto earlier = contentsOf(dir / "out");
    const RunResult r =
        runLimited({input, "-o", outputPattern(), "--overwrite", "--threads", "2"}, {(small + large) / 2, 0});
    // Status 1, a failure during the run, as opposed to the 2 of a refusal before rendering.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + (dir / "out" / "f_001.png").string() + ": File too large"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 of 3 frames written"), std::string::npos) << r.err;
    // Frame 0 is the new frame, whole; frames 1 and 2 are the earlier files,
    // byte for byte; nothing else is there, hidden or not.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"f_000.png", bytesOf(whole / "f_000.png")}, earlier[1], earlier[2]};
    // Exactly these three files: frame 0 with the bytes of the unlimited render, frames 1 and 2
    // with their earlier bytes, and no other file, hidden or not.
    EXPECT_EQ(contentsOf(dir / "out"), expected);

    // The banner is written the same way.
    const fs::path banner = dir / "out" / "banner.png";
    std::ofstream(banner) << "earlier banner";
    // A 64-byte limit makes the banner write fail; the earlier banner must stay as it was.
    const RunResult b = runLimited({"--banner", banner.string(), "--overwrite"}, {64, 0});
    EXPECT_EQ(b.status, 1) << b.err;
    EXPECT_NE(b.err.find("cannot write " + banner.string() + ": File too large"), std::string::npos) << b.err;
    EXPECT_EQ(bytesOf(banner), "earlier banner");
    // Three frames and the banner: a temporary left by the failed banner write would make five.
    EXPECT_EQ(filesIn(dir / "out").size(), 4u);
}

TEST_F(RenderTool, AVideoCutShortByAFullDiskIsRemovedAndTheEarlierOneKept)
{
    // Both containers are tried, each in its own iteration.
    for (const std::string name : {"clip.avi", "clip.mp4"}) {
        SCOPED_TRACE(name);
        const fs::path whole = dir / "whole" / name;
        // A full write of the same six frames sizes the limit.
        ASSERT_EQ(run({still, "--frames", "6", "-o", whole.string()}).status, 0);
        const fs::path video = dir / "out" / name;
        fs::create_directories(video.parent_path());
        std::ofstream(video) << "an earlier video";
        const RunResult r =
            runLimited({still, "--frames", "6", "-o", video.string(), "--overwrite"}, {fs::file_size(whole) / 2, 0});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write video " + video.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the incomplete video was removed and " + video.string() + " was left as it was"),
                  std::string::npos) << r.err;
        // Only the name itself remains: the partial video is gone and no temporary is left.
        EXPECT_EQ(filesIn(dir / "out"), std::vector<std::string>{name});
        EXPECT_EQ(bytesOf(video), "an earlier video");
        // Cleared so the next iteration's out/ listing holds only its own name.
        fs::remove(video);
    }
}

// ---------------------------------------------------------------------------
// Numbers out of range, frames the effect cannot render, pixels that do not
// decode: refused by name with a status, nothing but earlier frames written
// ---------------------------------------------------------------------------
struct RefusalCase {
    const char* label;
    // Unlike RenderToolBadInput, placeholders are replaced wherever they appear inside an
    // argument.
    std::vector<std::string> args;      // placeholders: see RenderToolRefusal::resolve
    int status;
    // Each text must appear in standard error after its placeholders are replaced.
    std::vector<std::string> said;      // each in the message (placeholders too)
    // The exact sorted listing of out/; empty for every refusal made before rendering.
    std::vector<std::string> written;   // the files under out/ afterwards
    // Defaulted, so cases without a limit need only five initialisers.
    rlim_t addressSpace = 0;            // a limit the run is held to (0: none)
};

// Lets gtest print the label instead of the struct's raw bytes when a case fails.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class RenderToolRefusal : public RenderTool, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void SetUp() override
    {
        // The base SetUp makes the folder and in/still.png before the damaged inputs are added.
        RenderTool::SetUp();
        // Sizes from the header alone; the pixels behind them never decode.
        writePngHeaderOnly(dir / "in" / "tall.png", 1, 100000);
        writePngHeaderOnly(dir / "in" / "huge.png", 20000, 20000);
        writePngHeaderOnly(dir / "in" / "large.png", 12000, 12000);
        // Good headers, pixels garbled or cut short. (A PNG is garbled, not
        // cut: OpenImageIO 2.4 leaks a message string on a cut one.)
        cv::imwrite((dir / "in" / "garbled.png").string(), photo(0));
        // The PNG keeps a valid header while its middle is damaged.
        garbleMiddle(dir / "in" / "garbled.png");
        cv::imwrite((dir / "in" / "cut.jpg").string(), photo(0));
        // A JPEG and an EXR of the photograph, each cut short, so their headers read but the
        // pixels stop early.
        cutShort(dir / "in" / "cut.jpg", 0.66);
        writeExr(dir / "in" / "cut.exr");
        cutShort(dir / "in" / "cut.exr", 0.66);
        fs::create_directories(dir / "in" / "seq");
        for (int i = 0; i < 3; ++i) {
            cv::imwrite((dir / "in" / "seq" / ("p" + std::to_string(i) + ".png")).string(), photo(i));
        }
        // In the sequence only frame 1 is damaged, so frame 0 can be written before the failure
        // shows.
        garbleMiddle(dir / "in" / "seq" / "p1.png");
    }

    // Writes the photograph as a three-channel float EXR in RGB order with values 0 to 1.
    // ASSERT_TRUE in this void function returns only from writeExr, and the test still records the
    // failure.
    static void writeExr(const fs::path& path)
    {
        cv::Mat rgb;
        cv::cvtColor(photo(0), rgb, cv::COLOR_BGR2RGB);
        rgb.convertTo(rgb, CV_32FC3, 1.0 / 255.0);
        auto out = OIIO::ImageOutput::create(path.string());
        ASSERT_TRUE(out && out->open(path.string(), OIIO::ImageSpec(rgb.cols, rgb.rows, 3, OIIO::TypeDesc::FLOAT)) &&
                    out->write_image(OIIO::TypeDesc::FLOAT, rgb.ptr()) && out->close());
    }

    // The placeholders, wherever they stand in an argument or a message.
    std::string resolve(std::string text) const
    {
        const fs::path in = dir / "in";
        // Order matters: SEQ1 comes before SEQ, since replacing SEQ first would turn "SEQ1" into
        // the pattern's path followed by "1".
        const std::pair<std::string, std::string> names[] = {
            {"STILL", still},
            {"OUT", outputPattern()},
            {"SEQ1", (in / "seq" / "p1.png").string()},
            {"SEQ", (in / "seq" / "p%d.png").string()},
            {"TALL", (in / "tall.png").string()},
            {"HUGE", (in / "huge.png").string()},
            {"LARGE", (in / "large.png").string()},
            {"GARBLED_PNG", (in / "garbled.png").string()},
            {"CUT_JPG", (in / "cut.jpg").string()},
            {"CUT_EXR", (in / "cut.exr").string()},
        };
        for (const auto& [placeholder, path] : names) {
            // The search resumes past the inserted path, so text inside a path that looks like the
            // placeholder is not replaced again.
            for (std::size_t at = text.find(placeholder); at != std::string::npos;
                 at = text.find(placeholder, at + path.size())) {
                text.replace(at, placeholder.size(), path);
            }
        }
        return text;
    }
};

TEST_P(RenderToolRefusal, EndsWithItsStatusAndNamesTheCulprit)
{
    const RefusalCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Cases that set an address-space limit are skipped under the sanitizers.
    if (c.addressSpace != 0) {
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit the case sets";
    }
#endif
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        args.push_back(resolve(a));
    }
    // Only the address-space limit applies; the file size stays unlimited.
    const RunResult r = runLimited(args, {0, c.addressSpace});
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& said : c.said) {
        EXPECT_NE(r.err.find(resolve(said)), std::string::npos) << resolve(said) << " not in: " << r.err;
    }
    // Refusals made before rendering leave out/ empty or absent; a failure during the run leaves
    // only the frames written before it.
    EXPECT_EQ(filesIn(dir / "out"), c.written);
}

// 2147483648 is one past the largest 32-bit int and 4294967296 is 2^32, which is 0 when cut to 32
// bits. LARGE runs under an 8 GiB limit (8 << 30 bytes). The damaged frame runs on one thread so
// frame 0 is finished before frame 1 fails, and it ends with status 1, keeping f_000.png.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderToolRefusal,
    ::testing::Values(
        RefusalCase{"ThreadsBeyondAnInt", {"STILL", "-o", "OUT", "--threads", "2147483648"}, 2,
                    {"--threads needs a whole number from 1 to 1024, not \"2147483648\""}, {}},
        RefusalCase{"ThreadsWrappingToZero", {"STILL", "-o", "OUT", "--threads", "4294967296"}, 2, {"--threads"}, {}},
        RefusalCase{"FramesBeyondAnyClip", {"STILL", "-o", "OUT", "--frames", "3000000000"}, 2,
                    {"--frames needs a whole number from 1 to 2147483647"}, {}},
        RefusalCase{"FramesBeyondTheHostsTime", {"STILL", "-o", "OUT", "--frames", "30000000"}, 2,
                    {"--frames needs a whole number from 1 to 21474836 at 24 frames a second"}, {}},
        RefusalCase{"FrameRateTooHigh", {"STILL", "-o", "OUT", "--fps", "1e300"}, 2,
                    {"--fps needs a frame rate from 0.01 to 1000", "\"1e300\""}, {}},
        RefusalCase{"FrameRateTooLow", {"STILL", "-o", "OUT", "--fps", "1e-300"}, 2, {"--fps", "\"1e-300\""}, {}},
        RefusalCase{"FrameRateNotANumber", {"STILL", "-o", "OUT", "--fps", "nan"}, 2, {"--fps", "\"nan\""}, {}},
        RefusalCase{"RangeBeyondAnyClip", {"STILL", "-o", "OUT", "--range", "0-99999999999"}, 2,
                    {"--range", "\"99999999999\""}, {}},
        RefusalCase{"NegativeStart", {"STILL", "-o", "OUT", "--start", "-1"}, 2, {"--start", "\"-1\""}, {}},
        RefusalCase{"FractionalEnd", {"STILL", "-o", "OUT", "--end", "2.5"}, 2, {"--end", "\"2.5\""}, {}},
        RefusalCase{"SliderBeyondAnyNumber", {"STILL", "-o", "OUT", "--set", "Width=1e400"}, 2,
                    {"\"1e400\" is too large a number for Curve Style/Width"}, {}},
        RefusalCase{"AngleBeyondTheHostsFixedPoint", {"STILL", "-o", "OUT", "--set", "Lighting Angle=40000"}, 2,
                    {"Main Contour/Lighting Angle takes an angle from -32767 to 32767 degrees"}, {}},
        RefusalCase{"TallerThanTheEffectRenders", {"TALL", "-o", "OUT"}, 2,
                    {"image TALL is 1 x 100000: the effect renders frames of at most", "pixels a side"}, {}},
        RefusalCase{"LargerThanTheMachinesOpenGL", {"HUGE", "-o", "OUT"}, 2,
                    {"image HUGE is 20000 x 20000: the effect renders frames of at most", "OpenGL"}, {}},
        RefusalCase{"FramesBeyondTheMemoryThereIs", {"LARGE", "-o", "OUT"}, 2,
                    {"image LARGE is 12000 x 12000 at 8 bits a channel: rendering it needs about",
                     "of memory even on one thread"},
                    {}, rlim_t(8) << 30},
        RefusalCase{"DamagedPngPixels", {"GARBLED_PNG", "-o", "OUT"}, 2, {"image GARBLED_PNG is unreadable"}, {}},
        RefusalCase{"TruncatedJpeg", {"CUT_JPG", "-o", "OUT"}, 2,
                    {"image CUT_JPG is unreadable", "Premature end of JPEG file"}, {}},
        RefusalCase{"DamagedExrPixels", {"CUT_EXR", "-o", "OUT"}, 2, {"image CUT_EXR is unreadable"}, {}},
        // Found during the run: the frames before it stay.
        RefusalCase{"DamagedFrameDuringTheRun", {"SEQ", "-o", "OUT", "--threads", "1"}, 1,
                    {"frame 1 failed: image SEQ1 is unreadable", "1 of 3 frames written"}, {"f_000.png"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.label); });

}  // namespace
