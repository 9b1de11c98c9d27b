#include "SecondAccount.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempFolder.h"
#include "platform/LoginAccounts.h"

extern char** environ;

namespace zavro::test {

namespace {

constexpr const char* kAccountName = "zavro-user";

std::optional<Account> Lookup() {
    const passwd* pw = ::getpwnam(kAccountName);
    if (!pw) return std::nullopt;
    return Account{pw->pw_uid, pw->pw_gid, kAccountName};
}

// In a forked child: become the account for good. Returns only on failure.
bool BecomeAccount(const Account& account) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(account.gid, account.gid, account.gid) == 0 &&
           ::setresuid(account.uid, account.uid, account.uid) == 0;
}

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The shared libraries program links that the account cannot reach (those of the build folder,
// when the checkout sits in a folder only root may enter), as ldd lists them.
std::vector<std::string> UnreachableLibraries(const Account& account, const std::string& program) {
    std::vector<std::string> libraries;
    const ProgramOutput listing = RunProgramSeparately({FindProgram("ldd"), program});
    std::istringstream lines(listing.out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t arrow = line.find("=> /");
        if (arrow == std::string::npos) continue;
        std::string path = line.substr(arrow + 3);
        path = path.substr(0, path.find(' '));
        if (!DoAs(account, [&] { return ::access(path.c_str(), R_OK) == 0; })) libraries.push_back(path);
    }
    return libraries;
}

}  // namespace

std::optional<Account> SecondAccount(std::string* why) {
    if (::geteuid() != 0) {
        if (why) *why = "the tests do not run as root, so no second account can be made";
        return std::nullopt;
    }
    const uid_t firstLoginUid = platform::FirstLoginUid();
    if (auto account = Lookup(); account && account->uid >= firstLoginUid) return account;
    // Tests run in parallel: one of them creates the account, the others wait for it.
    const int lock = ::open("/run/zavro-user.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    std::optional<Account> account = Lookup();
    if (!account) {
        // An ordinary account in the login range: a system account stands for the system.
        const ProgramOutput made = RunProgramSeparately(
            {"/usr/sbin/useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", kAccountName});
        account = Lookup();
        if (!account && why) *why = "useradd " + std::string(kAccountName) + " failed: " + made.err;
    }
    if (lock >= 0) ::close(lock);
    if (account && account->uid < firstLoginUid) {
        if (why)
            *why = std::string(kAccountName) + " exists as a system account (uid " +
                   std::to_string(account->uid) + "); remove it (userdel " + kAccountName + ")";
        return std::nullopt;
    }
    return account;
}

ProgramOutput RunAs(const Account& account, const std::vector<std::string>& argv,
                    const std::vector<std::string>& extraEnv, const std::string& input) {
    ProgramOutput run;
    if (argv.empty()) return run;
    // In the system's own temporary folder: a test's TMPDIR may lie in a folder the account cannot enter.
    TempFolder folder("zavro-runas", "/tmp");
    // A program of the build folder the account cannot reach (a checkout in a folder only root may
    // enter) runs from a copy, with the build's libraries beside it.
    std::vector<std::string> command = argv;
    std::vector<std::string> environmentExtra = extraEnv;
    if (!DoAs(account, [&] { return ::access(argv[0].c_str(), X_OK) == 0; })) {
        const std::string copies = folder.Child("programs");
        std::filesystem::create_directories(copies);
        std::error_code ec;
        for (const auto& library : UnreachableLibraries(account, argv[0])) {
            std::filesystem::copy_file(library,
                                       copies + "/" + std::filesystem::path(library).filename().string(), ec);
        }
        command[0] = copies + "/" + std::filesystem::path(argv[0]).filename().string();
        std::filesystem::copy_file(argv[0], command[0], ec);
        environmentExtra.push_back("LD_LIBRARY_PATH=" + copies);
    }
    ::chmod(folder.path().c_str(), 0755);
    const std::string in = folder.path() + "/stdin", out = folder.path() + "/stdout",
                      err = folder.path() + "/stderr";
    std::ofstream(in, std::ios::binary) << input;
    // The extra variables replace those of the same name.
    std::vector<std::string> environment = environmentExtra;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const auto& extra : environmentExtra) replaced = replaced || extra.rfind(name, 0) == 0;
        if (!replaced) environment.push_back(variable);
    }
    std::vector<char*> args, env;
    for (const auto& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const auto& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);

    const int inFd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(inFd, STDIN_FILENO);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        // The account may not enter the test's own folders: start it somewhere neutral.
        if (::chdir("/") != 0 || !BecomeAccount(account)) ::_exit(125);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    ::close(inFd);
    ::close(outFd);
    ::close(errFd);
    if (pid < 0) return run;
    return CollectProgramOutput(pid, out, err);
}

std::vector<std::string> CommandAs(const Account& account, const std::vector<std::string>& argv) {
    std::vector<std::string> command = {FindProgram("setpriv"), "--reuid=" + std::to_string(account.uid),
                                        "--regid=" + std::to_string(account.gid), "--clear-groups", "--"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

bool DoAs(const Account& account, const std::function<bool()>& step) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!BecomeAccount(account)) ::_exit(125);
        ::_exit(step() ? 0 : 1);
    }
    if (pid < 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && DecodeStatus(status) == 0;
}

bool GiveTo(const Account& account, const std::string& path, bool recursive) {
    if (::lchown(path.c_str(), account.uid, account.gid) != 0) return false;
    if (!recursive) return true;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (::lchown(it->path().c_str(), account.uid, account.gid) != 0) return false;
    }
    return !ec;
}

}  // namespace zavro::test
