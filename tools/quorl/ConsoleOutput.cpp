#include "ConsoleOutput.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TerminalText.h"
#include "platform/Utf.h"
#include "quorl/quorl.h"

namespace {
bool g_progressShown = false;
uint64_t g_lastPercent = 0;
uint32_t g_unknownTotalBytes = 0;  // bytes of a download without a known size, not yet shown
bool g_verbose = false;
struct Record {
    int32_t level;
    std::string text;
};
std::vector<Record> g_records;  // error records, each with the verbose record that follows it
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
}

const char* LevelTag(int32_t level) {
    switch (level) {
        case 1:
            return "ERR";
        case 2:
            return "TRA";
        case 3:
            return "VER";
        default:
            return "???";
    }
}
}  // namespace

extern "C" uint8_t PrintProgress(void*, const char16_t*, int32_t state, int32_t total, uint32_t current,
                                 int32_t*) {
    if (g_interrupted) return 0;
    // Only downloading calls carry byte counts; the final call reports the outcome instead.
    if (state != 0) {
        EndProgressLine();
        return 1;
    }
    // On a terminal the line is redrawn; into a file or pipe a line is written every 25%.
    static const bool terminal = ::isatty(STDERR_FILENO) != 0;
    if (total > 0) {
        // Redrawn when the percentage moves, so a large file does not flood the terminal.
        uint64_t percent = uint64_t{current} * 100 / static_cast<uint64_t>(total);
        if (!terminal) percent -= percent % 25;
        if (g_progressShown && percent == g_lastPercent) return 1;
        g_lastPercent = percent;
        std::fprintf(stderr,
                     terminal ? "\rquorl: %u of %d bytes (%llu%%)" : "quorl: %u of %d bytes (%llu%%)\n",
                     current, total, static_cast<unsigned long long>(percent));
    } else if (terminal) {
        std::fprintf(stderr, "\rquorl: %u bytes", current);
    } else {
        g_unknownTotalBytes = current;  // told once, when the download ends
        return 1;
    }
    g_progressShown = true;
    return 1;
}

void EndProgressLine() {
    if (g_unknownTotalBytes > 0) std::fprintf(stderr, "quorl: %u bytes\n", g_unknownTotalBytes);
    g_unknownTotalBytes = 0;
    if (g_progressShown && ::isatty(STDERR_FILENO)) std::fputc('\n', stderr);
    g_progressShown = false;
}

extern "C" int32_t PrintLogRecord(int32_t level, const char16_t*, const char16_t* context,
                                  const char16_t* message) {
    const std::string text = zavro::platform::Utf16ToUtf8(message);
    // An error record, and the detail the client may log right after one (a loader's reason).
    if (level == 1 || (level == 3 && !g_records.empty() && g_records.back().level == 1))
        g_records.push_back({level, text});
    if (!g_verbose) return 0;
    EndProgressLine();
    std::fprintf(stderr, "%s %s: %s\n", LevelTag(level), zavro::platform::Utf16ToUtf8(context).c_str(),
                 text.c_str());
    return 0;
}

void SetVerbose(bool verbose) {
    g_verbose = verbose;
}

void CancelOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool CancelRequested() {
    return g_interrupted != 0;
}

void PrintFailureCause() {
    QuorlFailureInfo failure{};
    failure.size = sizeof failure;
    if (!QuorlLastFailure(&failure)) return;
    const std::string target = zavro::platform::Utf16ToUtf8(failure.target);
    std::string cause = zavro::platform::Utf16ToUtf8(failure.text);
    if (failure.kind == QUORL_FAILURE_HTTP_STATUS)
        cause =
            "the service answered " + std::to_string(failure.httpStatus) + (cause.empty() ? "" : " " + cause);
    if (!target.empty() && cause.find(target) == std::string::npos) cause += " (" + target + ")";
    if (failure.retryAfterSeconds > 0)
        cause += "; it asks to be tried again in " + std::to_string(failure.retryAfterSeconds) + " seconds";
    // Parts of the cause come from the network: no control character reaches the terminal.
    for (char& c : cause) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    std::fprintf(stderr, "quorl: cause: %s\n", cause.c_str());
}

int ReportFailure(uint32_t status) {
    EndProgressLine();
    if (g_interrupted) {
        std::fprintf(stderr, "quorl: cancelled; nothing was kept of the transfer\n");
    } else if (!g_verbose) {
        bool told = false;
        for (size_t i = 0; i < g_records.size(); ++i) {
            if (g_records[i].level != 1) continue;
            const bool detailed = i + 1 < g_records.size() && g_records[i + 1].level != 1;
            const auto line =
                TerminalText(g_records[i].text, detailed ? g_records[i + 1].text : std::string());
            if (!line) continue;
            std::fprintf(stderr, "quorl: %s\n", line->c_str());
            told = true;
        }
        if (!told) {
            std::fprintf(stderr, g_records.empty()
                                     ? "quorl: the operation failed without giving a reason\n"
                                     : "quorl: the request failed; --verbose shows every step\n");
        }
    }
    PrintFailureCause();
    std::fprintf(stderr, "quorl: failed, status %u\n", status);
    return 1;
}
