// Compiled by the Windows cross compiler only: the effect's own record is
// checked by the static assertions of its header, the host records by those
// of the host interface's layout checks, compiled beside this file.
#include "Host.h"
#include "paramValues.h"
