#pragma once
// An ordinary account on this machine, for tests of what another user can do to a program that
// runs as root: plant links, swap files, call the service, read the process list. The tests run
// as root; the account is made once (an ordinary account of the login range, without a login shell
// or home) and shared by every test.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace zavro::test {

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
};

// The account "zavro-user", created when missing. Nothing when it cannot be had (the test does
// not run as root, useradd is missing or failed); why then says what happened.
std::optional<Account> SecondAccount(std::string* why = nullptr);

// Runs argv as the account (its user and group, no supplementary groups) with this process's
// environment plus extraEnv ("NAME=value"), input on standard input; output and error kept apart.
// A program the account cannot reach where it is (a checkout in a folder only root may enter) runs
// from a copy, with the build's shared libraries beside it; arguments must name places it can reach.
ProgramOutput RunAs(const Account& account, const std::vector<std::string>& argv,
                    const std::vector<std::string>& extraEnv = {}, const std::string& input = {});

// argv run as the account (its user and group, no supplementary groups) when started, for a process
// of the account that keeps running beside the test (ChildProcess::Start).
std::vector<std::string> CommandAs(const Account& account, const std::vector<std::string>& argv);

// Runs step in a child process with the account's identity (for small moves: create a link, a
// file, a folder as that user); true when step returned true.
bool DoAs(const Account& account, const std::function<bool()>& step);

// Hands path to the account (chown, without following a link); with recursive everything below too.
bool GiveTo(const Account& account, const std::string& path, bool recursive = false);

}  // namespace zavro::test
