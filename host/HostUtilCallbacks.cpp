// The host's utility callbacks: see HostUtilCallbacks.h.
#include "HostUtilCallbacks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "HostHandles.h"

namespace vorlith {
namespace host {

namespace {

// Ties the formatting bound to the real size of return_msg, so a change to either one is caught at
// compile time.
static_assert(kHostMessageBufferSize == sizeof(PF_OutData::return_msg),
              "ansi.sprintf is bounded by the return-message buffer");

int HostSprintf(A_char* buffer, const A_char* format, ...)
{
    if (!buffer) {
        return -1;
    }
    if (!format) {
        buffer[0] = '\0';
        return -1;
    }
    va_list args;
    va_start(args, format);
    // wanted is the untruncated length. Formatting 300 characters returns 300 here, but only 255
    // characters and a zero are written, and strlen below gives 255.
    const int wanted = std::vsnprintf(buffer, kHostMessageBufferSize, format, args);
    va_end(args);
    if (wanted < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return static_cast<int>(std::strlen(buffer));  // what fitted, not what was wanted
}

A_char* HostStrcpy(A_char* dest, const A_char* src)
{
    if (!dest) {
        return nullptr;
    }
    // There is no bound here, so dest must have room for all of src plus its zero.
    return std::strcpy(dest, src ? src : "");
}

PF_Err GetPixelData8(PF_EffectWorld* worldP, PF_PixelPtr pixelsP0, PF_Pixel8** pixPP)
{
    if (!pixPP) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (!worldP) {
        *pixPP = nullptr;
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *pixPP = pixelsP0 ? pixelsP0 : worldP->data;
    return PF_Err_NONE;
}

}  // namespace

void fillUtilCallbacks(PF_UtilCallbacks& utils)
{
    HandleStore::fillHandleCallbacks(utils);
    utils.ansi.sprintf = HostSprintf;
    utils.ansi.strcpy = HostStrcpy;
    utils.get_platform_data = nullptr;
    utils.get_pixel_data8 = GetPixelData8;
}

}  // namespace host
}  // namespace vorlith
