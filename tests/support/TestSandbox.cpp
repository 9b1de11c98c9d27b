/*
 * TestSandbox gives each test its own folder with root and scratch below it, points ZAVRO_ROOT and
 * TEMP into it, and unsets TMPDIR along with the proxy, certificate and HTTP timing variables.
 * Every change goes through SetEnv, which saves the prior value, and the destructor puts each
 * value back.
 */
#include "TestSandbox.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace zavro::test {

TestSandbox::TestSandbox() : m_folder("zavro-sandbox") {
    m_root = m_folder.path() + "/root";
    m_scratch = m_folder.path() + "/scratch";
    std::filesystem::create_directories(m_root + "/tmp");
    std::filesystem::create_directories(m_scratch);
    SetEnv("ZAVRO_ROOT", m_root);
    SetEnv("TEMP", m_root + "/tmp");
    SetEnv("TMPDIR", std::nullopt);
    // Tests talk to loopback servers directly unless they name a proxy themselves.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
          "NO_PROXY", "SSL_CERT_FILE", "ZAVRO_HTTP_STALL_SECONDS", "ZAVRO_HTTP_TIMEOUT_SECONDS"}) {
        SetEnv(name, std::nullopt);
    }
}

std::string TestSandbox::SharedFolder(const std::string& relative) const {
    const std::filesystem::path root(m_root);
    ::chmod(root.parent_path().c_str(), 0711);
    ::chmod(root.c_str(), 0755);
    const std::string folder = m_root + "/" + relative;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The folder is made sticky and writable by all; the result is empty when its mode cannot be
    // set.
    return ::chmod(folder.c_str(), 01777) == 0 ? folder : std::string();
}

TestSandbox::~TestSandbox() {
    // Values are restored newest first, so a variable set twice ends with the value it had before
    // the first change.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void TestSandbox::SetEnv(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}  // namespace zavro::test
