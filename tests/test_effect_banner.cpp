// The banner, clicks and draw events, the About script, and the stored
// interface assets, through EffectMain with the stand-in host's Drawbot,
// custom interface, script and memory suites.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "banner.h"
#include "interfaceAssets.h"
#include "paramTable.h"
#include "support/InterfaceHost.h"

using vorlith::host::DrawbotCall;
using vorlith::host::DrawbotCanvas;
using vorlith::host::TickClock;

namespace {

// Binary mode keeps the file's bytes exactly as stored, so the script and image text can be
// compared byte for byte with the buffers filled in by global setup.
std::string readText(const std::string& name)
{
    std::ifstream in(std::string(VORLITH_ASSETS_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The banner's source picture as B, G, R, A bytes.
std::vector<unsigned char> bannerSource()
{
    // IMREAD_UNCHANGED keeps the alpha channel, and OpenCV orders each pixel's channels B, G, R,
    // A. The type check catches a picture that loads without alpha or with 16-bit channels.
    cv::Mat bgra = cv::imread(std::string(VORLITH_ASSETS_DIR) + "/banner.png", cv::IMREAD_UNCHANGED);
    EXPECT_EQ(bgra.type(), CV_8UC4);
    // A freshly read image is continuous, so datastart to dataend covers every row packed one
    // after the other.
    return std::vector<unsigned char>(bgra.datastart, bgra.dataend);
}

// Builds the expected About script independently of strReplace. The search resumes after each
// inserted text, so that text is never searched again. Example: "aaa" with needle "aa" finds 0,
// appends "X" and resumes at 2, where nothing is found, so the result is "Xa". When nothing is
// found, substr(at, npos - at) takes the rest of the text.
std::string replaceAll(std::string text, const std::string& needle, const std::string& with)
{
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find(needle, at);
        out += text.substr(at, found - at);
        if (found == std::string::npos)
            return out;
        out += with;
        at = found + needle.size();
    }
}

// ---------------------------------------------------------------------------
// The stored assets
// ---------------------------------------------------------------------------
TEST(InterfaceAssets, DescramblingIsItsOwnInverseAndTheBannerSwapsRedAndBlue)
{
    // A fixed seed makes the random bytes the same on every run.
    std::mt19937 random(7);
    std::vector<unsigned char> bytes(kHeaderImageSize);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    std::vector<unsigned char> block = bytes;
    // DecryptBlock works in place. The first check shows it changes the bytes; applying it a
    // second time must give back the original bytes, so the operation undoes itself.
    DecryptBlock(block.data(), static_cast<int>(block.size()));
    EXPECT_NE(block, bytes);
    std::vector<unsigned char> twice = block;
    DecryptBlock(twice.data(), static_cast<int>(twice.size()));
    EXPECT_EQ(twice, bytes);
    // A null pointer with length zero must be accepted without touching memory.
    DecryptBlock(nullptr, 0);  // nothing to do

    // DecryptHeaderImage must equal DecryptBlock over kHeaderImageSize bytes followed by swapping
    // bytes 0 and 2 of every 4-byte pixel.
    std::vector<unsigned char> header = bytes;
    DecryptHeaderImage(header.data());
    for (std::size_t i = 0; i < block.size(); i += 4)
        std::swap(block[i], block[i + 2]);
    EXPECT_EQ(header, block);
}

class Assets : public InterfaceHost {};

// Setup is sent twice, with setdown in between. Because descrambling undoes itself, decoding the
// same buffer again would scramble it back, so both rounds must still show the decoded sources.
TEST_F(Assets, GlobalSetUpLeavesTheRepositorysSourcesHoweverOftenItIsSent)
{
    const std::string dialog = readText("aboutDialog.jsx");
    const std::string image = readText("aboutImage.txt");
    const std::vector<unsigned char> banner = bannerSource();
    for (int setup = 1; setup <= 2; ++setup) {
        SCOPED_TRACE(setup);
        ASSERT_EQ(EffectMain(PF_Cmd_GLOBAL_SETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
        EXPECT_EQ(std::vector<unsigned char>(UIHeaderImageData, UIHeaderImageData + kHeaderImageSize), banner);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(UIAboutDialogData)), dialog);
        // The final byte of the dialog buffer is NUL, so the string built on the line above stops
        // inside the buffer.
        EXPECT_EQ(UIAboutDialogData[kAboutDialogSize - 1], 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(UIAboutFXImage)), image);
        ASSERT_EQ(EffectMain(PF_Cmd_GLOBAL_SETDOWN, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    }
}

// ---------------------------------------------------------------------------
// The About script
// ---------------------------------------------------------------------------
TEST(StrReplace, ReplacesLeftToRightWithoutRescanningWhatItInserts)
{
    struct Case {
        const char* text;
        const char* needle;
        const char* with;
        const char* result;
    };
    // Each case gives the result expected from one call. Text inserted in place of the needle is
    // not searched again. Matches are found left to right and do not overlap. Matching is
    // case-sensitive. An empty needle or an empty text leaves the text unchanged.
    const Case cases[] = {
        {"no placeholders here", "$Fx$", "Vorlith", "no placeholders here"},
        {"$Fx$ and $Fx$", "$Fx$", "Vorlith", "Vorlith and Vorlith"},
        {"$Fx$", "$Fx$", "<$Fx$>", "<$Fx$>"},
        {"aaaa", "aa", "a", "aa"},
        {"aaa", "aa", "X", "Xa"},
        {"$fx$ $FX$", "$Fx$", "V", "$fx$ $FX$"},
        {"$FXI$", "$FX$", "V", "$FXI$"},
        {"", "$Fx$", "V", ""},
        {"text", "", "V", "text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strReplace(c.text, c.needle, c.with), c.result) << c.text << " / " << c.needle;
}

class About : public InterfaceHost {
protected:
    void SetUp() override
    {
        ASSERT_EQ(EffectMain(PF_Cmd_GLOBAL_SETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    }
    // The result of setdown is ignored here, so teardown still runs after a failed test.
    void TearDown() override { EffectMain(PF_Cmd_GLOBAL_SETDOWN, &in, &out, nullptr, nullptr, nullptr); }
};

TEST_F(About, TheHostRunsTheTemplateFilledInAndItsResultHandleIsFreed)
{
    // The count is read first because global setup may already hold memory handles.
    const long handles = vorlith::host::liveMemHandles();
    ASSERT_EQ(EffectMain(PF_Cmd_ABOUT, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    // The placeholders are replaced in this order, with the picture text last, so text from the
    // picture is never scanned for the name placeholders.
    std::string expected = replaceAll(readText("aboutDialog.jsx"), "$Fx$", "Vorlith");
    expected = replaceAll(expected, "$FX$", "Vorlith");
    expected = replaceAll(expected, "$FXI$", readText("aboutImage.txt"));
    ASSERT_EQ(vorlith::host::executedScripts().size(), 1u);
    EXPECT_EQ(vorlith::host::executedScripts()[0], expected);
    // An unchanged handle count shows that the handle holding the script's result was freed.
    EXPECT_EQ(vorlith::host::liveMemHandles(), handles);
    EXPECT_EQ(vorlith::host::invalidMemHandleFrees(), 0);
    EXPECT_EQ(host.suitesHeld(), 0);
}

TEST_F(About, TextInsertedForThePictureIsNeverScannedAgain)
{
    unsigned char picture[] = "$Fx$ $FX$ $FXI$";
    // The picture appears word for word between double quotes, so its placeholders were not
    // replaced.
    ASSERT_EQ(ShowAboutDialogFancy(&in, &out, picture), PF_Err_NONE);
    const std::string script = vorlith::host::executedScripts().at(0);
    EXPECT_NE(script.find("\"$Fx$ $FX$ $FXI$\""), std::string::npos);
    // A picture without its NUL is read no further than its limit.
    unsigned char unterminated[4] = {'a', 'b', 'c', 'd'};
    // The fourth argument limits how far the picture is read, so four bytes without a NUL give
    // exactly "abcd".
    ASSERT_EQ(ShowAboutDialogFancy(&in, &out, unterminated, sizeof unterminated), PF_Err_NONE);
    EXPECT_NE(vorlith::host::executedScripts().at(1).find("\"abcd\""), std::string::npos);
}

TEST_F(About, ScriptErrorsAreNotReportedAndMissingSuitesAre516)
{
    // The host's script runs are made to fail. ABOUT still returns PF_Err_NONE, which shows that
    // the script's error is dropped.
    vorlith::host::setScriptFaults(99, true);
    EXPECT_EQ(EffectMain(PF_Cmd_ABOUT, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    vorlith::host::setScriptFaults(A_Err_NONE, false);
    const std::size_t runs = vorlith::host::executedScripts().size();
    // Each of the two suites is refused in turn, and ABOUT must then return
    // PF_Err_BAD_CALLBACK_PARAM and release every suite it acquired.
    for (const char* suite : {kAEGPUtilitySuite, kAEGPMemorySuite}) {
        SCOPED_TRACE(suite);
        host.refuseSuite(suite, std::string(suite) == kAEGPUtilitySuite ? kAEGPUtilitySuiteVersion5
                                                                        : kAEGPMemorySuiteVersion1);
        EXPECT_EQ(EffectMain(PF_Cmd_ABOUT, &in, &out, nullptr, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
        host.resetFailures();
        EXPECT_EQ(host.suitesHeld(), 0);
    }
    // Nothing ran, so no result handle was left behind.
    EXPECT_EQ(vorlith::host::executedScripts().size(), runs);
    EXPECT_EQ(vorlith::host::liveMemHandles(), 0);
}

// ---------------------------------------------------------------------------
// Clicks
// ---------------------------------------------------------------------------
class Clicks : public About {
protected:
    void SetUp() override
    {
        About::SetUp();
        // The banner must be the first declared parameter, at index 1.
        ASSERT_EQ(declareParams(), PF_Err_NONE);
        banner = getParamIndexFromId(kParamBanner);
        ASSERT_EQ(banner, 1);
        // Two quick clicks leave the shared click memory as after loading.
        click(900000);
        click(900001);
        // The scripts run by the setup clicks are cleared, so the tests see no About box that was
        // opened before them.
        vorlith::host::clearExecutedScripts();
    }

    // Clicks the row at the tick; whether the About box opened.
    bool click(A_u_long when, PF_ParamIndex row = -1, PF_InData* record = nullptr)
    {
        clock.set(when);
        // A negative row means the banner's row.
        PF_EventExtra extra = vorlith::host::clickEvent(row < 0 ? banner : row, clock);
        // The flags are preset to a value that the click path must leave unchanged.
        extra.evt_out_flags = 0x40;
        const std::size_t runs = vorlith::host::executedScripts().size();
        // The event must return 0 even when it opens the About box.
        EXPECT_EQ(EffectMain(PF_Cmd_EVENT, record ? record : &in, &out, commandArray(), nullptr, &extra), 0);
        EXPECT_EQ(extra.evt_out_flags, 0x40);  // a click is never marked handled
        // The About box counts as opened when a new script has run.
        return vorlith::host::executedScripts().size() > runs;
    }

    TickClock clock;
    PF_ParamIndex banner = 0;
};

TEST_F(Clicks, TwoClicksUnder32TicksApartOpenTheAboutBox)
{
    EXPECT_FALSE(click(1000));
    // 1031 is 31 ticks after 1000, which is under 32, so the box opens.
    EXPECT_TRUE(click(1031));
    EXPECT_FALSE(click(2000));
    EXPECT_FALSE(click(2032));  // too slow: this one is the new first click
    EXPECT_TRUE(click(2063));
    // A third click soon after a double click starts over.
    EXPECT_FALSE(click(2070));
    // After a double click, 2070 is a first click again, and 2071, one tick later, opens the box.
    EXPECT_TRUE(click(2071));
}

TEST_F(Clicks, TheFirstClickCountsFromMinusOne)
{
    EXPECT_TRUE(click(30));  // 30 - (-1) = 31 ticks
    // The double click at 30 reset the memory, so 31 is only a first click.
    EXPECT_FALSE(click(31));
}

TEST_F(Clicks, AnEarlierTickIsAHugeDifferenceAndOtherRowsAreIgnored)
{
    EXPECT_FALSE(click(5000));
    EXPECT_FALSE(click(4990));      // the counter went back (wrapped)
    EXPECT_FALSE(click(4995, 7));   // another parameter's row
    // The click on row 7 neither counted nor replaced the remembered tick, so 5000 is 10 ticks
    // after 4990.
    EXPECT_TRUE(click(5000));       // counts against 4990
    // Across the 32-bit wrap the unsigned difference is small.
    EXPECT_FALSE(click(0xFFFFFFF0u));
    EXPECT_TRUE(click(5));
}

TEST_F(Clicks, TwoInstancesShareTheClickMemory)
{
    int second = 0;
    PF_InData other = in;
    other.effect_ref = reinterpret_cast<PF_ProgPtr>(&second);
    EXPECT_FALSE(click(7000));
    // A different effect_ref still completes the double click begun by the first instance.
    EXPECT_TRUE(click(7010, -1, &other));
}

TEST_F(Clicks, EarlyInterfaceVersionsGetNoEvents)
{
    in.version = {13, 8};
    EXPECT_FALSE(click(8000));
    EXPECT_FALSE(click(8001));
    in.version = {13, 9};
    // 8002 does not open the box even though it comes one tick after 8001, which shows the clicks
    // under version 13.8 left the click memory untouched.
    EXPECT_FALSE(click(8002));
    EXPECT_TRUE(click(8003));
}

// ---------------------------------------------------------------------------
// Drawing the banner
// ---------------------------------------------------------------------------
class Drawing : public About {
protected:
    // The banner's top-left corner on the canvas. The banner itself is 320 by 17 pixels.
    static constexpr int kLeft = 12, kTop = 6;

    void SetUp() override
    {
        About::SetUp();
        ASSERT_EQ(declareParams(), PF_Err_NONE);
    }

    PF_Err draw(PF_EffectArea area, PF_EventExtra* extraOut = nullptr)
    {
        const PF_Rect at{kLeft, kTop, kLeft + 320, kTop + 17};
        const PF_Rect elsewhere{200, 30, 520, 47};
        // The banner's frame is where the host lays out the area drawn.
        PF_EventExtra extra = vorlith::host::drawEvent(canvas, getParamIndexFromId(kParamBanner), area,
                                                       area == PF_EA_CONTROL ? at : elsewhere,
                                                       area == PF_EA_PARAM_TITLE ? at : elsewhere);
        extra.evt_out_flags = 0x40;
        const PF_Err err = send(PF_Cmd_EVENT, &extra);
        // The event is copied back so the caller can check evt_out_flags.
        if (extraOut)
            *extraOut = extra;
        return err;
    }

    // Whether the canvas (transparent before) holds exactly the banner at
    // (kLeft, kTop) and is untouched elsewhere.
    ::testing::AssertionResult holdsTheBanner()
    {
        const std::vector<unsigned char> bgra = bannerSource();
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const uint8_t* p = canvas.pixel(x, y);
                const bool inside = x >= kLeft && x < kLeft + 320 && y >= kTop && y < kTop + 17;
                uint8_t want[4] = {0, 0, 0, 0};
                if (inside) {
                    const unsigned char* s = &bgra[(std::size_t(y - kTop) * 320 + (x - kLeft)) * 4];
                    // The canvas stores R, G, B, A, so the source's B and R are swapped.
                    want[0] = s[2], want[1] = s[1], want[2] = s[0], want[3] = s[3];
                }
                // A fully transparent pixel has no colour to compare.
                if (std::memcmp(p, want, want[3] == 0 ? 0 : 4) != 0 || p[3] != want[3])
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y;
            }
        return ::testing::AssertionSuccess();
    }

    bool untouched() const
    {
        for (uint8_t b : canvas.rgba())
            if (b != 0)
                return false;
        // An untouched canvas has all bytes zero and no recorded draw.
        return canvas.draws().empty();
    }

    // The canvas is larger than the banner, so stray pixels outside the banner's rectangle show
    // up.
    DrawbotCanvas canvas{360, 40};
};

TEST_F(Drawing, TheBannerIsDrawnInTheAreaItsInterfaceVersionGivesIt)
{
    struct Case {
        PF_SpecVersion version;
        PF_EffectArea area;
        bool drawn;
    };
    // Versions 13.22 and 13.24 draw in the parameter title, 13.23 draws in the control area, and
    // an event with PF_EA_NONE draws nothing.
    const Case cases[] = {
        {{13, 22}, PF_EA_PARAM_TITLE, true}, {{13, 22}, PF_EA_CONTROL, false},
        {{13, 23}, PF_EA_PARAM_TITLE, false}, {{13, 23}, PF_EA_CONTROL, true},
        {{13, 24}, PF_EA_PARAM_TITLE, true}, {{13, 24}, PF_EA_CONTROL, false},
        {{13, 27}, PF_EA_NONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.version.major << "." << c.version.minor << " area " << c.area);
        // A new canvas for each case keeps the draw and image counts from adding up across cases.
        DrawbotCanvas fresh(360, 40);
        in.version = c.version;
        PF_EventExtra extra;
        const PF_Rect at{kLeft, kTop, kLeft + 320, kTop + 17};
        extra = vorlith::host::drawEvent(fresh, getParamIndexFromId(kParamBanner), c.area, at, at);
        extra.evt_out_flags = 0x40;
        EXPECT_EQ(send(PF_Cmd_EVENT, &extra), PF_Err_NONE);
        // Drawing sets the flags to PF_EO_HANDLED_EVENT exactly; otherwise the preset value must
        // stay.
        EXPECT_EQ(extra.evt_out_flags, c.drawn ? PF_EO_HANDLED_EVENT : 0x40);
        EXPECT_EQ(fresh.draws().size(), c.drawn ? 1u : 0u);
        // No live images means every image the draw created was released.
        EXPECT_EQ(fresh.liveImages(), 0);
        EXPECT_EQ(host.suitesHeld(), 0);
    }
}

TEST_F(Drawing, TheBannerLandsPixelExactOnTheCanvas)
{
    PF_EventExtra extra;
    ASSERT_EQ(draw(PF_EA_PARAM_TITLE, &extra), PF_Err_NONE);
    EXPECT_EQ(extra.evt_out_flags, PF_EO_HANDLED_EVENT);
    EXPECT_TRUE(holdsTheBanner());
    ASSERT_EQ(canvas.draws().size(), 1u);
    EXPECT_EQ(canvas.draws()[0].opacity, 1.0f);
    // Another row's title is not the banner's.
    PF_EventExtra other = vorlith::host::drawEvent(canvas, 5, PF_EA_PARAM_TITLE, {0, 0, 1, 1}, {0, 0, 1, 1});
    EXPECT_EQ(send(PF_Cmd_EVENT, &other), PF_Err_NONE);
    EXPECT_EQ(canvas.draws().size(), 1u);
}

TEST_F(Drawing, AMissingSuiteIs516WithItsMessageAndNothingHeld)
{
    const std::pair<const char*, A_long> suites[] = {
        {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1},
        {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1},
        {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1},
    };
    for (const auto& suite : suites) {
        SCOPED_TRACE(suite.first);
        host.refuseSuite(suite.first, suite.second);
        // out is cleared so a message left by the previous case cannot satisfy the checks.
        out = PF_OutData{};
        PF_EventExtra extra;
        EXPECT_EQ(draw(PF_EA_PARAM_TITLE, &extra), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
        EXPECT_NE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
        EXPECT_EQ(extra.evt_out_flags, 0x40);
        EXPECT_TRUE(untouched());
        EXPECT_EQ(host.suitesHeld(), 0);
        host.resetFailures();
    }
}

TEST_F(Drawing, AFailingDrawbotCallIsReturnedAndEverythingIsReleased)
{
    for (DrawbotCall call : {DrawbotCall::GetDrawingReference, DrawbotCall::GetSupplier, DrawbotCall::GetSurface,
                             DrawbotCall::NewImageFromBuffer, DrawbotCall::DrawImage, DrawbotCall::ReleaseObject}) {
        SCOPED_TRACE(static_cast<int>(call));
        DrawbotCanvas failing(360, 40);
        // The chosen call fails with 4321, and that code must come back unchanged from the event.
        failing.failCall(call, 4321);
        const PF_Rect at{kLeft, kTop, kLeft + 320, kTop + 17};
        PF_EventExtra extra = vorlith::host::drawEvent(failing, getParamIndexFromId(kParamBanner),
                                                       PF_EA_PARAM_TITLE, at, at);
        extra.evt_out_flags = 0x40;
        EXPECT_EQ(send(PF_Cmd_EVENT, &extra), 4321);
        EXPECT_EQ(extra.evt_out_flags, 0x40);
        EXPECT_EQ(host.suitesHeld(), 0);
        // A release the host refuses is the one image left with it.
        EXPECT_EQ(failing.liveImages(), call == DrawbotCall::ReleaseObject ? 1 : 0);
    }
    // Across all the cases the canvas recorded no invalid Drawbot calls.
    EXPECT_EQ(vorlith::host::drawbotInvalidCalls(), 0);
}

TEST_F(Drawing, ANullEventRecordIsRefused)
{
    // A null event record is refused with PF_Err_BAD_CALLBACK_PARAM.
    EXPECT_EQ(send(PF_Cmd_EVENT, nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

}  // namespace
