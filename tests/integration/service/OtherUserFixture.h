#pragma once
// The product service as an ordinary second account meets it: tqamd as root on a bus that
// account can reach, tqam run as that account or as root, and what the service keeps on disk
// to tell whether a call changed anything.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ServiceFixture.h"
#include "support/SecondAccount.h"

namespace zavro::test {

class OtherUserTest : public ServiceTest {
protected:
    void SetUp() override;

    // Replaces the fixture's bus with one of this configuration ("@SOCKET@" for its socket
    // folder) that the second account can reach.
    void StartBus(const std::string& configuration);
    // Lets the second account reach path: the folders from the sandbox's top down to it.
    void OpenToAccount(const std::string& path) const;

    // tqam with these arguments, as the second account or as root.
    ProgramOutput TqamAsAccount(const std::vector<std::string>& arguments) const;
    ProgramOutput TqamAsRoot(const std::vector<std::string>& arguments) const;

    // tqam commands only root may give (each changes the product, starts work or reads a document
    // that may hold credentials), with documents and a package the second account can read.
    std::vector<std::vector<std::string>> RootOnlyCommands();
    // tqam commands that only read the service's state, and what the output holds.
    static const std::vector<std::pair<std::vector<std::string>, std::string>>& ReadingCommands();

    // With tqamd running: every root-only command is refused to the second account with
    // E_ACCESSDENIED and changes nothing on disk, every reading command works for it, and root's
    // commands all work (root's scan gets its events). The stored service configuration is not
    // readable by the second account on disk either.
    void ExpectOthersOnlyRead();

    // Every file the service keeps (configuration folder, definitions, the engine's call record)
    // with its contents.
    std::map<std::string, std::string> StateOnDisk() const;

    std::optional<Account> m_account;
};

// The system bus's own configuration (the distribution's default policy), listening in the
// test's folder, with the bus policy the product package carries as the only addition.
std::string SystemBusConfiguration();

// A bus that lets everyone connect, own every name and call everything.
std::string OpenBusConfiguration();

}  // namespace zavro::test
