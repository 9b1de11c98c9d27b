#pragma once
// Byte sources the reader takes its document from.

#include <cstddef>
#include <cstdint>

namespace lmx {

class c_read {
public:
    static constexpr int end_of_data = -1;
    virtual ~c_read() = default;
    // The next byte, or end_of_data.
    virtual int get() = 0;
    // When the remaining bytes lie in one caller-owned block, points at them without
    // consuming them, so that the reader can work in place; false otherwise.
    virtual bool remaining_block(const uint8_t*& data, size_t& length) const = 0;
};

// A caller-owned buffer that must outlive the source.
class c_read_memory final : public c_read {
public:
    c_read_memory(const void* data, size_t length)
        : start_(static_cast<const uint8_t*>(data)), current_(start_), end_(start_ + length) {}

    int get() override { return current_ < end_ ? *current_++ : end_of_data; }
    bool remaining_block(const uint8_t*& data, size_t& length) const override {
        data = current_;
        length = static_cast<size_t>(end_ - current_);
        return true;
    }
    size_t consumed() const { return static_cast<size_t>(current_ - start_); }

private:
    const uint8_t* start_;
    const uint8_t* current_;
    const uint8_t* end_;
};

}  // namespace lmx
