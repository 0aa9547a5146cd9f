// Speech runs: the switches of the speaking run, and what is started for a text, with the stand-in spd-say.
#include "src/speech/speech.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/argument_log.h"

namespace kavro::speech {
namespace {

using Arguments = std::vector<std::string>;

// The rate is held to 0.1 to 2.0, then becomes (rate - 1) * 100. So 0.125 gives -87.5 and rounds
// to -88, 1.125 gives 12.5 and rounds to 13, and 3.0 is held to 2.0 and gives 100. As a float,
// 1.005 lies just below its decimal value, so it gives slightly less than 0.5 and rounds to 0.
TEST(SpeechRate, IsHeldThenRoundedWithHalvesAwayFromZero) {
    const struct {
        float rate;
        int value;
    } cases[] = {{0.0f, -90},   {-2.0f, -90}, {0.05f, -90}, {0.1f, -90},  {0.5f, -50},
                 {0.125f, -88}, {1.0f, 0},    {1.005f, 0},  {1.125f, 13}, {1.5f, 50},
                 {2.0f, 100},   {3.0f, 100},  {1e30f, 100}, {-1e30f, -90}};
    for (const auto& c : cases) EXPECT_EQ(rate_switch_value(c.rate), c.value) << c.rate;
}

// Whichever separator comes first cuts: "zh_Hant-TW" ends at the underscore. A leading dash leaves
// an empty value.
TEST(SpeechLanguage, IsThePartBeforeTheFirstDashOrUnderscore) {
    const struct {
        const char* language;
        const char* value;
    } cases[] = {{"fa-IR", "fa"}, {"en_US", "en"}, {"", ""}, {"de", "de"}, {"zh_Hant-TW", "zh"}, {"-x", ""}};
    for (const auto& c : cases) EXPECT_EQ(language_switch_value(c.language), c.value) << c.language;
}

TEST(SpeakArguments, RateThenLanguageWhenGivenThenTheTextAfterTheEndOfSwitches) {
    EXPECT_EQ(speak_arguments("hello", std::nullopt, 1.0f), (Arguments{"-r", "0", "--", "hello"}));
    // An empty language is still a given one, so "-l" stays with an empty value. Only nullopt
    // leaves the switch out.
    EXPECT_EQ(speak_arguments("hello", "", 1.5f), (Arguments{"-r", "50", "-l", "", "--", "hello"}));
    // Without the "--" in front, a text such as "-C now" could be read as the cancel switch.
    EXPECT_EQ(speak_arguments("-C now", "fa-IR", 0.5f), (Arguments{"-r", "-50", "-l", "fa", "--", "-C now"}));
    EXPECT_EQ(speak_arguments(" padded ", "en_US", 2.0f),
              (Arguments{"-r", "100", "-l", "en", "--", " padded "}));
}

// PATH holds the stand-in's folder (or only what the test puts there) and the system's `which`.
class SpeechRuns : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavro-speech-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        const char* path = std::getenv("PATH");
        // Saved before the first change, because PATH belongs to the whole process and TearDown
        // has to put it back for the next case.
        saved_path_ = path ? path : "/usr/bin:/bin";
        use_path(std::string{KAVRO_FIXTURES_BIN} + ":" + saved_path_);
        ::setenv("KAVRO_TEST_SPD_SAY_LOG", log().c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        ::unsetenv("KAVRO_TEST_SPD_SAY_LOG");
        ::unsetenv("KAVRO_TEST_SPD_SAY_SECONDS");
        std::filesystem::remove_all(folder_);
    }

    void use_path(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }
    std::filesystem::path log() const { return folder_ / "spd-say.log"; }

    std::vector<Arguments> runs() const { return test::read_argument_log(log()); }

    // The speaking run is not waited for: its record comes when it has started.
    std::vector<Arguments> wait_for_runs(std::size_t count) const {
        // Polls for at most 500 times 10 ms, about 5 s. After that it returns what is there, so a
        // missing run shows up as a wrong count in the caller and not as a hang.
        for (int i = 0; i < 500; ++i) {
            auto found = runs();
            if (found.size() >= count) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return runs();
    }

    std::filesystem::path folder_;
    std::string saved_path_;
};

TEST_F(SpeechRuns, ProbeFindsTheProgramOnlyOnTheSearchPath) {
    EXPECT_EQ(speech_probe(), "spd-say");
    use_path(folder_.string() + ":/usr/bin:/bin");
    EXPECT_EQ(speech_probe(), std::nullopt);
    EXPECT_TRUE(runs().empty());
}

TEST_F(SpeechRuns, SpeakCancelsThenSpeaksTheTextAfterTheSwitches) {
    // A JSON null is the success value; a failure comes back as an error text.
    EXPECT_EQ(speak("-n is no switch", "en_US", 1.5f), nlohmann::json(nullptr));
    const auto found = wait_for_runs(2);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], Arguments{"-C"});
    EXPECT_EQ(found[1], (Arguments{"-r", "50", "-l", "en", "--", "-n is no switch"}));
}

