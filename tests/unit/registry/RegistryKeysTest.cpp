// Keys: paths, case-insensitive names that keep their case, ordering, deletion, missing hives.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RegistrySandbox.h"
#include "platform/ErrorCodes.h"

using namespace zavro::platform;

namespace {

class RegistryKeys : public RegistrySandbox {};

// Either stat outcome is reported as a plain bool, so a missing entry and an unreachable one both
// count as absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Indexes go up from 0 until the first code other than ERROR_SUCCESS, so an error partway through
// simply shortens the list.
std::vector<std::string> SubKeys(const RegistryKey& key) {
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; key.EnumSubKey(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
    return names;
}

std::vector<std::string> ValueNames(const RegistryKey& key) {
    std::vector<std::string> names;
    std::string name;
    RegistryValue value;
    // The value read at each index is thrown away; only the names are kept, in enumeration order.
    for (uint32_t i = 0; key.EnumValue(i, name, value) == ERROR_SUCCESS; ++i) names.push_back(name);
    return names;
}

TEST_F(RegistryKeys, NamesMatchInAnyCaseAndKeepTheirCreatedCase) {
    RegistryKey created;
    // The path mixes case and non-ASCII letters, including Greek with a final sigma, so matching
    // must fold Unicode case and not only ASCII.
    ASSERT_EQ(
        RegistryKey::Create(RegistryHive::LocalMachine, "Software\\VODUZad\\Ärger\\Σίσυφος\\ÿ", created),
        ERROR_SUCCESS);
    // Row by row, the cases show this. Leading, trailing and doubled backslashes are ignored.
    // Accents are not folded away (Ä differs from A, ί from ι). A mere prefix of a name ("VODUZa")
    // is not a match.
    const struct {
        const char* path;
        uint32_t expected;
    } cases[] = {
        {"SOFTWARE\\voduzad\\ärger\\ΣΊΣΥΦΟΣ\\Ÿ", ERROR_SUCCESS},
        {"software\\VoDuZaD\\ÄRGER\\σίσυφοσ\\ÿ", ERROR_SUCCESS},  // final and medial sigma alike
        {"\\Software\\\\VODUZad\\Ärger\\Σίσυφος\\ÿ\\", ERROR_SUCCESS},
        {"Software\\VODUZad\\Arger\\Σίσυφος\\ÿ", ERROR_FILE_NOT_FOUND},  // accents still count
        {"Software\\VODUZad\\Ärger\\Σισυφος\\ÿ", ERROR_FILE_NOT_FOUND},
        {"Software\\VODUZa", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        RegistryKey key;
        // ASSERT stops at the first wrong result, because the path and IsOpen checks only make
        // sense once the open result is right.
        ASSERT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, c.path, key), c.expected) << c.path;
        if (c.expected == ERROR_SUCCESS) {
            // path() gives the names as they were created, whatever case the lookup used.
            EXPECT_EQ(key.path(), "Software\\VODUZad\\Ärger\\Σίσυφος\\ÿ");
        }
        // A failed Open leaves the handle closed.
        EXPECT_EQ(key.IsOpen(), c.expected == ERROR_SUCCESS);
    }

    // Creating again in another case reuses the key.
    RegistryKey again;
    // Existing components are reused with their first spelling. Only the new last component takes
    // the case given here, so the path becomes "Software\VODUZad\NEW".
    ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "SOFTWARE\\VODUZAD\\NEW", again),
              ERROR_SUCCESS);
    EXPECT_EQ(again.path(), "Software\\VODUZad\\NEW");
    RegistryKey software;
    ASSERT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "software", software), ERROR_SUCCESS);
    // A single subkey proves that no second "VODUZAD" key was made beside the first.
    EXPECT_EQ(SubKeys(software), std::vector<std::string>{"VODUZad"});

    ASSERT_EQ(created.SetDWord("PromptShown", 1), ERROR_SUCCESS);
    // The name differs from the first only in case, so this overwrites: the data becomes 3 while
    // the stored name stays "PromptShown".
    ASSERT_EQ(created.SetDWord("PROMPTSHOWN", 3), ERROR_SUCCESS);
    uint32_t shown = 0;
    EXPECT_EQ(created.QueryDWord("promptshown", shown), ERROR_SUCCESS);
    EXPECT_EQ(shown, 3u);
    EXPECT_EQ(ValueNames(created), std::vector<std::string>{"PromptShown"});
}

