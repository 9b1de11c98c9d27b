#pragma once
// The umask of a program that may run as root. pkexec and sudo pass the caller's umask on, and a
// caller's "umask 000" would otherwise make every file and folder the program creates without an
// explicit mode writable by every account.

namespace zavro::platform {

// Called first thing in main() (before any file is made): a process running as root takes the
// umask 022, whatever it inherited; any other process keeps its user's choice.
void UseRootUmaskWhenRoot();

}  // namespace zavro::platform
