#pragma once
// The body collected in text mode: it ends at its first zero byte and keeps at most 32,767
// bytes; later bytes are read but dropped.

#include <cstddef>
#include <string>

namespace zavro::http {

class TextBody {
public:
    static constexpr size_t kMaxBytes = 32767;

    void Append(const char* data, size_t size);
    bool empty() const { return m_text.empty(); }
    // Nothing more would be kept: the limit is reached or a zero byte has ended the text.
    bool complete() const { return m_ended || m_text.size() >= kMaxBytes; }
    // The text with every "%" removed.
    std::string TakeWithoutPercent();

private:
    std::string m_text;
    bool m_ended = false;  // a zero byte has been seen
};

}  // namespace zavro::http