TEST_F(SpeechRuns, SpeaksTheFirst400CodePointsUntrimmed) {
    std::string persian;
    for (int i = 0; i < 500; ++i) persian += "\u0628";  // two bytes each
    EXPECT_EQ(speak(" " + persian, std::nullopt, 1.0f), nlohmann::json(nullptr));
    const auto found = wait_for_runs(2);
    ASSERT_EQ(found.size(), 2u);
    // The leading space is kept and counts as one of the 400 code points, which leaves 399 letters
    // of two bytes, 798 bytes. A limit counted in bytes would keep only about half of them.
    EXPECT_EQ(found[1].back(), " " + persian.substr(0, 399 * 2));
}

TEST_F(SpeechRuns, WhiteSpaceWithinTheLimitRunsNothing) {
    // U+3000 and U+00A0 are white space too; the words after 400 spaces are cut away.
    for (const std::string& text :
         {std::string(400, ' ') + "words", std::string{" \t\n\u3000\u00a0"}, std::string{}}) {
        // The cut comes before the test for blank text: 400 spaces and "words" shrink to spaces
        // alone. Such a text is a success, and not even the cancel run is started.
        EXPECT_EQ(speak(text, "fa", 1.0f), nlohmann::json(nullptr));
    }
    EXPECT_TRUE(runs().empty());
}

TEST_F(SpeechRuns, WithoutTheProgramSpeakFailsAndStopRunsNothing) {
    use_path(folder_.string() + ":/usr/bin:/bin");
    // The program is looked for first, so the call fails before anything has been started.
    EXPECT_EQ(speak("hello", std::nullopt, 1.0f), std::unexpected(std::string{"no tts backend"}));
    stop();
    EXPECT_TRUE(runs().empty());
}

TEST_F(SpeechRuns, StopRunsTheCancelOnce) {
    stop();
    // Read without waiting, unlike after speak: stop has to return only once the cancel run has
    // written its record.
    const auto found = runs();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], Arguments{"-C"});
}

TEST_F(SpeechRuns, AProgramThatCannotStartFailsWithTheSystemsText) {
    // A `which` that finds everything, and no spd-say: the cancel run's failure is ignored, the speaking
    // run's failure is the answer.
    const auto which = folder_ / "which";
    // The temporary stream closes the file at the end of the statement, so the script is complete
    // before it is run. It names its shell by full path and therefore works with the reduced PATH.
    std::ofstream{which} << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(which, std::filesystem::perms::owner_all);
    use_path(folder_.string());
    EXPECT_EQ(speak("hello", std::nullopt, 1.0f),
              std::unexpected(std::string{"No such file or directory (os error 2)"}));
}

// The children of this process that are still listed, running or zombies.
std::vector<pid_t> listed_children() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only entries made up of digits are processes; /proc holds other names too.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        const std::string stat{std::istreambuf_iterator<char>(in), {}};
        const auto name_end = stat.rfind(')');
        // A process can end between the listing and the read. Its text is then empty, no
        // parenthesis is found and the entry is skipped.
        if (name_end == std::string::npos) continue;
        // The program's name stands in parentheses and may itself hold spaces or parentheses, so
        // the fields are read from behind the last one. For "12 (a) b) S 7" that leaves " S 7":
        // state S, parent 7.
        std::istringstream fields(stat.substr(name_end + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == ::getpid()) children.push_back(std::stoi(name));
    }
    return children;
}

// The speaking run is reaped when it ends, although nobody waits for it.
TEST_F(SpeechRuns, TheSpeakingRunIsNotLeftAZombie) {
    ::setenv("KAVRO_TEST_SPD_SAY_SECONDS", "0.3", 1);
    ASSERT_EQ(speak("hello", std::nullopt, 1.0f), nlohmann::json(nullptr));
    // Two records mean that the speaking run has started. The 0.3 s set above keep it alive long
    // enough to be seen in the next check.
    ASSERT_EQ(wait_for_runs(2).size(), 2u);
    EXPECT_FALSE(listed_children().empty()) << "the speaking run lasts a while";
    std::vector<pid_t> children = listed_children();
    // A zombie stays in /proc with this process as its parent, so the list becomes empty only once
    // the child has been reaped. The wait ends after about 5 s.
    for (int i = 0; i < 500 && !children.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        children = listed_children();
    }
    EXPECT_TRUE(children.empty()) << "a child is still listed: a zombie stays until it is reaped";
}

}  // namespace
}  // namespace kavro::speech
