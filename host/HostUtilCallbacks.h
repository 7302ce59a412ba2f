// The host's utility callbacks (PF_InData::utils): the handle functions, the
// string functions and get_pixel_data8.
//
//   ansi.sprintf     formats into the buffer like vsnprintf, bounded at the
//                    host's 256-byte message buffers (255 characters and a
//                    zero); returns the number of characters written, or -1
//                    for a null buffer or format (a null format leaves "").
//   ansi.strcpy      copies like strcpy and returns dest; a null source copies
//                    "", a null dest writes nothing and gives null.
//   get_pixel_data8  *pixPP = the world's data as PF_Pixel8*, or pixelsP0 when
//                    one is given; a null world or pixPP gives
//                    PF_Err_BAD_CALLBACK_PARAM and (where it can) a null pixel.
//
// get_platform_data belongs to the host object (HostInstance.cpp).
#pragma once

#include <cstddef>

#include "HostInterface.h"

namespace vorlith {
namespace host {

// Size of the host's return-message buffers, and so the bound of ansi.sprintf.
constexpr std::size_t kHostMessageBufferSize = 256;

// Fills every callback of the record that the host provides.
void fillUtilCallbacks(PF_UtilCallbacks& utils);

}  // namespace host
}  // namespace vorlith