TEST_F(RegistryKeys, EnumerationFollowsCaseInsensitiveNameOrder) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, "Order", key), ERROR_SUCCESS);
    // The names include a digit, an underscore, a non-ASCII letter and a name that extends another
    // one ("alpha2"), to pin down the order of the edge cases.
    for (const char* name : {"beta", "Alpha", "_x", "gamma", "ärger", "Zeta", "10", "alpha2"}) {
        RegistryKey sub;
        ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, std::string("Order\\") + name, sub),
                  ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWord(name, 1), ERROR_SUCCESS);
    }
    // This order matches comparing upper-cased names. "ZETA" (Z is 0x5A) sorts before "_X" (0x5F),
    // which lower-casing would reverse. "ÄRGER" comes last because its first byte is above ASCII,
    // and "Alpha" comes before "alpha2" because it is a prefix of it.
    const std::vector<std::string> expected{"10", "Alpha", "alpha2", "beta", "gamma", "Zeta", "_x", "ärger"};
    EXPECT_EQ(SubKeys(key), expected);
    EXPECT_EQ(ValueNames(key), expected);

    std::string name = "unchanged";
    RegistryValue value;
    // Eight names were created, so index 8 is the first one past the end.
    EXPECT_EQ(key.EnumSubKey(8, name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(key.EnumValue(8, name, value), ERROR_NO_MORE_ITEMS);
    // UINT32_MAX must not wrap around into a valid index.
    EXPECT_EQ(key.EnumSubKey(UINT32_MAX, name), ERROR_NO_MORE_ITEMS);
    // A failed enumeration leaves the output name as it was.
    EXPECT_EQ(name, "unchanged");
}

TEST_F(RegistryKeys, DeleteTreeRemovesTheKeyWithEverythingBelowIt) {
    const RegistryHive hive = RegistryHive::LocalMachine;
    RegistryKey deep, sibling;
    ASSERT_EQ(RegistryKey::Create(hive, "A\\B\\C", deep), ERROR_SUCCESS);
    ASSERT_EQ(RegistryKey::Create(hive, "A\\D", sibling), ERROR_SUCCESS);
    ASSERT_EQ(deep.SetString("x", "1"), ERROR_SUCCESS);
    ASSERT_EQ(sibling.SetString("y", "2"), ERROR_SUCCESS);
    RegistryKey b;
    ASSERT_EQ(RegistryKey::Open(hive, "A\\B", b), ERROR_SUCCESS);
    // B holds a value of its own, so the delete must also remove values on the named key itself
    // and not only the keys below it.
    ASSERT_EQ(b.SetString("z", "3"), ERROR_SUCCESS);

    // The path is given in lower case; deletion matches names the same way Open does.
    ASSERT_EQ(RegistryKey::DeleteTree(hive, "a\\b"), ERROR_SUCCESS);
    RegistryKey probe;
    EXPECT_EQ(RegistryKey::Open(hive, "A\\B", probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryKey::Open(hive, "A\\B\\C", probe), ERROR_FILE_NOT_FOUND);
    std::string text;
    // The sibling D under the same parent, and its value, survive the delete.
    EXPECT_EQ(sibling.QueryString("y", text), ERROR_SUCCESS);

    // Handles to deleted keys fail instead of writing into nowhere.
    RegistryValue value;
    EXPECT_EQ(deep.QueryValue("x", value), ERROR_KEY_DELETED);
    EXPECT_EQ(deep.SetString("x", "again"), ERROR_KEY_DELETED);
    EXPECT_EQ(deep.EnumSubKey(0, text), ERROR_KEY_DELETED);
    // A second delete of the same path reports that it is missing rather than succeeding again.
    EXPECT_EQ(RegistryKey::DeleteTree(hive, "A\\B"), ERROR_FILE_NOT_FOUND);

    // A key made again under the same name starts empty, and old handles stay dead.
    ASSERT_EQ(RegistryKey::Create(hive, "A\\B", probe), ERROR_SUCCESS);
    EXPECT_TRUE(ValueNames(probe).empty());
    EXPECT_TRUE(SubKeys(probe).empty());
    // b was opened on the old key, so it stays dead even though a key of the same path now exists.
    // Handles belong to a key, not to its path.
    EXPECT_EQ(b.QueryValue("z", value), ERROR_KEY_DELETED);

    // The hive's root is emptied, not removed.
    ASSERT_EQ(RegistryKey::DeleteTree(hive, ""), ERROR_SUCCESS);
    RegistryKey hiveRoot;
    // An empty path opens the hive's root key.
    ASSERT_EQ(RegistryKey::Open(hive, "", hiveRoot), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(hiveRoot).empty());
    ASSERT_EQ(hiveRoot.SetString("back", "again"), ERROR_SUCCESS);
}

TEST_F(RegistryKeys, MissingHiveReadsAsEmptyAndIsCreatedOnFirstWrite) {
    const std::string machineFile = HiveFile(RegistryHive::LocalMachine);
    const std::string userFile = HiveFile(RegistryHive::CurrentUser);
    // Both hive files sit under the sandbox root: the machine hive under var/lib, the user hive
    // under home/.local/share.
    EXPECT_EQ(machineFile, root() + "/var/lib/zavro/registry/machine.db");
    EXPECT_EQ(userFile, root() + "/home/.local/share/zavro/registry/user.db");

    RegistryKey key;
    EXPECT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "Software\\VODUZad", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryKey::DeleteTree(RegistryHive::LocalMachine, "Software"), ERROR_FILE_NOT_FOUND);
    // With no hive file, a named key is missing, but the root key still opens and behaves as an
    // empty key.
    ASSERT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "", key), ERROR_SUCCESS);
    std::string name;
    RegistryValue value;
    EXPECT_EQ(key.QueryValue("Company", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.EnumSubKey(0, name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(key.EnumValue(0, name, value), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(key.DeleteValue("Company"), ERROR_FILE_NOT_FOUND);
    // None of the reads above created anything, not even the var folder; a missing hive stays
    // missing until the first write.
    EXPECT_FALSE(Exists(root() + "/var"));

    ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software\\VODUZad", key), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("Company", "Ostrel Software"), ERROR_SUCCESS);
    EXPECT_TRUE(Exists(machineFile));
    // Writing the machine hive does not create the user hive's file.
    EXPECT_FALSE(Exists(userFile));
    // The hives are separate stores.
    EXPECT_EQ(RegistryKey::Open(RegistryHive::CurrentUser, "Software\\VODUZad", key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeys, UserWithoutWriteAccessStillReadsTheMachineHive) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // Written by a thread that then ends, so that no connection keeps the hive open below.
    OnOwnThread([] {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software\\VODUZad", key), ERROR_SUCCESS);
        ASSERT_EQ(key.SetString("Company", "Ostrel Software"), ERROR_SUCCESS);
    });
    // The sandbox's folders are private to their owner: let the other user reach the hive.
    ASSERT_EQ(::chmod(std::filesystem::path(root()).parent_path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(root().c_str(), 0755), 0);

    // Forking lets the child give up its ids without changing the test process. setgid comes
    // before setuid because, once no longer root, the child could not change its group.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        constexpr uid_t kNobody = 65534;
        // Each exit code marks the step that failed; the message on the final expectation explains
        // them. _exit ends the child without running gtest's or the program's exit handlers.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(10);
        RegistryKey readable;
        std::string company;
        if (RegistryKey::Open(RegistryHive::LocalMachine, "Software\\VODUZad", readable) != ERROR_SUCCESS)
            ::_exit(11);
        if (readable.QueryString("Company", company) != ERROR_SUCCESS || company != "Ostrel Software")
            ::_exit(12);
        // Changing the machine hive needs the rights of its owner.
        if (readable.SetString("Company", "Other") != ERROR_ACCESS_DENIED) ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WIFEXITED fails the test if the child ended by a signal instead of exiting.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: could not switch user, 11: open, 12: query, 13: write not refused";
}

}  // namespace
