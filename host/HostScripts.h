// The host's script engine and memory handles: "AEGP Utility Suite" 11
// (AEGP_ExecuteScript keeps the script text and runs nothing; it hands back
// an empty result text as a memory handle when asked) and "AEGP Memory
// Suite" 1 (AEGP_FreeMemHandle). The host tracks every memory handle it
// gives out, so tests can see that each is freed once. Process-wide and
// thread-safe.
#pragma once

#include <string>
#include <vector>

#include "HostInterface.h"
#include "HostSuites.h"

namespace vorlith {
namespace host {

// The scripts handed to AEGP_ExecuteScript, oldest first.
std::vector<std::string> executedScripts();
void clearExecutedScripts();

// Memory handles given out and not freed, and frees of a handle the host
// did not give out (or already freed).
long liveMemHandles();
long invalidMemHandleFrees();

// Misbehaviour on purpose: AEGP_ExecuteScript answers err after keeping the
// script (0: success), and gives no result handle when noResult is set.
void setScriptFaults(A_Err err, bool noResult);

// The suite records the broker hands out.
const AEGP_UtilitySuite5* utilitySuite6();
const AEGP_MemorySuite1* memorySuite1();

}  // namespace host
}  // namespace vorlith
