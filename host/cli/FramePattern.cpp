// Numbered file name patterns and natural name order.
#include "FramePattern.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Paths.h"

namespace fs = std::filesystem;

namespace vorlith {
namespace cli {
namespace {

// The unsigned char cast keeps std::isdigit defined for bytes above 127, such as those in UTF-8
// names.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Scans only the file name once, appending each character to the prefix until the conversion is
// met and to the suffix after it; the folder part is kept as written. For example,
// "shots/plate_%04d.png" gives folder "shots", prefix "plate_", width 4 with zero padding, and
// suffix ".png".
std::optional<FramePattern> FramePattern::parse(const std::string& text)
{
    const fs::path path = pathOf(text);
    const std::string name = textOf(path.filename());
    FramePattern pattern;
    pattern.text_ = text;
    pattern.folder_ = textOf(path.parent_path());
    bool found = false;
    std::string* part = &pattern.prefix_;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            *part += name[i];
            continue;
        }
        if (i + 1 < name.size() && name[i + 1] == '%') {
            *part += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        // Zero padding is chosen only by a '0' directly after the '%'. That '0' also counts as the
        // first width digit, so "%04d" gives width 4.
        const bool zero = j < name.size() && name[j] == '0';
        std::size_t widthStart = j;
        while (j < name.size() && isDigit(name[j])) {
            ++j;
        }
        // After an unfinished conversion, only the '%' is added here. The digits that followed it
        // are appended as plain characters on the next passes of the loop.
        if (j >= name.size() || name[j] != 'd') {
            *part += '%';  // no conversion: a plain percent sign, as in "50%.png"
            continue;
        }
        if (found) {
            throw std::invalid_argument("\"" + text + "\": one frame number per name only");
        }
        const std::string width = name.substr(widthStart, j - widthStart);
        // Only the first three width digits are parsed, so std::stoi cannot overflow, and the
        // result is capped at 32. For example, "%0999999d" reads "099", which gives 99 and then
        // 32.
        pattern.width_ = width.empty() ? 0 : std::min(std::stoi(width.substr(0, 3)), 32);
        pattern.zeroPad_ = zero;
        found = true;
        part = &pattern.suffix_;
        // Moving i to the 'd' lets the loop's ++i step past it.
        i = j;
    }
    if (!found) {
        return std::nullopt;
    }
    return pattern;
}

// Numbers shorter than the width are padded and longer ones are kept whole. With width 4, frame 7
// becomes "0007" (or "   7" without zero padding), and frame 12345 stays "12345".
std::string FramePattern::fileName(long frame) const
{
    std::string number = std::to_string(frame);
    if (static_cast<int>(number.size()) < width_) {
        number.insert(0, std::size_t(width_) - number.size(), zeroPad_ ? '0' : ' ');
    }
    const std::string name = prefix_ + number + suffix_;
    return folder_.empty() ? name : textOf(pathOf(folder_) / pathOf(name));
}

std::vector<FramePattern::Match> FramePattern::existingFiles() const
{
    std::vector<Match> matches;
    std::error_code ec;
    const fs::path folder = folder_.empty() ? fs::path(".") : pathOf(folder_);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = textOf(it->path().filename());
        // The name must be longer than prefix plus suffix, so at least one character is left for
        // the number.
        if (name.size() <= prefix_.size() + suffix_.size() || name.compare(0, prefix_.size(), prefix_) != 0 ||
            name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) != 0) {
            continue;
        }
        std::string digits = name.substr(prefix_.size(), name.size() - prefix_.size() - suffix_.size());
        // Space padding as %4d writes it.
        digits.erase(0, digits.find_first_not_of(' '));
        // At most 9 digits are accepted, so std::stol fits even a 32-bit long. Any width matches:
        // "plate_7.png" and "plate_0007.png" both read as number 7.
        if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), isDigit)) {
            continue;
        }
        if (!it->is_regular_file(ec)) {
            continue;
        }
        const std::string path = folder_.empty() ? name : textOf(pathOf(folder_) / pathOf(name));
        matches.push_back({std::stol(digits), path});
    }
    // Files with the same number, such as plate_7 and plate_0007, are ordered by path so the
    // result does not depend on directory order.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.number != b.number ? a.number < b.number : naturalLess(a.path, b.path);
    });
    return matches;
}

// Runs of digits are compared as numbers and all other characters by their char value. For
// example, "frame2" against "frame10" compares "2" with "10": the shorter run is smaller, so the
// result is true.
bool naturalLess(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t iEnd = i;
            std::size_t jEnd = j;
            while (iEnd < a.size() && isDigit(a[iEnd])) {
                ++iEnd;
            }
            while (jEnd < b.size() && isDigit(b[jEnd])) {
                ++jEnd;
            }
            // Compare the numbers without their leading zeros: longer is larger.
            std::string x = a.substr(i, iEnd - i);
            std::string y = b.substr(j, jEnd - j);
            // When a run is all zeros, find_first_not_of gives npos, and the min keeps a single
            // "0". Runs equal in value, such as "07" and "7", compare equal and the scan moves on.
            x.erase(0, std::min(x.find_first_not_of('0'), x.size() - 1));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size() - 1));
            if (x.size() != y.size()) {
                return x.size() < y.size();
            }
            if (x != y) {
                return x < y;
            }
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    // When one name runs out, the one with less left sorts first, so a name that is a prefix of
    // the other comes before it. Equal names give false.
    return a.size() - i < b.size() - j;
}

}  // namespace cli
}  // namespace vorlith
