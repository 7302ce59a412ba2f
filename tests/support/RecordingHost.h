// A recording host for white-box tests of the effect's host glue. It keeps
// the parameter list the effect declared (as the host's current values),
// answers checkouts and check-ins of parameters and layers while counting
// what is still out, fails a chosen call on request, and hands out the
// suites the glue asks for. Handles come from the stand-in host's store, so
// leaks and unbalanced locks show in its counters.
//
// The callbacks find the fixture through effect_ref (a pointer to it); the
// suites, which receive no reference, through the one active fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Host.h"
#include "HostHandles.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "paramValues.h"
#include "params.h"
#include "pluginUtils.h"

class RecordingHost : public ::testing::Test {
protected:
    struct LayerRequest {
        PF_ParamIndex index;
        A_long checkoutId;
        A_long time;
    };

    RecordingHost()
    {
        active() = this;
        in.inter.checkout_param = &RecordingHost::checkoutParam;
        in.inter.checkin_param = &RecordingHost::checkinParam;
        in.inter.add_param = &RecordingHost::addParam;
        in.inter.register_ui = &RecordingHost::registerUi;
        in.inter.abort = &RecordingHost::abortCb;
        in.utils = host.inData()->utils;
        in.effect_ref = reinterpret_cast<PF_ProgPtr>(this);
        in.version = {13, 27};
        in.time_scale = 30000;
        in.time_step = 1001;
        in.total_time = 100 * 1001;
        in.current_time = 30 * 1001;
        in.downsample_x = {1, 1};
        in.downsample_y = {1, 1};
        basic.AcquireSuite = &RecordingHost::acquireSuite;
        basic.ReleaseSuite = &RecordingHost::releaseSuite;
        in.pica_basicP = &basic;

        worldSuite.PF_GetPixelFormat = &RecordingHost::worldPixelFormat;
        pixelFormatSuite.AddSupportedPixelFormat = &RecordingHost::addSupportedFormat;
        pixelFormatSuite.ClearSupportedPixelFormats = &RecordingHost::clearSupportedFormats;
        pixelFormatSuite.GetPixelFormat = &RecordingHost::premierePixelFormat;
        utilitySuite.EffectWantsCheckedOutFramesToMatchRenderPipelinePixelFormat = &RecordingHost::wantsMatchingFrames;

        preRenderCallbacks.checkout_layer = &RecordingHost::checkoutLayer;
        preRenderOutput = {};
        preRenderInput = {};
        preRenderExtra = {&preRenderInput, &preRenderOutput, &preRenderCallbacks};
        smartCallbacks.checkout_layer_pixels = &RecordingHost::checkoutLayerPixels;
        smartCallbacks.checkin_layer_pixels = &RecordingHost::checkinLayerPixels;
        smartCallbacks.checkout_output = &RecordingHost::checkoutOutput;
        smartInput = {};
        smartExtra = {&smartInput, &smartCallbacks};
    }

    ~RecordingHost() override
    {
        active() = nullptr;
        clearParams();
    }

    // Runs the effect's parameter set-up against this host; the list it
    // declares becomes the host's current values.
    PF_Err declareParams()
    {
        resetParamList();
        addParamCalls = 0;
        return UIInitParams(&in, &out, nullptr);
    }

    // The parameter list starts with the input layer at index 0.
    void resetParamList()
    {
        declared.clear();
        PF_ParamDef layer;
        std::memset(&layer, 0, sizeof layer);
        layer.param_type = PF_Param_LAYER;
        declared.push_back(layer);
    }

    // The host's current value of a parameter, by id through the registry.
    PF_ParamDef& param(int id) { return declared.at(static_cast<size_t>(getParamIndexFromId(id))); }
    void setFixed(int id, double value) { param(id).u.fd.value = static_cast<PF_Fixed>(value * 65536.0); }
    void setFloat(int id, double value) { param(id).u.fs_d.value = value; }
    void setPopup(int id, int item) { param(id).u.pd.value = item; }

    // The parameter array as Premiere Pro passes it.
    PF_ParamDef** paramArray()
    {
        array.clear();
        for (PF_ParamDef& def : declared)
            array.push_back(&def);
        in.num_params = static_cast<A_long>(array.size());
        return array.data();
    }

