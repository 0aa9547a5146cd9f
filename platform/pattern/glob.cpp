#include "platform/pattern/glob.h"

#include <utility>

namespace kavro::pattern {

Glob Glob::compile(std::string_view pattern) {
    std::vector<std::string> literals(1);
    for (char c : pattern) {
        if (c == '*') {
            // Runs of wildcards match what one does.
            if (literals.size() > 1 && literals.back().empty()) continue;
            literals.emplace_back();
        } else {
            literals.back().push_back(c);
        }
    }
    Glob glob;
    glob.source_ = std::string(pattern);
    glob.literals_ = std::move(literals);
    return glob;
}

Glob Glob::from_literals(std::vector<std::string> literals) {
    Glob glob;
    if (literals.empty()) literals.emplace_back();
    for (std::size_t i = 0; i < literals.size(); ++i) {
        if (i > 0) glob.source_.push_back('*');
        for (char c : literals[i]) {
            if (c == '*' || c == '\\') glob.source_.push_back('\\');
            glob.source_.push_back(c);
        }
    }
    glob.literals_ = std::move(literals);
    return glob;
}

bool Glob::matches(std::string_view text) const {
    const std::string& first = literals_.front();
    if (literals_.size() == 1) return text == first;
    const std::string& last = literals_.back();
    if (text.size() < first.size() + last.size()) return false;
    if (!text.starts_with(first) || !text.ends_with(last)) return false;
    // With only "*" wildcards, taking each middle literal at its leftmost place never loses a match.
    std::string_view rest = text.substr(first.size(), text.size() - first.size() - last.size());
    for (std::size_t i = 1; i + 1 < literals_.size(); ++i) {
        const std::size_t at = rest.find(literals_[i]);
        if (at == std::string_view::npos) return false;
        rest.remove_prefix(at + literals_[i].size());
    }
    return true;
}

}  // namespace kavro::pattern
