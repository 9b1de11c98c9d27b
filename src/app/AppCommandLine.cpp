/*
 * Reads the installer's command line into CAppCommandLine and then copies the result into the
 * application object. ParseCommandLine passes each argument, with its "/" or "-" prefix removed
 * when it is an option word, to ParseParam. An option that takes a value stays pending until a
 * plain argument follows, and TakeValue checks that value and stores it. Only the first problem
 * found is kept. ApplyTo then either reports that problem or the help and stops start-up, or it
 * copies every setting into CInstallZAVROApp; it must run after parsing.
 */
#include "app/AppCommandLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "app/InstallZAVROApp.h"
#include "app/ReminderKey.h"
#include "app/UserMessage.h"
#include "strings/MfcHelper.h"
#include "strings/StringIds.h"
#include "strings/TextFormat.h"

namespace {

// One option key: the uppercase prefix that selects the option, and whether a plain argument after
// it is its value.
struct OptionKey {
    const char* key;
    CAppCommandLine::Option option;
    bool takesValue;
};

// Compared in this order; the first key that equals the start of the option wins.
constexpr OptionKey kKeys[] = {
    {"I", CAppCommandLine::kInstallDir, true},
    {"NL", CAppCommandLine::kNoLaunch, false},
    {"PROXYS", CAppCommandLine::kProxyServer, true},
    {"PROXYPO", CAppCommandLine::kProxyPort, true},
    {"PROXYU", CAppCommandLine::kProxyUser, true},
    {"PROXYPA", CAppCommandLine::kProxyPassword, true},
    {"PROXYA", CAppCommandLine::kProxyAuthType, true},
    {"SVEN", CAppCommandLine::kVendor, true},
    {"SVER", CAppCommandLine::kVersion, true},
    {"P", CAppCommandLine::kPage, true},
    {"H", CAppCommandLine::kHelp, false},
    {"U", CAppCommandLine::kUpdate, false},
    {"NS", CAppCommandLine::kClearReminder, false},
    {"F", CAppCommandLine::kFinish, false},
    {"Q", CAppCommandLine::kUnattended, false},
    {"RAVENRING", CAppCommandLine::kRavenringChoice, true},
};

constexpr uint32_t kExitInvalidCommandLine = 1639;

// Only text is uppercased, so keys must be written in uppercase. A text shorter than the key
// fails, and a longer one matches if it starts with the key.
bool StartsWithIgnoringCase(const std::string& text, const char* key) {
    size_t i = 0;
    for (; key[i]; ++i) {
        if (i >= text.size()) return false;
        if (std::toupper(static_cast<unsigned char>(text[i])) != key[i]) return false;
    }
    return true;
}

// Text that is all blanks, or empty, gives an empty string; otherwise blanks are cut at both ends.
std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A whole base-10 number (a sign, digits) that fits the range; nothing else around it.
std::optional<long long> ReadWholeNumber(const std::string& text, long long lowest, long long highest) {
    // "+8080" gives 8080; "", "-", "80a" and " 80" are refused. strtoll sets ERANGE on a value
    // beyond long long, and that value is refused too.
    if (text.empty()) return std::nullopt;
    const size_t digits = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (digits == text.size() || text.find_first_not_of("0123456789", digits) != std::string::npos)
        return std::nullopt;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < lowest || value > highest) return std::nullopt;
    return value;
}

// Options whose value may be empty: an empty vendor or version changes nothing, and a proxy user,
// password or scheme may be empty. Every other value is missing when it is empty.
bool MayBeEmpty(int32_t option) {
    switch (option) {
        case CAppCommandLine::kVendor:
        case CAppCommandLine::kVersion:
        case CAppCommandLine::kProxyUser:
        case CAppCommandLine::kProxyPassword:
        case CAppCommandLine::kProxyAuthType:
            return true;
        default:
            return false;
    }
}

bool EqualsIgnoringCase(const std::string& text, const char* word) {
    return text.size() == std::char_traits<char>::length(word) && StartsWithIgnoringCase(text, word);
}

// kNone and any code not in the table take no value.
bool TakesValue(int32_t option) {
    for (const auto& key : kKeys) {
        if (key.option == option) return key.takesValue;
    }
    return false;
}

