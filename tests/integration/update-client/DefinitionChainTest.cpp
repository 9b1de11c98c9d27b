// The definition chain of HttpManifestDownload against the published service: how far one pass
// follows the links depends on their order in the manifest and on the requestor's version.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UpdateClientFixture.h"
#include "update/DefinitionChain.h"

namespace zavro::test {
namespace {

using ::testing::ElementsAreArray;

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < list.size()) {
        const size_t bar = list.find('|', start);
        const size_t end = bar == std::string::npos ? list.size() : bar;
        paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

TEST_F(UpdateClientTest, DefinitionChainDownloadsTheLinksOnePassReaches) {
    struct Case {
        int32_t product;
        std::string requestorVersion;
        std::vector<std::string> files;
        std::vector<std::string> progressTexts;
    };
    const Case cases[] = {
        // Links in ascending order: both in one pass.
        {411, "100", {"defs-101.bin", "defs-102.bin"}, {"101", "102"}},
        // The same links the other way round: only the first one in this pass.
        {412, "100", {"reversed-defs-101.bin"}, {"101"}},
        // No definitions yet: the full package, then the incrementals that start at its version.
        {411, "-1", {"defs-100.bin", "defs-101.bin", "defs-102.bin"}, {"100", "101", "102"}},
        // Up to date: nothing.
        {411, "102", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.product) + " from " + c.requestorVersion);
        QuorlRequestParameters parameters{BaseUrl(), c.product, "5.0.0",           "000",
                                          "",        0,         "Caldorn",         "ThreatDef",
                                          "EN",      "",        c.requestorVersion};
        ProgressRecorder progress;
        uint32_t status = 0;
        std::string list;
        EXPECT_EQ(HttpManifestDownload(parameters, Downloads(), list, 8192, &status,
                                       &ProgressRecorder::Callback, &progress, nullptr),
                  update::ChainOutcome::Complete);
        EXPECT_EQ(status, 200u);

        std::vector<std::string> expectedPaths;
        for (const std::string& file : c.files) expectedPaths.push_back(Downloads() + "/" + file);
        EXPECT_THAT(SplitList(list), ElementsAreArray(expectedPaths));
        for (size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_TRUE(ReadFile(expectedPaths[i]) == PackageBytes(c.files[i])) << c.files[i] << " differs";
            std::remove(expectedPaths[i].c_str());
        }
        // Each link is announced with its version while it downloads.
        std::vector<std::string> texts;
        for (const ProgressCall& call : progress.calls) {
            if (texts.empty() || texts.back() != call.text) texts.push_back(call.text);
        }
        EXPECT_THAT(texts, ElementsAreArray(c.progressTexts));
    }
}

}  // namespace
}  // namespace zavro::test
