#pragma once
// The value types every document class is built from.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lmx {

// Base of every document element class.
class Cuser_base {
public:
    virtual ~Cuser_base() = default;
};

// The schema's simple types as the document classes hold them. Text is UTF-8 inside the
// program; it becomes UTF-16 only where the outside world sees it.
using xs_string = std::string;
using xs_boolean = bool;
using xs_int = int32_t;
using xs_unsignedInt = uint32_t;
using xs_unsignedLong = uint64_t;
// xs:hexBinary of a 32-byte digest (SHA-256), kept as its 64 hexadecimal digits as read.
struct xs_hexBinary32 : std::string {
    using std::string::string;
    xs_hexBinary32() = default;
    xs_hexBinary32(std::string text) : std::string(std::move(text)) {}
};

// An attribute (or text child): its value plus whether it was read or assigned.
template <class T>
struct Tattr {
    T value{};
    bool present = false;
};

// The type-erased face of a repeated child that the binding code works with.
class Tlist_base {
public:
    virtual ~Tlist_base() = default;
    virtual size_t size() const = 0;
    virtual Cuser_base& append_base() = 0;
    virtual const Cuser_base& item_base(size_t index) const = 0;
};

// An owning list of child elements in document order.
template <class T>
class Tlist final : public Tlist_base {
public:
    Tlist() = default;
    Tlist(const Tlist& other) { copy_from(other); }
    Tlist& operator=(const Tlist& other) {
        if (this != &other) {
            Tlist copy(other);
            items_.swap(copy.items_);
        }
        return *this;
    }
    Tlist(Tlist&&) noexcept = default;
    Tlist& operator=(Tlist&&) noexcept = default;

    size_t size() const override { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // Growing access: an index at or beyond the count first appends fresh items.
    T& item(size_t index) {
        while (items_.size() <= index) items_.push_back(std::make_unique<T>());
        return *items_[index];
    }
    // Read access; the index must be below size().
    const T& item(size_t index) const { return *items_[index]; }

    T& append() {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    void append(const T& value) { items_.push_back(std::make_unique<T>(value)); }
    void clear() { items_.clear(); }

    const std::vector<std::unique_ptr<T>>& items() const { return items_; }

    Cuser_base& append_base() override { return append(); }
    const Cuser_base& item_base(size_t index) const override { return item(index); }

private:
    void copy_from(const Tlist& other) {
        items_.reserve(other.items_.size());
        for (const auto& p : other.items_) items_.push_back(std::make_unique<T>(*p));
    }

    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace lmx