    long outstandingParams() const { return paramCheckouts - paramCheckins; }
    long outstandingPixels() const
    {
        long n = 0;
        for (const auto& entry : pixelsOut)
            n += entry.second;
        return n;
    }

    // Counts of suite acquisitions not yet released, by suite name.
    long suitesHeld() const
    {
        long n = 0;
        for (const auto& entry : suitesOut)
            n += entry.second;
        return n;
    }

    vorlith::host::Host host;
    PF_InData in{};
    PF_OutData out{};
    SPBasicSuite basic{};
    PF_WorldSuite2 worldSuite{};
    PF_PixelFormatSuite pixelFormatSuite{};
    PF_UtilitySuite4 utilitySuite{};
    PF_PreRenderCallbacks preRenderCallbacks{};
    PF_PreRenderInput preRenderInput{};
    PF_PreRenderOutput preRenderOutput{};
    PF_PreRenderExtra preRenderExtra{};
    PF_SmartRenderCallbacks smartCallbacks{};
    PF_SmartRenderInput smartInput{};
    PF_SmartRenderExtra smartExtra{};

    // The parameter list as declared (index 0: the input layer).
    std::vector<PF_ParamDef> declared;
    std::vector<PF_ParamDef*> array;
    std::vector<PF_CustomUIInfo> uiRegistrations;
    long addParamCalls = 0;

    // What the effect did.
    std::vector<PF_ParamIndex> paramCheckoutOrder;
    std::vector<A_long> layerCheckoutTimes;  // checkout_param of index 0, by time
    long paramCheckouts = 0;
    long paramCheckins = 0;
    std::vector<LayerRequest> layerRequests;
    std::map<A_long, long> pixelsOut;   // checkout id -> checked out and not in
    long pixelCheckinsWithoutCheckout = 0;
    std::vector<PrPixelFormat> supportedFormats;
    long clearFormatsCalls = 0;
    long matchingFramesCalls = 0;
    std::map<std::string, long> suitesOut;
    std::vector<PF_PixelFormat> worldFormatsAsked;

    // Failure switches and what the host hands out.
    long failAddParamAt = -1;        // position (0-based, banner included) of add_param to refuse
    PF_Err addParamErr = 1001;
    PF_Err registerUiErr = 0;
    long failParamCheckoutAt = -1;   // n-th checkout_param call (0-based) fails
    PF_Err paramCheckoutErr = 1002;
    A_long failRequestId = -1;       // checkout_layer of this checkout id fails
    PF_Err requestErr = 1003;
    A_long failPixelsId = -1;        // checkout_layer_pixels of this id fails
    PF_Err pixelsErr = 1004;
    PF_Err abortErr = 0;
    std::vector<std::string> refusedSuites;
    PF_CheckoutResult inputResult{};  // what the input's request reports
    std::map<A_long, PF_EffectWorld*> pixels;  // what checkout_layer_pixels gives, by id
    PF_EffectWorld* outputWorld = nullptr;
    PF_EffectWorld* layerWorld = nullptr;      // the input layer for checkout_param of index 0
    PrPixelFormat premiereFormat = PrPixelFormat_ARGB_4444_8u;
    PF_Err premiereFormatErr = 0;
    PF_PixelFormat worldFormat = PF_PixelFormat_ARGB32;

private:
    static RecordingHost*& active()
    {
        static RecordingHost* current = nullptr;
        return current;
    }
    static RecordingHost* of(PF_ProgPtr ref) { return reinterpret_cast<RecordingHost*>(ref); }

