/*
 * Collects text up to its first zero byte, keeping at most kMaxBytes, then hands it out with every
 * percent sign removed.
 */
#include "http/TextBody.h"

#include <algorithm>
#include <cstring>

namespace zavro::http {

void TextBody::Append(const char* data, size_t size) {
    if (m_ended) return;
    const void* zero = std::memchr(data, '\0', size);
    if (zero) {
        size = static_cast<size_t>(static_cast<const char*>(zero) - data);
        m_ended = true;
    }
    // The amount is clamped to the room left, so a full buffer takes nothing more.
    m_text.append(data, std::min(size, kMaxBytes - m_text.size()));
}

std::string TextBody::TakeWithoutPercent() {
    std::string text = std::move(m_text);
    m_text.clear();
    std::erase(text, '%');
    return text;
}

}  // namespace zavro::http
