#pragma once
// The installer's command-line options, read one argument at a time.

#include <cstdint>
#include <string>
#include <vector>

class CInstallZAVROApp;

class CAppCommandLine {
public:
    // Option codes, in the order their keys are compared.
    enum Option : int32_t {
        kNone = -1,
        kInstallDir = 0,  // "I"       /I folder
        kNoLaunch,        // "NL"      /NL
        kProxyServer,     // "PROXYS"  /PROXYSERVER address
        kProxyPort,       // "PROXYPO" /PROXYPORT number
        kProxyUser,       // "PROXYU"  /PROXYUSER name
        kProxyPassword,   // "PROXYPA" /PROXYPASSWORD text
        kProxyAuthType,   // "PROXYA"  /PROXYAUTHTYPE scheme
        kVendor,          // "SVEN"    /SVEN vendor
        kVersion,         // "SVER"    /SVER version
        kPage,            // "P"       /PAGE number
        kHelp,            // "H"       /H
        kUpdate,          // "U"       /U
        kClearReminder,   // "NS"      /NS
        kFinish,          // "F"       /Finish
        kUnattended,      // "Q"       /Q: install without a window
    };

    // The value of /PROXYPASSWORD that stands for the first line of standard input, so that the
    // password need not show on a command line, where every user of the machine can read it.
    static constexpr const char* kStandardInputValue = "-";

    // The install folder starts as the application's current one (the default folder).
    explicit CAppCommandLine(const std::string& installDir);

    // Reads every argument (argv without the program name) in order.
    void ParseCommandLine(const std::vector<std::string>& arguments);

    // One argument: for an option, param is the text after its "/" or "-".
    void ParseParam(const std::string& param, bool isFlag, bool isLast);

    // Copies the results into the application object, reading the proxy password from standard
    // input when the command line asked for that; false when start-up must end (help shown).
    bool ApplyTo(CInstallZAVROApp& app) const;

    // The key that an option text selects; kNone when it matches none.
    static Option MatchOption(const std::string& text);
    // Whether a command-line word is an option, and the option text without its prefix. A word
    // that begins with "/" and holds a further "/" or names an existing path is a plain argument.
    static bool IsOptionWord(const std::string& word, std::string& optionText);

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
};
