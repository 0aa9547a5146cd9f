// Every entry of the web-platform-tests URL data must parse exactly as it says.
#include <gtest/gtest.h>

#include <string>

#include "platform/url/url.h"
#include "tests/unit/platform/url/wpt_data.h"

namespace {

std::string data_path;

std::optional<kavro::url::Url> parse_entry(const nlohmann::json& entry) {
    const std::string input = entry.at("input").get<std::string>();
    if (!entry.contains("base") || entry.at("base").is_null()) return kavro::url::parse(input, nullptr);
    return kavro::url::parse(input, entry.at("base").get<std::string>());
}

TEST(UrlWpt, EveryEntryParsesAsExpected) {
    std::string error;
    const auto data = kavro::url::testing::read_json_file(data_path, error);
    ASSERT_TRUE(data.has_value()) << error;
    ASSERT_TRUE(data->is_array());
    std::size_t objects = 0;
    for (std::size_t index = 0; index < data->size(); ++index) {
        const nlohmann::json& entry = (*data)[index];
        if (!entry.is_object()) continue;
        ++objects;
        SCOPED_TRACE("entry " + std::to_string(index) + ": input " + entry.at("input").dump() + ", base " +
                     (entry.contains("base") ? entry.at("base").dump() : std::string("null")));
        const auto url = parse_entry(entry);
        if (entry.value("failure", false)) {
            EXPECT_FALSE(url.has_value()) << "parsed as " << kavro::url::href(*url);
            continue;
        }
        ASSERT_TRUE(url.has_value()) << "failed to parse";
        const std::pair<const char*, std::string (*)(const kavro::url::Url&)> getters[] = {
            {"href", kavro::url::href},         {"origin", kavro::url::origin},
            {"protocol", kavro::url::protocol}, {"username", kavro::url::username},
            {"password", kavro::url::password}, {"host", kavro::url::host},
            {"hostname", kavro::url::hostname}, {"port", kavro::url::port},
            {"pathname", kavro::url::pathname}, {"search", kavro::url::search},
            {"hash", kavro::url::hash},
        };
        for (const auto& [name, getter] : getters) {
            if (!entry.contains(name)) continue;
            EXPECT_EQ(getter(*url), entry.at(name).get<std::string>()) << name;
        }
    }
    EXPECT_GT(objects, 0u) << "no entries in " << data_path;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <urltestdata.json>\n", argv[0]);
        return 2;
    }
    data_path = argv[1];
    return RUN_ALL_TESTS();
}
