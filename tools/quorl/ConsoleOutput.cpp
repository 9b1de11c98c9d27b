#include "ConsoleOutput.h"

#include <cstdio>
#include <string>

#include "Utf.h"

namespace {
bool g_progressShown = false;
uint64_t g_lastPercent = 0;

const char* LevelTag(int32_t level) {
    switch (level) {
        case 1: return "ERR";
        case 2: return "TRA";
        case 3: return "VER";
        default: return "???";
    }
}
}  // namespace

extern "C" uint8_t PrintProgress(void*, const char16_t*, int32_t state, int32_t total, uint32_t current, int32_t*) {
    // Only downloading calls carry byte counts; the final call reports the outcome instead.
    if (state != 0) {
        EndProgressLine();
        return 1;
    }
    if (total > 0) {
        // Redrawn when the percentage moves, so a large file does not flood the terminal.
        const uint64_t percent = uint64_t {current} * 100 / static_cast<uint64_t>(total);
        if (g_progressShown && percent == g_lastPercent) return 1;
        g_lastPercent = percent;
        std::fprintf(stderr, "\rquorl: %u of %d bytes (%llu%%)", current, total,
                     static_cast<unsigned long long>(percent));
    } else {
        std::fprintf(stderr, "\rquorl: %u bytes", current);
    }
    g_progressShown = true;
    return 1;
}

void EndProgressLine() {
    if (g_progressShown) std::fputc('\n', stderr);
    g_progressShown = false;
}

extern "C" int32_t PrintLogRecord(int32_t level, const char16_t*, const char16_t* context, const char16_t* message) {
    EndProgressLine();
    std::fprintf(stderr, "%s %s: %s\n", LevelTag(level), zavro::platform::Utf16ToUtf8(context).c_str(),
                 zavro::platform::Utf16ToUtf8(message).c_str());
    return 0;
}
