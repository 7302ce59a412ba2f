// The whole host interface: records, callbacks, selectors, flags, error codes
// and pixel formats (HostInterface.h), the basic suite and the named suites
// (HostSuites.h), and the SDK-style helpers (SuiteHelpers.h).
#ifndef VORLITH_SDK_HOST_H
#define VORLITH_SDK_HOST_H

#include "HostInterface.h"
#include "HostSuites.h"
#include "SuiteHelpers.h"

#endif  // VORLITH_SDK_HOST_H
