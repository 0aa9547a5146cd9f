// Comparing JSON values as a reader made them: number kinds and the sign of a float zero count.
#pragma once

#include <cmath>
#include <cstddef>

#include <nlohmann/json.hpp>

namespace kavro::framework {

// Same type at every level (unsigned, signed and float numbers apart, the sign of a float zero too), same
// values, same keys.
inline bool same_value(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_number_float()) {
        return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same_value(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto member = a.begin(); member != a.end(); ++member) {
            auto other = b.find(member.key());
            if (other == b.end() || !same_value(*member, *other)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace kavro::framework
