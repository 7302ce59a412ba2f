// vorlith-render.exe run as a user runs it on Windows: the real program
// loading the Vorlith.aex beside its build, on PNG clips stored with the
// tests, in folders whose names are not ASCII. Checks the frames against the
// references the Linux tool is held to, what the user is told, and that
// nothing is overwritten or written for a format this build cannot write.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "support/DamagedFiles.h"
#include "support/ReferenceImages.h"

namespace fs = std::filesystem;

namespace {

const fs::path kReferences = fs::u8path(VORLITH_CLI_REFERENCES_DIR);

struct RunResult {
    DWORD status = 0xffffffffu;
    bool hung = false;  // still running after kRunLimitMs, and stopped
    std::string out;
    std::string err;
};

// A run takes a few seconds; one that has not ended in two minutes hangs.
constexpr DWORD kRunLimitMs = 120000;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One argument quoted for CommandLineToArgvW: backslashes double only before
// a quote.
std::wstring quoted(const std::wstring& arg)
{
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, L'\\');
    return q + L"\"";
}

// Removes path (a folder with what it holds), waiting out the moment Wine
// may take to close the files of a process that has just ended.
void removeSoon(const fs::path& path)
{
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::remove_all(path, ec);
        if (!ec) {
            return;
        }
        ::Sleep(50);
    }
    ADD_FAILURE() << "cannot remove " << path.u8string() << ": " << ec.message();
}

HANDLE inheritableFile(const fs::path& path)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

