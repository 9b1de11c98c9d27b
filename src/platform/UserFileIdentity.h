#pragma once
// While an object of this class lives, the calling thread reaches the file system as the account
// (its user, group and groups), as the kernel's file-system identity allows per thread: root's
// right to read and write every file is suspended meanwhile. What root does in a user's folders
// goes through it, so a link the user planted leads only where the user could write anyway, and
// what is created belongs to the user, who can change and remove it later without our help.
// Other threads keep their identity (a thread started meanwhile inherits it); nothing else of the
// process changes.

#include <sys/types.h>

#include <optional>
#include <vector>

#include "platform/InvokingUser.h"

namespace zavro::platform {

class UserFileIdentity {
public:
    // Takes the account's identity; without an account nothing changes.
    explicit UserFileIdentity(const std::optional<UserAccount>& account);
    ~UserFileIdentity();
    UserFileIdentity(const UserFileIdentity&) = delete;
    UserFileIdentity& operator=(const UserFileIdentity&) = delete;

    // False when the account's identity was asked for and could not be taken: the work meant for
    // the account must not be done with ours instead.
    explicit operator bool() const { return !m_failed; }

private:
    void Restore();

    bool m_changed = false;
    bool m_failed = false;
    uid_t m_savedUid = 0;
    gid_t m_savedGid = 0;
    std::vector<gid_t> m_savedGroups;
};

}  // namespace zavro::platform
