#pragma once
// The general entities declared in a document's internal subset.

#include <string>
#include <string_view>
#include <unordered_map>

namespace lmx {

class c_entity_table {
public:
    // The first declaration of a name binds; later ones are ignored.
    void declare(std::string_view name, std::string replacement_text) {
        entities_.try_emplace(std::string(name), std::move(replacement_text));
    }
    const std::string* find(std::string_view name) const {
        if (entities_.empty()) return nullptr;
        auto it = entities_.find(std::string(name));
        return it == entities_.end() ? nullptr : &it->second;
    }
    bool empty() const { return entities_.empty(); }

private:
    std::unordered_map<std::string, std::string> entities_;
};

}  // namespace lmx
