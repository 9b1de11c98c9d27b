#include "platform/UserFileIdentity.h"

#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zavro::platform {

namespace {

// The C library changes the groups of every thread at once; the system call itself changes only
// the calling thread's, which is what a per-thread identity needs.
bool SetThreadGroups(const std::vector<gid_t>& groups) {
    return ::syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) == 0;
}

std::vector<gid_t> ThreadGroups() {
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, groups.data()) != count) groups.clear();
    return groups;
}

// setfsuid and setfsgid report no failure; an invalid id asks for the current one.
uid_t CurrentFileUid() {
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

gid_t CurrentFileGid() {
    return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1)));
}

bool TakeFileUid(uid_t uid) {
    ::setfsuid(uid);
    return CurrentFileUid() == uid;
}

bool TakeFileGid(gid_t gid) {
    ::setfsgid(gid);
    return CurrentFileGid() == gid;
}

}  // namespace

UserFileIdentity::UserFileIdentity(const std::optional<UserAccount>& account) {
    if (!account) return;
    m_savedUid = CurrentFileUid();
    m_savedGid = CurrentFileGid();
    m_savedGroups = ThreadGroups();
    m_changed = true;
    if (!SetThreadGroups(account->groups) || !TakeFileGid(account->gid) || !TakeFileUid(account->uid)) {
        Restore();
        m_failed = true;
    }
}

UserFileIdentity::~UserFileIdentity() {
    if (m_changed) Restore();
}

void UserFileIdentity::Restore() {
    ::setfsuid(m_savedUid);
    ::setfsgid(m_savedGid);
    SetThreadGroups(m_savedGroups);
    m_changed = false;
}

}  // namespace zavro::platform
