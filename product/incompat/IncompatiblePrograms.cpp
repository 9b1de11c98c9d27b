// The reference incompatibility library: checks the machine for the programs of incompats.dat.

#include "incompat/IncompatiblePrograms.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "IncompatsData.h"
#include "ProcessVerdict.h"
#include "SystemProbes.h"
#include "platform/LoginAccounts.h"
#include "platform/Utf.h"

namespace {

using zavro::platform::Utf16ToUtf8;
using zavro::platform::Utf8ToUtf16;

// The callback set by SetIncompatLoggingCallback. It is atomic so another thread can replace it
// without a lock, and Log loads it once per message.
std::atomic<IncompatLoggingCallback> g_callback{nullptr};

// The format attribute makes the compiler check each call's arguments against its format string,
// as for printf.
void Log(int32_t level, const char* context, const char* format, ...) __attribute__((format(printf, 3, 4)));

void Log(int32_t level, const char* context, const char* format, ...) {
    const IncompatLoggingCallback callback = g_callback.load();
    // With no callback set, nothing is formatted or converted.
    if (!callback) return;
    char message[2048];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a message longer than 2047 bytes and still ends it with NUL.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The UTF-16 strings are temporaries that live only until the callback returns.
    callback(level, u"IncompatiblePrograms", Utf8ToUtf16(context).c_str(), Utf8ToUtf16(message).c_str());
}

// The first running process that shows the program is present: called one of its process names
// and judged its own. Every process of such a name that is not is logged with the reason.
std::string RunningProcessOf(const incompat::ProgramSigns& program,
                             const std::vector<incompat::RunningProcess>& processes, uid_t firstLoginUid) {
    // Names are tried in data-file order, and the first process that counts ends the search, so
    // later processes are neither judged nor logged.
    for (const std::string& name : program.processes) {
        for (const incompat::RunningProcess& process : processes) {
            // JudgeProcess expects a process already called the name, which this check ensures.
            if (!incompat::IsProcessCalled(process, name)) continue;
            const incompat::ProcessVerdict verdict = incompat::JudgeProcess(process, program, firstLoginUid);
            if (verdict.counts) return "process " + name + " is running (" + verdict.reason + ")";
            Log(INCOMPAT_LOG_TRACE, "CheckForIncompatibles", "Ignored process %s for %s: %s.", name.c_str(),
                program.displayName.c_str(), verdict.reason.c_str());
        }
    }
    // An empty string means no counting process, which FindPresent reads as "no sign yet".
    return {};
}

// The names of the programs present, in data-file order.
std::vector<std::string> FindPresent(const std::vector<incompat::ProgramSigns>& programs) {
    // The packages, the process list and the first login uid are read once and shared by every
    // program.
    const std::set<std::string> packages = incompat::InstalledPackages();
    const std::vector<incompat::RunningProcess> processes = incompat::RunningProcesses();
    const uid_t firstLoginUid = zavro::platform::FirstLoginUid();
    std::vector<std::string> present;
    for (const incompat::ProgramSigns& program : programs) {
        std::string why;
        for (const std::string& p : program.packages) {
            // Only the first installed package sets the reason.
            if (why.empty() && packages.count(p)) why = "package " + p + " is installed";
        }
        // Processes are judged only when no package was found, so a program found by package logs
        // no ignored processes.
        if (why.empty()) why = RunningProcessOf(program, processes, firstLoginUid);
        for (const std::string& p : program.paths) {
            if (why.empty() && incompat::PathExists(p)) why = p + " exists";
        }
        if (why.empty()) continue;
        Log(INCOMPAT_LOG_TRACE, "CheckForIncompatibles", "Found %s: %s.", program.displayName.c_str(),
            why.c_str());
        present.push_back(program.displayName);
    }
    return present;
}

}  // namespace

extern "C" INCOMPAT_API void SetIncompatLoggingCallback(IncompatLoggingCallback callback) {
    g_callback.store(callback);
}

extern "C" INCOMPAT_API uint8_t CheckForIncompatibles(const char16_t* dataFile, char16_t* buffer,
                                                      int32_t bufferChars) {
    try {
        // Without a usable buffer, 0 is returned and nothing is written.
        if (!buffer || bufferChars <= 0) return 0;
        // Emptied first so every later return leaves a terminated string.
        buffer[0] = u'\0';
        const std::string path = Utf16ToUtf8(dataFile);
        std::vector<incompat::ProgramSigns> programs;
        std::string error;
        // An unreadable data file returns 0 just as a clean machine does; only the log tells them
        // apart.
        if (!incompat::ReadIncompatsData(path, programs, error)) {
            Log(INCOMPAT_LOG_ERROR, "CheckForIncompatibles", "Cannot read the incompatibility data: %s",
                error.c_str());
            return 0;
        }
        std::u16string answer;
        bool found = false;
        for (const std::string& name : FindPresent(programs)) {
            // Example: "ClamAV" then "Sophos" build "ClamAV;Sophos".
            const std::u16string piece = (answer.empty() ? u"" : u";") + Utf8ToUtf16(name);
            // The +1 keeps room for the NUL. Example: bufferChars 10, answer "ClamAV" (6) and
            // piece ";Sophos" (7) give 14 > 10, so Sophos is logged and skipped, while a later
            // shorter name may still fit.
            if (answer.size() + piece.size() + 1 > static_cast<size_t>(bufferChars)) {
                Log(INCOMPAT_LOG_ERROR, "CheckForIncompatibles", "No room left to report %s.", name.c_str());
                continue;
            }
            answer += piece;
            found = true;
        }
        // The check above keeps answer below bufferChars, so the terminator fits.
        std::copy(answer.begin(), answer.end(), buffer);
        buffer[answer.size()] = u'\0';
        Log(INCOMPAT_LOG_VERBOSE, "CheckForIncompatibles", "Checked %zu programs of %s; %s.", programs.size(),
            path.c_str(), found ? "interfering programs found" : "none found");
        return found ? 1 : 0;
    } catch (...) {
        // Any exception ends in an empty answer and 0, so none crosses the C interface.
        if (buffer && bufferChars > 0) buffer[0] = u'\0';
        return 0;
    }
}