// Every file below dir, hidden ones included (temporaries would be hidden).
std::vector<std::string> filesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) {
            names.push_back(fs::relative(it->path(), dir).u8string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A PNG read through a wide path, as the tool writes them.
cv::Mat readPng(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.empty() ? cv::Mat() : cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
}

// Compared as the Linux tool's frames are (test_cli).
::testing::AssertionResult matchesReference(const cv::Mat& image, const fs::path& reference)
{
    const cv::Mat expected = readPng(reference);
    if (expected.empty() || image.empty()) {
        return ::testing::AssertionFailure() << "no picture to compare with " << reference.u8string();
    }
    return similarInEightBitLevels(image, expected) << " against " << reference.u8string();
}

class RenderToolOnWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // "Ébauches-Пробы": a folder name in neither ASCII nor one code page.
        dir = fs::temp_directory_path() / fs::u8path("vorlith-cli-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                                       test + "-\xc3\x89" "bauches-\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb1\xd1\x8b");
        removeSoon(dir);
        fs::create_directories(dir / "in");
        for (const char* name : {"in8_0.png", "in8_1.png", "in8_2.png", "in16_0.png", "in16_1.png", "in16_2.png"}) {
            fs::copy_file(kReferences / name, dir / "in" / name);
        }
    }
    void TearDown() override { removeSoon(dir); }

    // Runs the tool (no --plugin: it finds the module beside its build) and
    // keeps what it printed.
    RunResult run(const std::vector<std::string>& args) const
    {
        std::wstring command = quoted(fs::u8path(VORLITH_RENDER_PATH).wstring());
        for (const std::string& arg : args) {
            command += L" " + quoted(fs::u8path(arg).wstring());
        }
        // Fresh names for every run: the files of the run before may still
        // be held for a moment after its process ended.
        const std::string number = std::to_string(runs++);
        const fs::path outFile = dir / ("stdout" + number + ".txt");
        const fs::path errFile = dir / ("stderr" + number + ".txt");
        RunResult result;
        HANDLE out = inheritableFile(outFile);
        HANDLE err = inheritableFile(errFile);
        if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "cannot create " << outFile.u8string() << " or " << errFile.u8string() << ": error "
                          << ::GetLastError();
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        if (::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            if (::WaitForSingleObject(process.hProcess, kRunLimitMs) != WAIT_OBJECT_0) {
                result.hung = true;
                ::TerminateProcess(process.hProcess, 0xffffffffu);
                ::WaitForSingleObject(process.hProcess, INFINITE);
            }
            ::GetExitCodeProcess(process.hProcess, &result.status);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "cannot start " << VORLITH_RENDER_PATH << ": error " << ::GetLastError();
        }
        ::CloseHandle(out);
        ::CloseHandle(err);
        result.out = readText(outFile);
        result.err = readText(errFile);
        removeSoon(outFile);
        removeSoon(errFile);
        return result;
    }

    std::string in(const std::string& name) const { return (dir / "in" / name).u8string(); }
    fs::path outDir() const { return dir / fs::u8path("sortie-\xc3\xbc"); }
    std::string outputPattern() const { return (outDir() / "f_%d.png").u8string(); }

    fs::path dir;
    mutable int runs = 0;
};

// ---------------------------------------------------------------------------
// PNG clips rendered as the Linux tool renders them
// ---------------------------------------------------------------------------
TEST_F(RenderToolOnWindows, RendersPngClipsLikeTheLinuxToolAndSaysSo)
{
    struct Case {
        const char* label;
        const char* input;      // pattern under in/
        const char* depth;
        const char* reference;  // stored frame name before its number
        int type;
    };
    const Case cases[] = {
        {"8-bit clip to 8-bit PNG", "in8_%d.png", "8", "out8_", CV_8UC4},
        {"16-bit clip with alpha to 16-bit PNG", "in16_%d.png", "16", "out16_", CV_16UC4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(outDir());
        const RunResult r = run({in(c.input), "-o", outputPattern(), "--depth", c.depth, "--threads", "2"});
        ASSERT_FALSE(r.hung) << "still running after " << kRunLimitMs / 1000 << " s; it printed:\n" << r.out << r.err;
        ASSERT_EQ(r.status, 0u) << r.err;
        // The summary names the frames and where they went, in UTF-8.
        EXPECT_NE(r.out.find("vorlith-render: 3 frames in "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(outputPattern() + " (frames 0 to 2)"), std::string::npos) << r.out;
        // Only the finished frames: no temporaries beside them.
        EXPECT_EQ(filesIn(outDir()), (std::vector<std::string>{"f_0.png", "f_1.png", "f_2.png"}));
        for (int frame = 0; frame < 3; ++frame) {
            const cv::Mat image = readPng(outDir() / ("f_" + std::to_string(frame) + ".png"));
            ASSERT_FALSE(image.empty()) << frame;
            EXPECT_EQ(image.type(), c.type) << frame;
            EXPECT_TRUE(matchesReference(image, kReferences / (c.reference + std::to_string(frame) + ".png")));
        }
    }
}

TEST_F(RenderToolOnWindows, AnExistingOutputIsRefusedAndKept)
{
    fs::create_directories(outDir());
    std::ofstream(outDir() / "f_1.png") << "keep";
    const RunResult r = run({in("in8_%d.png"), "-o", outputPattern()});
    EXPECT_EQ(r.status, 2u) << r.err;
    EXPECT_NE(r.err.find("output exists: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("f_1.png"), std::string::npos) << r.err;
    EXPECT_EQ(readText(outDir() / "f_1.png"), "keep");
    EXPECT_EQ(filesIn(outDir()), std::vector<std::string>{"f_1.png"});
}

// ---------------------------------------------------------------------------
// What this build cannot read or write: refused by name, nothing written
// ---------------------------------------------------------------------------
TEST_F(RenderToolOnWindows, FormatsThisBuildCannotHandleAreRefusedByNameWithNothingWritten)
{
    std::ofstream(dir / "in" / "clip.mp4") << "not decoded";
    std::ofstream(dir / "in" / "still.tif") << "not decoded";
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string named;
    };
    const std::string out = outDir().u8string();
    const std::vector<Case> cases = {
        {"EXR output", {in("in8_%d.png"), "-o", out + "/f_%d.exr"}, out + "/f_%d.exr"},
        {"TIFF output", {in("in8_%d.png"), "-o", out + "/f_%d.tif"}, out + "/f_%d.tif"},
        {"video output", {in("in8_%d.png"), "-o", out + "/clip.mp4"}, out + "/clip.mp4"},
        {"float PNG", {in("in8_%d.png"), "-o", outputPattern(), "--depth", "32"}, outputPattern()},
        {"video input", {in("clip.mp4"), "-o", outputPattern()}, in("clip.mp4")},
        {"TIFF input", {in("still.tif"), "-o", outputPattern()}, in("still.tif")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("this Windows build reads and writes PNG images only"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(outDir())) << r.err;
    }
}

// ---------------------------------------------------------------------------
// Numbers out of range, frames the effect cannot render, pixels that do not
// decode: the shared checks, with this build's codecs and WGL
// ---------------------------------------------------------------------------
TEST_F(RenderToolOnWindows, NumbersAndInputsItCannotRenderAreRefusedByNameWithTheirStatus)
{
    fs::create_directories(dir / "cut");
    for (const char* name : {"in8_0.png", "in8_1.png", "in8_2.png"}) {
        fs::copy_file(kReferences / name, dir / "cut" / name);
    }
    cutShort(dir / "cut" / "in8_1.png", 0.5);
    writePngHeaderOnly(dir / "in" / "tall.png", 1, 100000);
    const std::string damaged = (dir / "cut" / "in8_1.png").u8string();
    struct Case {
        const char* label;
        std::vector<std::string> args;
        DWORD status;
        std::vector<std::string> said;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases = {
        {"threads wrapping to zero", {in("in8_%d.png"), "-o", outputPattern(), "--threads", "4294967296"}, 2,
         {"--threads needs a whole number from 1 to 1024"}, {}},
        {"frame rate beyond any", {in("in8_%d.png"), "-o", outputPattern(), "--fps", "1e300"}, 2, {"--fps"}, {}},
        {"taller than the effect renders", {in("tall.png"), "-o", outputPattern()}, 2,
         {"image " + in("tall.png") + " is 1 x 100000: the effect renders frames of at most"}, {}},
        {"damaged pixels before the run", {damaged, "-o", outputPattern()}, 2, {"image " + damaged + " is unreadable"}, {}},
        {"damaged pixels during the run", {(dir / "cut" / "in8_%d.png").u8string(), "-o", outputPattern(), "--threads", "1"},
         1, {"frame 1 failed: image " + damaged + " is unreadable"}, {"f_0.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        removeSoon(outDir());
        const RunResult r = run(c.args);
        ASSERT_FALSE(r.hung) << r.err;
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& said : c.said) {
            EXPECT_NE(r.err.find(said), std::string::npos) << said << " not in: " << r.err;
        }
        EXPECT_EQ(filesIn(outDir()), c.written);
    }
}

}  // namespace
