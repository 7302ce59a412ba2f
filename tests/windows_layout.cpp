// Compiled by the Windows cross compiler only: the record sizes the Windows
// host sees are checked by the static assertions of the headers.
#include "Host.h"
#include "paramValues.h"
