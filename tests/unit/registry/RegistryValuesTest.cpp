// Values keep their type and bytes; typed queries check both.

#include <limits>

#include "RegistrySandbox.h"
#include "platform/ErrorCodes.h"

using namespace zavro::platform;

namespace {

using Bytes = std::vector<uint8_t>;

class RegistryValues : public RegistrySandbox {};

TEST_F(RegistryValues, EveryTypeKeepsTypeAndBytesInBothHives) {
    // The cases cover an empty string, empty binary data, a multi-string with an embedded NUL,
    // REG_NONE with raw bytes, and the empty value name, which is the key's default value.
    const struct {
        const char* name;
        RegistryValue value;
    } cases[] = {
        {"Company", RegistryValue::String("Ostrel Software")},
        {"Unicode", RegistryValue::String("Größe Σ 😀")},
        {"Empty", RegistryValue::String("")},
        {"Expand", RegistryValue::String("%ProgramFiles%\\Ostrel", REG_EXPAND_SZ)},
        {"DWord", RegistryValue::DWord(0xFFFFFFFFu)},
        {"QWord", RegistryValue::QWord(0x0123456789ABCDEFull)},
        {"Binary", RegistryValue::Binary({0x00, 0x01, 0xFF, 0x00})},
        {"NoBytes", RegistryValue::Binary({})},
        {"Multi", RegistryValue::String(std::string("one\0two", 7), REG_MULTI_SZ)},
        {"None", RegistryValue{REG_NONE, {0xDE, 0xAD}}},
        {"", RegistryValue::String("default")},
    };
    // The same cases are run against both hives, since each hive is a separate store.
    for (RegistryHive hive : {RegistryHive::LocalMachine, RegistryHive::CurrentUser}) {
        RegistryKey writer;
        ASSERT_EQ(RegistryKey::Create(hive, "Software\\VODUZad", writer), ERROR_SUCCESS);
        for (const auto& c : cases) ASSERT_EQ(writer.SetValue(c.name, c.value), ERROR_SUCCESS) << c.name;

        RegistryKey reader;
        // The values are read through a second handle from Open, not the one that wrote them.
        ASSERT_EQ(RegistryKey::Open(hive, "Software\\VODUZad", reader), ERROR_SUCCESS);
        for (const auto& c : cases) {
            RegistryValue read;
            ASSERT_EQ(reader.QueryValue(c.name, read), ERROR_SUCCESS) << c.name;
            EXPECT_EQ(read.type, c.value.type) << c.name;
            // Comparing the raw bytes, not only the decoded text, shows that nothing was
            // re-encoded or trimmed on the way.
            EXPECT_EQ(read.data, c.value.data) << c.name;
        }
    }
}

TEST_F(RegistryValues, StringsAreStoredAsTerminatedUtf16) {
    // "Aé" becomes the UTF-16LE units 0x0041 and 0x00E9 plus a zero terminator, 6 bytes in all.
    EXPECT_EQ(RegistryValue::String("Aé").data, (Bytes{0x41, 0x00, 0xE9, 0x00, 0x00, 0x00}));
    // U+1F600 becomes the surrogate pair D83D DE00, written little-endian as 3D D8 00 DE, then the
    // terminator.
    EXPECT_EQ(RegistryValue::String("😀").data, (Bytes{0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}));
    // The input's own NUL separates "a" from "b"; "b" gets a terminator and the list gets a second
    // one, giving 10 bytes.
    EXPECT_EQ(RegistryValue::String(std::string("a\0b", 3), REG_MULTI_SZ).data,
              (Bytes{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}));
    // DWORD data is stored little-endian.
    EXPECT_EQ(RegistryValue::DWord(0x01020304).data, (Bytes{4, 3, 2, 1}));
    const RegistryValue embeddedZero{REG_SZ, {'h', 0, 'i', 0, 0, 0, 'x', 0}};
    // AsString stops at the first zero unit, so the trailing "x" is dropped.
    EXPECT_EQ(embeddedZero.AsString(), "hi");
}

TEST_F(RegistryValues, TypedQueriesCheckTheStoredType) {
    RegistryKey key;
    ASSERT_EQ(
        RegistryKey::Create(RegistryHive::CurrentUser, "SOFTWARE\\Ostrel Software\\ZAVRO\\InstallZAVRO", key),
        ERROR_SUCCESS);
    ASSERT_EQ(key.SetQWord("RemindTime", 1700000000), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWord("PromptShown", 3), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("Path", "%TEMP%", REG_EXPAND_SZ), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue("FourBytes", RegistryValue::Binary({1, 0, 0, 0})), ERROR_SUCCESS);
    // The type is REG_DWORD but there are only 2 bytes, a mismatch of size rather than of type.
    ASSERT_EQ(key.SetValue("ShortDWord", RegistryValue{REG_DWORD, {1, 0}}), ERROR_SUCCESS);

    uint32_t dword = 0;
    uint64_t qword = 0;
    std::string text;
    EXPECT_EQ(key.QueryQWord("RemindTime", qword), ERROR_SUCCESS);
    EXPECT_EQ(qword, 1700000000u);
    EXPECT_EQ(key.QueryDWord("PromptShown", dword), ERROR_SUCCESS);
    EXPECT_EQ(dword, 3u);
    EXPECT_EQ(key.QueryString("Path", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "%TEMP%");  // stored as given, not expanded

    // A stored type other than the one asked for gives ERROR_UNSUPPORTED_TYPE. This holds even for
    // "FourBytes", which has a DWORD's size but binary type.
    EXPECT_EQ(key.QueryDWord("RemindTime", dword), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(key.QueryQWord("PromptShown", qword), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(key.QueryString("PromptShown", text), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(key.QueryDWord("Path", dword), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(key.QueryDWord("FourBytes", dword), ERROR_UNSUPPORTED_TYPE);
    // The right type with the wrong length gives ERROR_INVALID_DATA instead.
    EXPECT_EQ(key.QueryDWord("ShortDWord", dword), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryDWord("Missing", dword), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.QueryString("Missing", text), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValues, StringBufferCountsUtf16UnitsWithTerminator) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryHive::LocalMachine, "Software\\VODUZad", key), ERROR_SUCCESS);
    // The string "ab" is stored without its zero terminator.
    ASSERT_EQ(key.SetValue("Unterminated", RegistryValue{REG_SZ, {'a', 0, 'b', 0}}), ERROR_SUCCESS);
    // bufferChars counts UTF-16 units including the terminator. "abc" needs 4 and "" needs 1. The
    // emoji takes two units, so it needs 3. "é" needs 2 although it is 2 bytes in UTF-8. The
    // unterminated "ab" still needs 3, as if it were terminated.
    const struct {
        const char* text;  // nullptr: the unterminated value above
        size_t bufferChars;
        uint32_t expected;
    } cases[] = {
        {"abc", 3, ERROR_MORE_DATA}, {"abc", 4, ERROR_SUCCESS},     {"", 0, ERROR_MORE_DATA},
        {"", 1, ERROR_SUCCESS},      {"😀", 2, ERROR_MORE_DATA},     {"😀", 3, ERROR_SUCCESS},
        {"é", 2, ERROR_SUCCESS},     {nullptr, 2, ERROR_MORE_DATA}, {nullptr, 3, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        const char* name = c.text ? "Company" : "Unterminated";
        if (c.text) {
            // Company is overwritten with each case's text before it is queried.
            ASSERT_EQ(key.SetString(name, c.text), ERROR_SUCCESS);
        }
        std::string out = "unchanged";
        EXPECT_EQ(key.QueryString(name, out, c.bufferChars), c.expected) << name << " in " << c.bufferChars;
        const std::string expectedText = c.text ? c.text : "ab";
        // On ERROR_MORE_DATA the output string keeps its old contents.
        EXPECT_EQ(out, c.expected == ERROR_SUCCESS ? expectedText : "unchanged")
            << name << " in " << c.bufferChars;
    }
}

TEST_F(RegistryValues, DeletingAndOverwritingValues) {
    RegistryKey key;
    // The path is only a key name here; a key of that path is created like any other.
    ASSERT_EQ(RegistryKey::Create(RegistryHive::CurrentUser,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", key),
              ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("ZAVRO Setup", "/opt/setup /Finish"), ERROR_SUCCESS);
    // Another type under the same name replaces the value, it does not add one.
    ASSERT_EQ(key.SetDWord("zavro setup", 7), ERROR_SUCCESS);
    std::string name;
    RegistryValue value;
    // The value keeps its first spelling, and the new type replaces the old one.
    ASSERT_EQ(key.EnumValue(0, name, value), ERROR_SUCCESS);
    EXPECT_EQ(name, "ZAVRO Setup");
    EXPECT_EQ(value.type, REG_DWORD);
    // A second index finds nothing, so there is only one value.
    EXPECT_EQ(key.EnumValue(1, name, value), ERROR_NO_MORE_ITEMS);

    // Deleting matches the name in any case.
    EXPECT_EQ(key.DeleteValue("ZAVRO SETUP"), ERROR_SUCCESS);
    EXPECT_EQ(key.QueryValue("ZAVRO Setup", value), ERROR_FILE_NOT_FOUND);
    // A second delete of the same value reports it missing.
    EXPECT_EQ(key.DeleteValue("ZAVRO Setup"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
