// Shell-style wildcard patterns over whole texts: literal characters and "*" (any run, empty included).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kavro::pattern {

// A compiled wildcard pattern. Matching is case-sensitive, against the whole text, and allocates nothing.
class Glob {
  public:
    // Every text is a valid pattern: each "*" is a wildcard, every other character stands for itself.
    static Glob compile(std::string_view pattern);

    // The literal runs between wildcards: {"a", "b"} is "a*b", {"", ""} is "*", {"x"} is exactly "x".
    // The source text shows a "*" or "\\" inside a literal escaped with "\\".
    static Glob from_literals(std::vector<std::string> literals);

    // The empty pattern, which matches only the empty text.
    Glob() = default;

    bool matches(std::string_view text) const;

    // True when the pattern is a lone wildcard, so any text matches without looking at it.
    bool matches_everything() const {
        return literals_.size() == 2 && literals_[0].empty() && literals_[1].empty();
    }

    const std::string& source() const { return source_; }

  private:
    std::string source_;
    std::vector<std::string> literals_{std::string()};  // size is the number of wildcards plus one
};

}  // namespace kavro::pattern
