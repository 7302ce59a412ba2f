// Numbered file names written printf-style: "shots/plate_%04d.png" names
// plate_0000.png, plate_0001.png, ... A pattern holds exactly one %d, %Nd or
// %0Nd conversion in its file name; "%%" and a "%" that starts no conversion
// stand for a percent sign.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorlith {
namespace cli {

class FramePattern {
public:
    // Nothing when text holds no frame number conversion; throws
    // std::invalid_argument (naming the pattern) for a second one.
    static std::optional<FramePattern> parse(const std::string& text);

    const std::string& text() const { return text_; }
    std::string fileName(long frame) const;

    // The existing files in the pattern's folder that it names, ordered by
    // their number (any number of digits is accepted).
    struct Match {
        long number;
        std::string path;
    };
    std::vector<Match> existingFiles() const;

private:
    std::string text_;
    std::string folder_;  // the pattern's folder ("" for the current one)
    std::string prefix_;  // file name part before the number, with %% resolved
    std::string suffix_;  // and after it
    int width_ = 0;
    bool zeroPad_ = false;
};

// Orders names as people count: "frame2" before "frame10".
bool naturalLess(const std::string& a, const std::string& b);

}  // namespace cli
}  // namespace vorlith
