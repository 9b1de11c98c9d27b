#pragma once
// A sandbox as an elevated copy sees it when an ordinary account started it through pkexec: the
// sandbox's home (R/home) and session folder (R/run) belong to the account, who may enter the
// sandbox, and PKEXEC_UID names the account. Beside the sandbox lie root's own files, which
// nothing done for the account may change or create things beside, and links to them are planted
// as the account plants them.

#include <string>

#include "SecondAccount.h"
#include "TestSandbox.h"

namespace zavro::test {

class AccountSandbox {
public:
    // Sets the sandbox up for the account; check ready() (why() tells what failed).
    AccountSandbox(TestSandbox& sandbox, const Account& account);

    bool ready() const { return m_why.empty(); }
    const std::string& why() const { return m_why; }
    const std::string& home() const { return m_home; }
    const std::string& runtime() const { return m_runtime; }

    // A path among root's own files: "secret" (a file only root may read), "shared" (one every
    // user may read), "empty" (an empty one every user may read), "folder" (root's folder), or any
    // other name for a file inside "folder" (one that does not exist unless MakeRootFile made it).
    std::string Victim(const std::string& name) const;
    // Makes a file of root's inside "folder", one of the files that must stay as they are.
    void MakeRootFile(const std::string& name, const std::string& content);
    // Plants a link at path to target as the account does, making the folders on its way.
    bool PlantLink(const std::string& path, const std::string& target) const;
    // What changed among root's own files since they were made, one line per change; empty when
    // nothing did.
    std::string VictimChanges() const;
    // Each file and folder from path down that does not belong to the account, one per line.
    std::string NotOwnedByAccount(const std::string& path) const;

private:
    std::string Snapshot() const;

    Account m_account;
    std::string m_home;
    std::string m_runtime;
    std::string m_victims;
    std::string m_initial;
    std::string m_why;
};

}  // namespace zavro::test
