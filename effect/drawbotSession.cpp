// Drawing with the host's Drawbot suites.
#include "drawbotSession.h"

DrawbotSession::DrawbotSession(PF_InData* in_data, PF_OutData* out_data, const PF_EventExtra* extra)
    : in_data_(in_data), out_data_(out_data)
{
    // Each step below runs only while err_ is still PF_Err_NONE, so a failure skips the rest of
    // the acquisition.
    keep(AEFX_AcquireDrawbotSuites(in_data, out_data, &suites_));
    DRAWBOT_DrawRef drawing = nullptr;
    if (err_ == PF_Err_NONE) {
        PF_EffectCustomUISuite1* customUi = nullptr;
        keep(AEFX_AcquireSuite(in_data, out_data, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, nullptr,
                               &customUi));
        if (err_ == PF_Err_NONE) {
            keep(customUi->PF_GetDrawingReference(extra->contextH, &drawing));
            // The custom UI suite is released even when GetDrawingReference failed; keep still
            // reports that earlier error.
            keep(AEFX_ReleaseSuite(in_data, out_data, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1,
                                   nullptr));
        }
    }
    // A reference the host claims to give but does not is refused rather
    // than handed back to it.
    if (err_ == PF_Err_NONE && drawing == nullptr)
        keep(PF_Err_BAD_CALLBACK_PARAM);
    if (err_ == PF_Err_NONE)
        keep(suites_.drawbot_suiteP->GetSupplier(drawing, &supplier_));
    if (err_ == PF_Err_NONE)
        keep(suites_.drawbot_suiteP->GetSurface(drawing, &surface_));
    // A supplier or surface the host leaves null is treated as a failed call, so drawImage never
    // uses it.
    if (err_ == PF_Err_NONE && (supplier_ == nullptr || surface_ == nullptr))
        keep(PF_Err_BAD_CALLBACK_PARAM);
}

DrawbotSession::~DrawbotSession()
{
    // finish sets finished_, so a session already finished by its caller is not released a second
    // time here.
    if (!finished_)
        finish();
}

void DrawbotSession::keep(PF_Err err)
{
    // Only the first error is kept, and later failures never overwrite it.
    if (err_ == PF_Err_NONE)
        err_ = err;
}

void DrawbotSession::drawImage(int width, int height, const void* pixels, int left, int top)
{
    if (err_ != PF_Err_NONE)
        return;
    DRAWBOT_ImageRef image = nullptr;
    keep(suites_.supplier_suiteP->NewImageFromBuffer(supplier_, width, height, width * 4,
                                                     kDRAWBOT_PixelLayout_32BGRA_Straight, pixels, &image));
    if (err_ == PF_Err_NONE) {
        const DRAWBOT_PointF32 origin{static_cast<float>(left), static_cast<float>(top)};
        keep(suites_.surface_suiteP->DrawImage(surface_, image, &origin, 1.0f));
    }
    // The image is released whenever one was created, including when DrawImage failed.
    if (image != nullptr)
        keep(suites_.supplier_suiteP->ReleaseObject(image));
}

PF_Err DrawbotSession::finish()
{
    // The flag is set before releasing, so the destructor skips the release even if this one
    // reports an error.
    finished_ = true;
    keep(AEFX_ReleaseDrawbotSuites(in_data_, out_data_, &suites_));
    return err_;
}