    static PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex, PF_ParamDefPtr def)
    {
        RecordingHost* h = of(ref);
        const long position = h->addParamCalls++;
        if (position == h->failAddParamAt)
            return h->addParamErr;
        h->declared.push_back(*def);
        return PF_Err_NONE;
    }
    static PF_Err registerUi(PF_ProgPtr ref, PF_CustomUIInfo* info)
    {
        of(ref)->uiRegistrations.push_back(*info);
        return of(ref)->registerUiErr;
    }
    static PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long, A_u_long,
                                PF_ParamDef* def)
    {
        RecordingHost* h = of(ref);
        const long call = static_cast<long>(h->paramCheckoutOrder.size());
        h->paramCheckoutOrder.push_back(index);
        if (call == h->failParamCheckoutAt)
            return h->paramCheckoutErr;
        if (index < 0 || static_cast<size_t>(index) >= h->declared.size())
            return PF_Err_BAD_CALLBACK_PARAM;
        *def = h->declared[static_cast<size_t>(index)];
        if (index == 0) {
            h->layerCheckoutTimes.push_back(time);
            if (h->layerWorld != nullptr)
                def->u.ld = *h->layerWorld;
        }
        ++h->paramCheckouts;
        return PF_Err_NONE;
    }
    static PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef*)
    {
        ++of(ref)->paramCheckins;
        return PF_Err_NONE;
    }
    static PF_Err abortCb(PF_ProgPtr ref) { return of(ref)->abortErr; }
    static PF_Err checkoutLayer(PF_ProgPtr ref, PF_ParamIndex index, A_long id, const PF_RenderRequest*,
                                A_long time, A_long, A_u_long, PF_CheckoutResult* result)
    {
        RecordingHost* h = of(ref);
        h->layerRequests.push_back({index, id, time});
        if (id == h->failRequestId)
            return h->requestErr;
        if (id == 0)
            *result = h->inputResult;
        return PF_Err_NONE;
    }
    static PF_Err checkoutLayerPixels(PF_ProgPtr ref, A_long id, PF_EffectWorld** world)
    {
        RecordingHost* h = of(ref);
        if (id == h->failPixelsId)
            return h->pixelsErr;
        const auto found = h->pixels.find(id);
        *world = found == h->pixels.end() ? nullptr : found->second;
        ++h->pixelsOut[id];
        return PF_Err_NONE;
    }
    static PF_Err checkinLayerPixels(PF_ProgPtr ref, A_long id)
    {
        RecordingHost* h = of(ref);
        if (h->pixelsOut[id] == 0)
            ++h->pixelCheckinsWithoutCheckout;
        else
            --h->pixelsOut[id];
        return PF_Err_NONE;
    }
    static PF_Err checkoutOutput(PF_ProgPtr ref, PF_EffectWorld** world)
    {
        *world = of(ref)->outputWorld;
        return PF_Err_NONE;
    }

    static SPErr acquireSuite(const char* name, A_long version, const void** suite)
    {
        RecordingHost* h = active();
        const std::string key = name;
        for (const std::string& refused : h->refusedSuites)
            if (refused == key)
                return kSPSuiteNotFoundError;
        const void* record = nullptr;
        if (key == kPFHandleSuite && version == kPFHandleSuiteVersion1)
            record = vorlith::host::HandleStore::handleSuite();
        else if (key == kPFWorldSuite && version == kPFWorldSuiteVersion2)
            record = &h->worldSuite;
        else if (key == kPFPixelFormatSuite && version == kPFPixelFormatSuiteVersion1)
            record = &h->pixelFormatSuite;
        else if (key == kPFUtilitySuite && version == kPFUtilitySuiteVersion4)
            record = &h->utilitySuite;
        if (record == nullptr)
            return kSPSuiteNotFoundError;
        *suite = record;
        ++h->suitesOut[key];
        return kSPNoError;
    }
    static SPErr releaseSuite(const char* name, A_long)
    {
        --active()->suitesOut[name];
        return kSPNoError;
    }
    static PF_Err worldPixelFormat(const PF_EffectWorld*, PF_PixelFormat* format)
    {
        *format = active()->worldFormat;
        return PF_Err_NONE;
    }
    static PF_Err addSupportedFormat(PF_ProgPtr ref, PrPixelFormat format)
    {
        of(ref)->supportedFormats.push_back(format);
        return PF_Err_NONE;
    }
    static PF_Err clearSupportedFormats(PF_ProgPtr ref)
    {
        ++of(ref)->clearFormatsCalls;
        of(ref)->supportedFormats.clear();
        return PF_Err_NONE;
    }
    static PF_Err premierePixelFormat(PF_EffectWorld*, PrPixelFormat* format)
    {
        if (active()->premiereFormatErr != PF_Err_NONE)
            return active()->premiereFormatErr;
        *format = active()->premiereFormat;
        return PF_Err_NONE;
    }
    static PF_Err wantsMatchingFrames(PF_ProgPtr ref)
    {
        ++of(ref)->matchingFramesCalls;
        return PF_Err_NONE;
    }
};
