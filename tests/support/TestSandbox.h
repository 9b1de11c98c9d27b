#pragma once
// A test's private world: a fresh ZAVRO_ROOT (so registry hives, program and data folders and
// the log live in a temporary folder), no proxy from the environment, and every environment
// variable changed through it restored when it goes away.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"

namespace zavro::test {

class TestSandbox {
public:
    TestSandbox();
    ~TestSandbox();
    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    // The ZAVRO_ROOT of this sandbox.
    const std::string& root() const { return m_root; }
    // A scratch folder beside the root, for downloads, configurations and server files.
    const std::string& scratch() const { return m_scratch; }

    // Makes root()/relative a folder every account may write, as /tmp is (mode 1777), and lets
    // other accounts pass through the folders above it, as through / to /tmp. Its path, or empty
    // when it cannot be made so.
    std::string SharedFolder(const std::string& relative) const;

    // Sets (or with nullopt removes) an environment variable until the sandbox goes away.
    void SetEnv(const std::string& name, const std::optional<std::string>& value);

private:
    TempFolder m_folder;
    std::string m_root;
    std::string m_scratch;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace zavro::test
