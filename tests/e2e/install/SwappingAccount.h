#pragma once
// Another account's attack on a folder it made first where root downloads: whatever root moves
// or writes into the folder under a name not starting with "." is swapped at once (inotify) for
// a file of the account's, as a local user would try between the digest check and the start.
// Runs as the account in a child process until the object goes.

#include <functional>
#include <string>
#include <thread>

#include "support/SecondAccount.h"

namespace zavro::test {

class SwappingAccount {
public:
    // replacementFor(name) names the account's file (in folder) that takes the place of root's
    // file called name; an empty answer leaves that one alone. The account keeps root's file as
    // ".genuine-<name>" in folder, so what it puts in its place can still run it.
    SwappingAccount(const Account& account, std::string folder,
                    std::function<std::string(const std::string& name)> replacementFor);
    // Stops the child and waits for it.
    ~SwappingAccount();
    SwappingAccount(const SwappingAccount&) = delete;
    SwappingAccount& operator=(const SwappingAccount&) = delete;

    // Whether the child watches the folder (it does once the constructor returned, unless it failed).
    bool Watching() const;
    // The names swapped so far, one a line.
    std::string Swapped() const;

private:
    std::string m_folder;
    std::thread m_thread;
};

}  // namespace zavro::test
