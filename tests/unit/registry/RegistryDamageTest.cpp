// A damaged hive is reported through error codes and left exactly where it is.

#include <fstream>
#include <iterator>
#include <set>

#include "RegistrySandbox.h"
#include "platform/ErrorCodes.h"

using namespace zavro::platform;

namespace {

class RegistryDamage : public RegistrySandbox {};

// Reads the whole file as bytes; a missing file yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates any missing parent folders and overwrites the file, so a case can damage a hive that
// never existed.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The fixed seed makes the bytes the same on every run; each byte is the top eight bits of the
// next state.
std::string Garbage(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// A real hive with enough values to span many pages, cut to half its length.
std::string TruncatedHive(const std::string& file) {
    OnOwnThread([] {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software\\VODUZad", key), ERROR_SUCCESS);
        // 400 values of 200 bytes each come to about 80 KB of strings, enough to pass the 64 KiB
        // check at 703.
        for (int i = 0; i < 400; ++i) {
            ASSERT_EQ(key.SetString("Value" + std::to_string(i), std::string(200, 'x')), ERROR_SUCCESS);
        }
    });
    const std::string whole = ReadFile(file);
    EXPECT_GT(whole.size(), 64u * 1024);
    // Cutting at half keeps a valid header while the pages the header refers to are missing.
    return whole.substr(0, whole.size() / 2);
}

// The codes that count as reporting damage; any other failure code fails the test.
const std::set<uint32_t> kDamageCodes = {ERROR_BADDB, ERROR_REGISTRY_CORRUPT, ERROR_CANTREAD, ERROR_CANTWRITE,
                                         ERROR_REGISTRY_IO_FAILED};

// Every operation a caller may try first; each gives a code, none may crash.
std::vector<uint32_t> TryEverything() {
    std::vector<uint32_t> codes;
    RegistryKey key;
    codes.push_back(RegistryKey::Open(RegistryHive::LocalMachine, "Software\\VODUZad", key));
    RegistryKey root;
    codes.push_back(RegistryKey::Open(RegistryHive::LocalMachine, "", root));
    std::string name;
    RegistryValue value;
    for (uint32_t i = 0; i < 400; ++i) {
        // If the key did not open, the root's subkeys are enumerated instead. Enumeration stops at
        // the first code that is not ERROR_SUCCESS, after at most 400 tries.
        const uint32_t rc = key.IsOpen() ? key.EnumValue(i, name, value) : root.EnumSubKey(i, name);
        codes.push_back(rc);
        if (rc != ERROR_SUCCESS) break;
    }
    codes.push_back(root.SetString("Company", "Ostrel Software"));
    codes.push_back(RegistryKey::Create(RegistryHive::LocalMachine, "Software\\New", key));
    codes.push_back(RegistryKey::DeleteTree(RegistryHive::LocalMachine, "Software"));
    return codes;
}

TEST_F(RegistryDamage, DamagedFileGivesErrorsAndStaysInPlace) {
    const std::string file = HiveFile(RegistryHive::LocalMachine);
    const struct {
        const char* label;
        std::function<std::string()> make;
    } cases[] = {
        {"random bytes", [] { return Garbage(8192); }},
        {"a text file", [] { return std::string("Company=Ostrel Software\n"); }},
        {"a database cut short", [&] { return TruncatedHive(file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string damaged = c.make();
        WriteFile(file, damaged);

        const std::vector<uint32_t> codes = TryEverything();
        bool reported = false;
        for (uint32_t rc : codes) {
            // At least one operation must name the damage; the rest may only succeed or end
            // enumeration.
            reported = reported || kDamageCodes.count(rc) != 0;
            EXPECT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_NO_MORE_ITEMS || kDamageCodes.count(rc))
                << "unexpected code " << rc;
        }
        EXPECT_TRUE(reported);
        // Neither replaced nor repaired behind the user's back.
        EXPECT_EQ(ReadFile(file), damaged);
        // Removing the file lets the next case start from nothing.
        std::filesystem::remove(file);
    }
}

TEST_F(RegistryDamage, WorksAgainOnceTheDamagedFileIsPutRight) {
    const std::string file = HiveFile(RegistryHive::LocalMachine);
    WriteFile(file, "not a registry at all");
    RegistryKey key;
    // Open and Create both give ERROR_BADDB for a file that is not a database.
    EXPECT_EQ(RegistryKey::Open(RegistryHive::LocalMachine, "Software", key), ERROR_BADDB);
    EXPECT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software", key), ERROR_BADDB);

    // Once the file is put right, the same process works with it again.
    std::filesystem::remove(file);
    // Succeeding here shows the process kept no failed state from the damaged file.
    ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software", key), ERROR_SUCCESS);
    EXPECT_EQ(key.SetDWord("x", 1), ERROR_SUCCESS);
}

TEST_F(RegistryDamage, HivePathThatCannotBeOpenedIsAnError) {
    // A folder where the database should be.
    std::filesystem::create_directories(HiveFile(RegistryHive::CurrentUser));
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Create(RegistryHive::CurrentUser, "Software", key), ERROR_CANTOPEN);
    EXPECT_EQ(RegistryKey::Open(RegistryHive::CurrentUser, "Software", key), ERROR_CANTOPEN);
}

}  // namespace
