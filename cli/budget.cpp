#include "budget.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

#include <glarion/imagefile.h>

namespace cli {

namespace {

// Peak memory of one picture through the tool over its pixel count, with
// room to spare: measured at most 15.6 bytes a pixel for every pair of input
// and output formats but WebP output, alpha channel and a second picture
// (alphablend) included: the bitmap and the work buffer share 3 bytes a
// pixel, an operation's result takes 3 more, the alpha channel 1 and the
// TIFF codec's whole-picture strips the rest. libwebp's encoder holds a
// 32-bit copy and its own planes, 33 bytes a pixel with alpha.
constexpr int64_t kBytesPerPixel = 20;
constexpr int64_t kWebpBytesPerPixel = 40;

// The memory limit of this process's control group (cgroup v2), or 0.
int64_t ControlGroupLimit() {
    std::ifstream self("/proc/self/cgroup");
    std::string line, group;
    while (std::getline(self, line))
        if (line.rfind("0::", 0) == 0) group = line.substr(3);
    if (group.empty()) return 0;
    std::ifstream limit("/sys/fs/cgroup" + group + "/memory.max");
    int64_t bytes = 0;
    return limit >> bytes ? bytes : 0;  // "max" reads as no number
}


}  // namespace

void TMemoryBudget::Acquire(int64_t Cost) {
    std::unique_lock<std::mutex> hold(FLock);
    FFreed.wait(hold, [&] { return FHolders == 0 || FHeld + Cost <= FBytes; });
    FHeld += Cost;
    ++FHolders;
}

void TMemoryBudget::Release(int64_t Cost) {
    {
        std::lock_guard<std::mutex> hold(FLock);
        FHeld -= Cost;
        --FHolders;
    }
    FFreed.notify_all();
}

int64_t DefaultMemoryBudget() {
    int64_t total = int64_t{::sysconf(_SC_PHYS_PAGES)} * ::sysconf(_SC_PAGE_SIZE);
    const int64_t group = ControlGroupLimit();
    if (group > 0 && (total <= 0 || group < total)) total = group;
    return std::max<int64_t>(total / 2, int64_t{1} << 20);
}

int64_t ParseMemorySize(const std::string& Text, const std::string& Token) {
    const std::string why = "expected a size such as 512M or 2G, at least 1M";
    const size_t end = std::min(Text.find_first_not_of("0123456789."), Text.size());
    std::string unit = Text.substr(end);
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::toupper(c); });
    if (unit.ends_with("IB")) unit.resize(unit.size() - 2);
    else if (unit.ends_with("B")) unit.pop_back();
    const size_t at = unit.empty() ? 0 : std::string("KMGT").find(unit);
    if (end == 0 || unit.size() > 1 || at == std::string::npos) BadToken(Token, why);
    const size_t power = unit.empty() ? 0 : at + 1;
    const double bytes = ParseReal(Text.substr(0, end), Token) * std::pow(1024.0, static_cast<double>(power));
    if (!(bytes >= double(1 << 20) && bytes <= 0x1p62)) BadToken(Token, why);
    return static_cast<int64_t>(bytes);
}

int64_t BytesPerPixel(const std::string& Out, const std::string& Format) {
    std::string format = Format;
    if (format.empty()) {
        const size_t dot = Out.rfind('.'), slash = Out.rfind('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) format = Out.substr(dot + 1);
    }
    std::transform(format.begin(), format.end(), format.begin(), [](unsigned char c) { return std::tolower(c); });
    return format == "webp" ? kWebpBytesPerPixel : kBytesPerPixel;
}

int64_t PictureCost(const std::string& In, const std::string& Out, const std::string& Format,
                    const std::vector<TParsedToken>& Tokens, int64_t MaxPixels) {
    int64_t width = 0, height = 0;
    if (!imagefile::ReadDeclaredSize(In, width, height) || width <= 0 || height <= 0) return 0;
    double peak = double(width) * double(height);
    // The sizes the tokens that may enlarge the picture make, up to the
    // first past MaxPixels or a side past 32 bits (the run stops there), so
    // that the sides stay within 32 bits and their products within 63.
    for (const auto& t : Tokens) {
        if (width > INT32_MAX || height > INT32_MAX) break;
        if (!t.Entry->ResultSize) continue;
        const glarion::TPictureSize size = t.Entry->ResultSize(t.Args, width, height);
        const double pixels = double(size.Width) * double(size.Height);
        peak = std::max(peak, pixels);
        if (pixels > double(MaxPixels)) break;
        width = size.Width;
        height = size.Height;
    }
    return static_cast<int64_t>(std::min(peak, double(MaxPixels))) * BytesPerPixel(Out, Format);
}

}  // namespace cli
