// Libraries named as on the original platform, and what a failed load tells.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/DynamicLibrary.h"

namespace zavro::platform {
namespace {

// A .dll suffix, matched in any letter case, is replaced by .so and lib is prefixed. A name
// without the suffix gains both. A name that is only .dll is kept whole and gets both around it.
TEST(DynamicLibrary, DllNamesBecomeSharedLibraryNames) {
    EXPECT_EQ(SharedLibraryFileName("tqte.dll"), "libtqte.so");
    EXPECT_EQ(SharedLibraryFileName("IncompatiblePrograms.DLL"), "libIncompatiblePrograms.so");
    EXPECT_EQ(SharedLibraryFileName("plain"), "libplain.so");
    EXPECT_EQ(SharedLibraryFileName(".dll"), "lib.dll.so");
}

TEST(DynamicLibrary, AMissingLibrarySaysWhy) {
    DynamicLibrary library;
    EXPECT_FALSE(library.Load("zavro-no-such-library.dll"));
    EXPECT_FALSE(library.IsLoaded());
    // The error names the translated file name that was tried, not the .dll name that was asked
    // for.
    EXPECT_THAT(library.Error(), ::testing::HasSubstr("libzavro-no-such-library.so"));
    EXPECT_EQ(library.Symbol("anything"), nullptr);
}

TEST(DynamicLibrary, AFolderIsSearchedAloneAndRelativeToTheCurrentOne) {
    DynamicLibrary library;
    // The relative folder is made absolute against the current folder, and only that folder is
    // tried, as the full path in the error shows.
    EXPECT_FALSE(library.LoadFromFolder("./zavro-no-such-folder", "tqte.dll"));
    EXPECT_FALSE(library.IsLoaded());
    const std::string expected =
        (std::filesystem::current_path() / "zavro-no-such-folder/libtqte.so").string();
    EXPECT_THAT(library.Error(), ::testing::HasSubstr(expected));
}

TEST(DynamicLibrary, ResolvesExportedFunctions) {
    DynamicLibrary library;
    // LoadFile takes the file name as given, with no translation, here the system C library.
    ASSERT_TRUE(library.LoadFile("libc.so.6")) << library.Error();
    const auto length = library.Resolve<size_t (*)(const char*)>("strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("tqte"), 4u);
    EXPECT_EQ(library.Symbol("zavro_no_such_function"), nullptr);
}

}  // namespace
}  // namespace zavro::platform
