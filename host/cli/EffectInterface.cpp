// The effect's banner and About script written to files.
#include "EffectInterface.h"

#include <stdexcept>

#include "FileInPlace.h"
#include "HostDrawbot.h"
#include "HostScripts.h"
#include "MediaFiles.h"
#include "Paths.h"

namespace vorlith {
namespace cli {
namespace {

// The row the effect draws itself: a row without a value, with a size.
const host::EffectParam* customDrawnRow(const host::EffectHost& effect)
{
    for (const host::EffectParam& p : effect.params()) {
        const bool valueless = p.type == PF_Param_NO_DATA || p.type == PF_Param_ARBITRARY_DATA;
        if (p.index != 0 && valueless && p.def.ui_width > 0 && p.def.ui_height > 0 &&
            (p.def.ui_flags & (PF_PUI_TOPIC | PF_PUI_CONTROL)) != 0) {
            return &p;
        }
    }
    return nullptr;
}

}  // namespace

void writeBanner(host::EffectHost& effect, const std::string& path)
{
    const host::EffectParam* row = customDrawnRow(effect);
    if (row == nullptr) {
        throw std::runtime_error("the effect shows no banner in this host");
    }
    const int width = row->def.ui_width;
    const int height = row->def.ui_height;
    // A topic row is drawn in its title area, a control row in its control
    // area; either way at the canvas's top left.
    const PF_EffectArea area = (row->def.ui_flags & PF_PUI_TOPIC) != 0 ? PF_EA_PARAM_TITLE : PF_EA_CONTROL;
    const PF_Rect whole{0, 0, A_short(width), A_short(height)};
    host::DrawbotCanvas canvas(width, height);
    PF_EventOutFlags handled = PF_EO_NONE;
    const PF_Err err = effect.draw(canvas, row->index, area, whole, whole, &handled);
    if (err != PF_Err_NONE) {
        throw std::runtime_error("the effect failed to draw its banner (host error " + std::to_string(err) + ")");
    }
    if ((handled & PF_EO_HANDLED_EVENT) == 0 || canvas.draws().empty()) {
        throw std::runtime_error("the effect drew no banner in this host");
    }

    if (!writesImagesLike(path, 8)) {
        throw std::runtime_error("cannot write a picture named " + path + ": " + formatsThisBuildHandles());
    }
    // The canvas holds straight alpha, as PNG does: written unchanged.
    const std::vector<unsigned char> encoded = encodeImage(path, width, height, 8, canvas.rgba().data(), true);
    writeFileInPlace(path, encoded.data(), encoded.size());
}

void writeAbout(host::EffectHost& effect, const std::string& path)
{
    const std::size_t before = host::executedScripts().size();
    const PF_Err err = effect.about();
    if (err != PF_Err_NONE) {
        throw std::runtime_error("the effect failed its About command (host error " + std::to_string(err) + ")");
    }
    const std::vector<std::string> scripts = host::executedScripts();
    if (scripts.size() <= before) {
        throw std::runtime_error("the effect handed the host no About script");
    }
    writeFileInPlace(path, scripts.back().data(), scripts.back().size());
}

}  // namespace cli
}  // namespace vorlith
