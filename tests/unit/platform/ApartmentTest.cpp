// The apartment stand-in and HRESULT texts.

#include <gtest/gtest.h>

#include <thread>

#include "platform/Apartment.h"
#include "platform/HResult.h"

namespace {

using namespace zavro::platform;

TEST(Apartment, FirstInitialisationPerThreadIsOkThenFalseAndEachIsBalanced) {
    EXPECT_FALSE(IsApartmentInitialized());
    // Every successful call, S_FALSE included, needs its own matching uninitialise, so after the
    // first CoUninitialize the thread stays initialised until OleUninitialize.
    EXPECT_EQ(OleInitialize(), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE) << "the thread already has OLE";
    // The state is per thread: a new thread starts uninitialised and its first call returns S_OK.
    std::thread([] {
        EXPECT_FALSE(IsApartmentInitialized()) << "another thread has its own";
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        CoUninitialize();
    }).join();
    CoUninitialize();
    EXPECT_TRUE(IsApartmentInitialized());
    OleUninitialize();
    EXPECT_FALSE(IsApartmentInitialized());
    // A non-null reserved pointer is refused with E_INVALIDARG and leaves the thread
    // uninitialised.
    EXPECT_EQ(CoInitializeEx(reinterpret_cast<void*>(1), COINIT_APARTMENTTHREADED), E_INVALIDARG);
    EXPECT_FALSE(IsApartmentInitialized());
}

TEST(HResult, TextIsEightUpperCaseDigitsAndReadsBack) {
    struct Case {
        HRESULT hr;
        const char* text;
    } cases[] = {{S_OK, "0x00000000"},
                 {S_FALSE, "0x00000001"},
                 {REGDB_E_CLASSNOTREG, "0x80040154"},
                 {RPC_E_TIMEOUT, "0x8001011F"},
                 {HRESULT_FROM_WIN32(2), "0x80070002"}};
    for (const Case& c : cases) {
        // The text is "0x" and eight upper-case hex digits, and parsing accepts it with trailing
        // text such as ": why".
        EXPECT_EQ(HResultText(c.hr), c.text);
        HRESULT back = 0;
        ASSERT_TRUE(ParseHResultText(std::string(c.text) + ": why", back)) << c.text;
        EXPECT_EQ(back, c.hr);
    }
    HRESULT untouched = 7;
    // Parsing rejects empty text, a missing "0x" prefix or missing or bad digits, and leaves the
    // output unchanged on failure.
    for (const char* bad : {"", "0x", "80004005", "0xZZ", "x80004005"}) {
        EXPECT_FALSE(ParseHResultText(bad, untouched)) << bad;
        EXPECT_EQ(untouched, 7);
    }
}

}  // namespace
