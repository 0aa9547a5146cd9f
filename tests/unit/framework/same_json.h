// Comparing JSON values as a reader made them: number kinds and the sign of a float zero count.
#pragma once

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kavro::framework {

// Same type at every level (unsigned, signed and float numbers apart, the sign of a float zero too), same
// values, same keys. Walks with a list of pairs still to compare rather than recursion, so values nested
// thousands deep compare on any stack.
inline bool same_value(const nlohmann::json& first, const nlohmann::json& second) {
    std::vector<std::pair<const nlohmann::json*, const nlohmann::json*>> pending{{&first, &second}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->type() != b->type()) return false;
        if (a->is_number_float()) {
            if (std::signbit(a->get<double>()) != std::signbit(b->get<double>()) || *a != *b) return false;
        } else if (a->is_array()) {
            if (a->size() != b->size()) return false;
            for (std::size_t i = 0; i < a->size(); ++i) pending.emplace_back(&(*a)[i], &(*b)[i]);
        } else if (a->is_object()) {
            if (a->size() != b->size()) return false;
            for (auto member = a->begin(); member != a->end(); ++member) {
                auto other = b->find(member.key());
                if (other == b->end()) return false;
                pending.emplace_back(&*member, &*other);
            }
        } else if (*a != *b) {
            return false;
        }
    }
    return true;
}

}  // namespace kavro::framework
