/*
 * Sets up the account's side of the sandbox and watches root's files beside it. The constructor
 * makes the folders and root's files, hands home and run to the account, sets the pkexec
 * environment and then takes a baseline snapshot. Snapshot describes each entry under the victims
 * folder as one line, and VictimChanges compares the current lines with the baseline as sets.
 * MakeRootFile retakes the baseline, so a file made through it counts as original. PlantLink acts
 * as the account, and NotOwnedByAccount checks ownership against it.
 */
#include "AccountSandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "TempFolder.h"

namespace zavro::test {

namespace fs = std::filesystem;

namespace {

// One line per entry: path, kind, owner, mode, and the content or link target.
std::string Describe(const fs::path& path, const fs::path& base) {
    // lstat does not follow links, so a planted link is described as a link rather than as its
    // target, and a vanished entry still gets a line. A regular file is summed up by its size and
    // the std::hash of its content, so any change of content changes the line.
    struct stat st {};
    std::ostringstream line;
    line << fs::relative(path, base).string();
    if (::lstat(path.c_str(), &st) != 0) return line.str() + " (gone)";
    line << " uid=" << st.st_uid << " mode=" << std::oct << (st.st_mode & 07777) << std::dec;
    if (S_ISLNK(st.st_mode)) {
        line << " link to " << fs::read_symlink(path).string();
    } else if (S_ISREG(st.st_mode)) {
        const std::string content = ReadFile(path.string());
        line << " file of " << content.size() << " bytes, hash " << std::hex
             << std::hash<std::string>()(content) << std::dec;
    } else if (S_ISDIR(st.st_mode)) {
        line << " folder";
    } else {
        line << " special";
    }
    return line.str();
}

// A set: duplicate lines collapse and order is lost, which suits comparing snapshots whose walk
// order may differ.
std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

}  // namespace

AccountSandbox::AccountSandbox(TestSandbox& sandbox, const Account& account) : m_account(account) {
    const fs::path root = sandbox.root();
    m_home = (root / "home").string();
    m_runtime = (root / "run").string();
    m_victims = sandbox.scratch() + "/victims";
    std::error_code error;
    fs::create_directories(m_home, error);
    fs::create_directories(m_runtime, error);
    fs::create_directories(m_victims + "/folder", error);
    // The account may pass through the test's folders to its own, as through / and /home.
    ::chmod(root.parent_path().c_str(), 0711);
    ::chmod(root.c_str(), 0755);
    ::chmod(sandbox.scratch().c_str(), 0755);
    ::chmod(m_victims.c_str(), 0755);
    ::chmod((m_victims + "/folder").c_str(), 0755);
    WriteFile(m_victims + "/secret", "root's secret\n");
    ::chmod((m_victims + "/secret").c_str(), 0600);
    WriteFile(m_victims + "/shared", "root's shared file\n");
    ::chmod((m_victims + "/shared").c_str(), 0644);
    WriteFile(m_victims + "/empty", "");
    ::chmod((m_victims + "/empty").c_str(), 0644);
    // On failure the constructor stops here: m_why makes ready() false, and neither the
    // environment nor the baseline is set.
    if (!GiveTo(account, m_home, true) || !GiveTo(account, m_runtime, true)) {
        m_why = "cannot hand the sandbox's home to " + account.name;
        return;
    }
    sandbox.SetEnv("PKEXEC_UID", std::to_string(account.uid));
    sandbox.SetEnv("SUDO_UID", std::nullopt);
    // Taken last, after every file and mode is in place, so the baseline matches what a test
    // starts from.
    m_initial = Snapshot();
}

// Any other name, say "x", gives <victims>/folder/x.
std::string AccountSandbox::Victim(const std::string& name) const {
    if (name == "secret" || name == "shared" || name == "empty" || name == "folder")
        return m_victims + "/" + name;
    return m_victims + "/folder/" + name;
}

void AccountSandbox::MakeRootFile(const std::string& name, const std::string& content) {
    WriteFile(Victim(name), content);
    ::chmod(Victim(name).c_str(), 0644);
    // The new file becomes part of the baseline, so VictimChanges does not report it.
    m_initial = Snapshot();
}

bool AccountSandbox::PlantLink(const std::string& path, const std::string& target) const {
    // Inside DoAs, the folders and the link are created as the account, so they belong to it;
    // symlink fails if something already exists at path.
    return DoAs(m_account, [&] {
        std::error_code error;
        fs::create_directories(fs::path(path).parent_path(), error);
        return ::symlink(target.c_str(), path.c_str()) == 0;
    });
}

// The victims folder itself comes first, as "."; a walk error ends the listing where it happened.
std::string AccountSandbox::Snapshot() const {
    std::string text = Describe(m_victims, m_victims) + "\n";
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(m_victims, error); !error && it != fs::end(it);
         it.increment(error)) {
        text += Describe(it->path(), m_victims) + "\n";
    }
    return text;
}

// A changed entry shows as a pair of lines. For example, a mode change of "secret" from 600 to 644
// gives a "was:" line with mode=600 and a "now:" line with mode=644.
std::string AccountSandbox::VictimChanges() const {
    const std::set<std::string> before = Lines(m_initial), after = Lines(Snapshot());
    std::string changes;
    for (const std::string& line : before) {
        if (!after.count(line)) changes += "was: " + line + "\n";
    }
    for (const std::string& line : after) {
        if (!before.count(line)) changes += "now: " + line + "\n";
    }
    return changes;
}

// Both uid and gid must match, and lstat checks links themselves. A path that does not exist gives
// an empty string, the same as a tree the account fully owns.
std::string AccountSandbox::NotOwnedByAccount(const std::string& path) const {
    std::string found;
    auto check = [&](const fs::path& entry) {
        struct stat st {};
        if (::lstat(entry.c_str(), &st) == 0 && (st.st_uid != m_account.uid || st.st_gid != m_account.gid))
            found += entry.string() + "\n";
    };
    check(path);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(path, error); !error && it != fs::end(it);
         it.increment(error)) {
        check(it->path());
    }
    return found;
}

}  // namespace zavro::test
