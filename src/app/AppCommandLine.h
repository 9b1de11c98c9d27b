#pragma once
// The installer's command-line options, read one argument at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CInstallZAVROApp;

class CAppCommandLine {
public:
    // Option codes, in the order their keys are compared.
    enum Option : int32_t {
        kNone = -1,
        kInstallDir = 0,   // "I"       /I folder
        kNoLaunch,         // "NL"      /NL
        kProxyServer,      // "PROXYS"  /PROXYSERVER address
        kProxyPort,        // "PROXYPO" /PROXYPORT number
        kProxyUser,        // "PROXYU"  /PROXYUSER name
        kProxyPassword,    // "PROXYPA" /PROXYPASSWORD text
        kProxyAuthType,    // "PROXYA"  /PROXYAUTHTYPE scheme
        kVendor,           // "SVEN"    /SVEN vendor
        kVersion,          // "SVER"    /SVER version
        kPage,             // "P"       /PAGE number
        kHelp,             // "H"       /H
        kUpdate,           // "U"       /U
        kClearReminder,    // "NS"      /NS
        kFinish,           // "F"       /Finish
        kUnattended,       // "Q"       /Q: install without a window
        kRavenringChoice,  // "RAVENRING" /RAVENRING 1|0: only store the Ravenring choice
    };

    // The value of /PROXYPASSWORD that stands for the first line of standard input, so that the
    // password need not show on a command line, where every user of the machine can read it.
    static constexpr const char* kStandardInputValue = "-";

    // Why a command line cannot be used; the first problem found counts.
    enum Problem : int32_t {
        kValid = 0,
        kUnknownOption,  // an option that matches no key
        kMissingValue,   // an option that takes a value, without one (or with an empty one)
        kNotANumber,     // /PAGE with a value that is not a whole number
        kNotAPort,       // /PROXYPORT with a value that is not a port number from 1 to 65535
        kNotAFullPath,   // /I with a folder that does not begin with "/"
        kNotAChoice,     // /RAVENRING with a value other than 1 or 0
    };

    // The install folder starts as the application's current one (the default folder).
    explicit CAppCommandLine(const std::string& installDir);

    // Reads every argument (argv without the program name) in order.
    void ParseCommandLine(const std::vector<std::string>& arguments);

    // One argument: for an option, param is the text after its "/" or "-".
    void ParseParam(const std::string& param, bool isFlag, bool isLast);

    // Copies the results into the application object, reading the proxy password from standard
    // input when the command line asked for that; false when start-up must end: after the help,
    // or after telling the user what is wrong with the command line (the help box with the
    // problem above it, or in an unattended run one line on standard error), with the exit code
    // 1639 in the application object. Nothing else is done then.
    bool ApplyTo(CInstallZAVROApp& app) const;

    bool IsValid() const { return m_nProblem == kValid; }
    // What is wrong, in the user's language; empty when the command line is valid.
    std::string ProblemText() const;

    // The key that an option text selects; kNone when it matches none.
    static Option MatchOption(const std::string& text);
    // Whether a command-line word is an option, and the option text without its prefix. A word
    // that begins with "/" and holds a further "/" or names an existing path is a plain argument.
    static bool IsOptionWord(const std::string& word, std::string& optionText);
    // Whether the words ask for an installation without a window (/Q), known before they are read
    // in full: for what start-up does before that.
    static bool AsksForUnattended(const std::vector<std::string>& arguments);

    int32_t m_nPendingOption = kNone;
    int32_t m_nPage = 0;
    bool m_bNoLaunch = false;
    bool m_bHelp = false;
    std::string m_strInstallDir;
    bool m_bProxyServerGiven = false;
    std::string m_strProxyServer;
    std::string m_strProxyPort = "8080";
    bool m_bProxyUserGiven = false;
    std::string m_strProxyUser;
    std::string m_strProxyPassword;
    bool m_bProxyPasswordOnInput = false;  // "/PROXYPASSWORD -"
    std::string m_strProxyAuthType = "BASIC";
    bool m_bUpdate = false;
    std::string m_strVendor;
    std::string m_strVersion;
    bool m_bClearReminder = false;
    bool m_bFinish = false;
    bool m_bUnattended = false;
    std::optional<bool> m_optRavenringChoice;  // /RAVENRING: join (1) or not (0)
    Problem m_nProblem = kValid;
    std::string m_strProblemOption;  // the option as it was written
    std::string m_strProblemValue;

private:
    void NoteProblem(Problem problem, const std::string& option, const std::string& value = {});
    // A pending option that takes a value and has not got one yet is missing it.
    void CheckPendingValue();
    // Records the value of the pending option, or why it cannot be used.
    void TakeValue(const std::string& param);

    std::string m_strWord;           // the argument being read, as it was written
    std::string m_strPendingOption;  // the pending option as it was written
    bool m_bPendingValueSeen = false;
};
