// What the tool shows of the effect's own interface, written to files: the
// banner the effect draws among its controls, and the About script it hands
// the host. Each file is written under a temporary name beside it and
// renamed into place, so a failure leaves no half-written file.
#pragma once

#include <string>

#include "EffectHost.h"

namespace vorlith {
namespace cli {

// Sends the draw event for the row the effect draws itself (its banner) onto
// a canvas of the row's declared size, and writes the canvas as an 8-bit RGBA
// picture (the format follows the file name). Throws std::runtime_error when
// the effect declares no such row, does not draw it, or the file cannot be
// written.
void writeBanner(host::EffectHost& effect, const std::string& path);

// Sends the About command and writes the script the effect handed the host.
// Throws std::runtime_error when the command fails, no script came, or the
// file cannot be written.
void writeAbout(host::EffectHost& effect, const std::string& path);

}  // namespace cli
}  // namespace vorlith