// The line as it was written, without its end ("\n" or "\r\n"); empty at the end of input.
std::string FirstInputLine(std::istream& input) {
    std::string line;
    std::getline(input, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// A path that cannot be checked counts as absent, so the word stays an option.
bool PathExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

CAppCommandLine::CAppCommandLine(const std::string& installDir) : m_strInstallDir(installDir) {}

// "/?" and "-?" reach here as "?", and "--help" as "-help", in any case.
CAppCommandLine::Option CAppCommandLine::MatchOption(const std::string& text) {
    // The ways other programs are asked for their help: "/?", "-?" and "--help".
    if (text == "?" || EqualsIgnoringCase(text, "-HELP")) return kHelp;
    for (const auto& key : kKeys) {
        if (StartsWithIgnoringCase(text, key.key)) return key.option;
    }
    return kNone;
}

// Each word goes through the same IsOptionWord test as in parsing, so a path such as "/usr" is
// never mistaken for an option.
bool CAppCommandLine::AsksForUnattended(const std::vector<std::string>& arguments) {
    for (const std::string& word : arguments) {
        std::string option;
        if (IsOptionWord(word, option) && MatchOption(option) == kUnattended) return true;
    }
    return false;
}

bool CAppCommandLine::IsOptionWord(const std::string& word, std::string& optionText) {
    if (word.empty() || (word[0] != '/' && word[0] != '-')) return false;
    // On this system absolute paths begin with "/", and /I takes one: a word with a second "/"
    // ("/home/me/zavro") or one that names an existing path ("/usr") is a path, never an option.
    if (word[0] == '/' && (word.find('/', 1) != std::string::npos || PathExists(word))) return false;
    optionText = word.substr(1);
    return true;
}

// The prefix is stripped only from words that IsOptionWord accepts; every other word goes to
// ParseParam as it was written.
void CAppCommandLine::ParseCommandLine(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string optionText;
        // "-" would be an option word without a name; after /PROXYPASSWORD it is the value that
        // stands for the first line of standard input.
        const bool passwordOnInput =
            m_nPendingOption == kProxyPassword && arguments[i] == kStandardInputValue;
        const bool isFlag = !passwordOnInput && IsOptionWord(arguments[i], optionText);
        // Set so that ParseParam can name the option exactly as the user wrote it.
        m_strWord = arguments[i];
        ParseParam(isFlag ? optionText : arguments[i], isFlag, i + 1 == arguments.size());
    }
    // After the loop, a direct call to ParseParam falls back to "/" plus the option text.
    m_strWord.clear();
    // Catches a value-taking option as the last word, as in "/I".
    CheckPendingValue();
}

void CAppCommandLine::NoteProblem(Problem problem, const std::string& option, const std::string& value) {
    if (m_nProblem != kValid) return;  // the first one is what the user hears about
    m_nProblem = problem;
    m_strProblemOption = option;
    m_strProblemValue = value;
}

void CAppCommandLine::CheckPendingValue() {
    // An option that takes no value never counts as missing one.
    if (TakesValue(m_nPendingOption) && !m_bPendingValueSeen) NoteProblem(kMissingValue, m_strPendingOption);
}

void CAppCommandLine::ParseParam(const std::string& param, bool isFlag, bool /*isLast*/) {
    if (isFlag) {
        // With no word in hand, "/" plus the text rebuilds the written form, so "I" is shown as
        // "/I".
        const std::string written = m_strWord.empty() ? "/" + param : m_strWord;
        const Option option = MatchOption(param);
        if (option == kNone) {
            // The earlier pending option is left unchanged, so a plain argument after the unknown
            // option can still become its value.
            NoteProblem(kUnknownOption, written);
            return;
        }
        // "/I /Q" notes the missing value of /I before /Q replaces it as pending.
        CheckPendingValue();
        m_nPendingOption = option;
        m_strPendingOption = written;
        m_bPendingValueSeen = false;
        switch (option) {
            case kNoLaunch:
                m_bNoLaunch = true;
                break;
            case kHelp:
                m_bHelp = true;
                break;
            case kUpdate:
                m_bUpdate = true;
                break;
            case kClearReminder:
                m_bClearReminder = true;
                break;
            case kFinish:
                m_bFinish = true;
                break;
            case kUnattended:
                m_bUnattended = true;
                break;
            default:
                break;
        }
        return;
    }

    // A plain argument after an option that takes no value, or before any option, is ignored.
    // Clearing the pending option makes later plain arguments ignored as well.
    if (!TakesValue(m_nPendingOption)) {
        m_nPendingOption = kNone;
        return;
    }
    // The pending option stays: of several plain arguments after one option the last one wins.
    m_bPendingValueSeen = true;
    TakeValue(param);
}

void CAppCommandLine::TakeValue(const std::string& param) {
    const std::string value = Trim(param);
    // An empty or blank value is missing, except for the options listed in MayBeEmpty.
    if (value.empty() && !MayBeEmpty(m_nPendingOption)) {
        NoteProblem(kMissingValue, m_strPendingOption);
        return;
    }
    switch (m_nPendingOption) {
        case kInstallDir:
            // A relative folder would be made in whatever folder the installer was started from.
            if (value.front() != '/') {
                NoteProblem(kNotAFullPath, m_strPendingOption, value);
                return;
            }
            m_strInstallDir = value;
            break;
        case kProxyServer:
            m_strProxyServer = value;
            m_bProxyServerGiven = true;
            break;
        case kProxyPort:
            // The text is kept as written, so "+8080" is stored with its sign.
            if (!ReadWholeNumber(value, 1, 65535)) {
                NoteProblem(kNotAPort, m_strPendingOption, value);
                return;
            }
            m_strProxyPort = value;
            break;
        case kProxyUser:
            m_strProxyUser = value;
            m_bProxyUserGiven = true;
            break;
        case kProxyPassword:
            // This compares the untrimmed argument with "-". The password line itself is read only
            // in ApplyTo.
            m_bProxyPasswordOnInput = param == kStandardInputValue;
            m_strProxyPassword = m_bProxyPasswordOnInput ? std::string() : value;
            break;
        case kProxyAuthType:
            m_strProxyAuthType = value;
            break;
        case kVendor:
            m_strVendor = value;
            break;
        case kVersion:
            m_strVersion = value;
            break;
        case kPage:
            // Any int32_t is accepted, including negatives and 0. A refused value leaves the
            // earlier page in place.
            if (const auto page = ReadWholeNumber(value, INT32_MIN, INT32_MAX)) {
                m_nPage = static_cast<int32_t>(*page);
            } else {
                NoteProblem(kNotANumber, m_strPendingOption, value);
            }
            break;
        case kRavenringChoice:
            // The value is checked after trimming, so " 1 " is accepted and "yes" is refused.
            if (value == "1" || value == "0") {
                m_optRavenringChoice = value == "1";
            } else {
                NoteProblem(kNotAChoice, m_strPendingOption, value);
            }
            break;
        default:
            break;
    }
}

std::string CAppCommandLine::ProblemText() const {
    uint32_t id = 0;
    switch (m_nProblem) {
        case kValid:
            return {};
        case kUnknownOption:
            id = IDS_UNKNOWN_OPTION;
            break;
        case kMissingValue:
            id = IDS_MISSING_VALUE;
            break;
        case kNotANumber:
            id = IDS_NOT_A_NUMBER;
            break;
        case kNotAPort:
            id = IDS_NOT_A_PORT;
            break;
        case kNotAFullPath:
            id = IDS_NOT_A_FULL_PATH;
            break;
        case kNotAChoice:
            id = IDS_NOT_A_CHOICE;
            break;
    }
    // The option as written and the refused value fill the placeholders of the problem text, which
    // is then placed into the general invalid-command-line text.
    const std::string problem =
        zavro::strings::FillPlaceholders(MfcHelper::LoadText(id), {m_strProblemOption, m_strProblemValue});
    return zavro::strings::FillPlaceholders(MfcHelper::LoadText(IDS_COMMAND_LINE_INVALID), {problem});
}

bool CAppCommandLine::ApplyTo(CInstallZAVROApp& app) const {
    // The help takes precedence over any problem found: the help message is shown, and no exit
    // code is set here.
    if (m_bHelp) {
        zavro::app::ShowUserMessage(MfcHelper::LoadText(IDS_HELP_TEXT),
                                    zavro::app::UserMessageIcon::Question);
        return false;
    }
    if (!IsValid()) {
        // An unattended run has no window, so the problem goes out as one line with the exit code.
        if (m_bUnattended) {
            zavro::app::PrintFailureLine(ProblemText() + " " + MfcHelper::LoadText(IDS_SEE_HELP),
                                         kExitInvalidCommandLine);
        } else {
            zavro::app::ShowUserMessage(ProblemText() + "\n\n" + MfcHelper::LoadText(IDS_HELP_TEXT),
                                        zavro::app::UserMessageIcon::Exclamation);
        }
        app.m_nExitCode = kExitInvalidCommandLine;
        return false;
    }
    // /Finish overrides any /PAGE value.
    app.m_nStartPage = m_bFinish ? 5 : m_nPage;
    app.m_bUpdateMode = m_bUpdate;
    app.m_strProxyServer = m_strProxyServer;
    app.m_bProxyServerGiven = m_bProxyServerGiven;
    app.m_strProxyPort = m_strProxyPort;
    app.m_strProxyUser = m_strProxyUser;
    app.m_bProxyUserGiven = m_bProxyUserGiven;
    // The line is read here, on each call, so the password never stays in this object.
    app.m_strProxyPassword = m_bProxyPasswordOnInput ? FirstInputLine(std::cin) : m_strProxyPassword;
    app.m_strProxyAuthType = m_strProxyAuthType;

    const std::string& path = app.m_strProgramPath;
    // With no "/" in the path, find_last_of gives npos, and npos + 1 is 0, so the whole path is
    // the file name. "/opt/x/InstallBeta" gives "InstallBeta", which contains "beta" once
    // lowercased.
    const std::string fileName = path.substr(path.find_last_of('/') + 1);
    if (LowerCase(fileName).find("beta") != std::string::npos) {
        MfcHelper::LoadStringSafely(IDS_VENDOR_BETA, app.m_strVendor);
    }
    // A vendor given on the command line still overrides the beta vendor; an empty one keeps it.
    if (!m_strVendor.empty()) app.m_strVendor = m_strVendor;
    if (!m_strVersion.empty()) app.m_strVersion = m_strVersion;
    app.m_strInstallDir = m_strInstallDir;
    // Clearing the reminder is a side effect, carried out only once the command line is valid.
    if (m_bClearReminder) zavro::app::ClearReminder();
    app.m_bNoLaunch = m_bNoLaunch;
    app.m_bUnattended = m_bUnattended;
    // Update and finish runs do not ask for elevation; every other run does.
    app.m_bNeedsElevation = !m_bUpdate && !m_bFinish;
    app.m_optRavenringChoice = m_optRavenringChoice;
    return true;
}
