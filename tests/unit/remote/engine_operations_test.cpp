// The engine commands' work in the remote-desktop build, against the stand-in engine, pkexec and PowerShell
// (tests/fixtures) run as real child processes.
#include "src/remote/engine_operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "src/remote/engine_run.h"
#include "tests/fixtures/argument_log.h"
#include "tests/unit/shared-signin/test_env.h"

namespace kavro::remote {
namespace {

namespace fs = std::filesystem;
using signin::ScopedEnv;
using signin::TempFolder;

const fs::path fixtures = KAVRO_FIXTURES;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A Program Files folder holding the stand-in engine, the stand-ins first on the search path, and the logs.
class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        install_engine(engine_);
    }

    void install_engine(const fs::path& where) {
        fs::create_directories(where.parent_path());
        fs::copy_file(fixtures / "remote-engine" / "kavro-remote-desktop-engine", where,
                      fs::copy_options::overwrite_existing);
        fs::permissions(where, fs::perms::owner_all);
    }

    std::string engine_output(std::string_view text) {
        std::ofstream(temp_.path() / "engine-output", std::ios::binary) << text;
        return (temp_.path() / "engine-output").string();
    }

    TempFolder temp_;
    const fs::path program_files_ = temp_.path() / "Program Files";
    const fs::path engine_ = program_files_ / "KavroRemoteDesktop" / "KavroRemoteDesktop.exe";
    const EngineSearch search_{std::nullopt, program_files_.string(), std::nullopt};
    const EngineSearch nowhere_{std::nullopt, (temp_.path() / "nothing").string(), std::nullopt};
    const fs::path engine_log_ = temp_.path() / "engine.jsonl";
    const fs::path pkexec_log_ = temp_.path() / "pkexec.jsonl";
    const fs::path powershell_log_ = temp_.path() / "powershell.jsonl";
    ScopedEnv path_{"PATH", (fixtures / "bin").string() + ":" + std::getenv("PATH")};
    ScopedEnv engine_log_env_{"KAVRO_TEST_ENGINE_LOG", engine_log_.string()};
    ScopedEnv pkexec_log_env_{"KAVRO_TEST_PKEXEC_LOG", pkexec_log_.string()};
    ScopedEnv powershell_log_env_{"KAVRO_TEST_POWERSHELL_LOG", powershell_log_.string()};
    ScopedEnv engine_output_env_{"KAVRO_TEST_ENGINE_OUTPUT", std::nullopt};
    ScopedEnv engine_exit_env_{"KAVRO_TEST_ENGINE_EXIT", std::nullopt};
    ScopedEnv pkexec_refuse_env_{"KAVRO_TEST_PKEXEC_REFUSE", std::nullopt};
    ScopedEnv powershell_exit_env_{"KAVRO_TEST_POWERSHELL_EXIT", std::nullopt};
};

// Our standard input, for the scope, a pipe holding text: a child that inherited it would read the text.
class ScopedStdin {
  public:
    explicit ScopedStdin(std::string_view text) : saved_(::dup(STDIN_FILENO)) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        (void)!::write(fds[1], text.data(), text.size());
        ::close(fds[1]);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
    }
    ~ScopedStdin() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    ScopedStdin(const ScopedStdin&) = delete;
    ScopedStdin& operator=(const ScopedStdin&) = delete;

  private:
    int saved_;
};

TEST_F(EngineFixture, RunEngineGivesTrimmedUtf8OfStandardOutputOnly) {
    ScopedEnv output("KAVRO_TEST_ENGINE_OUTPUT", engine_output("\u00A0 \t\nfirst \xFF\xC3 line\r\n\u2003\n"));
    ScopedEnv exit_code("KAVRO_TEST_ENGINE_EXIT", "3");
    ScopedStdin stdin_text("the shell's own input\n");
    auto printed = run_engine(engine_, "--kavro-info");
    ASSERT_TRUE(printed) << printed.error();
    EXPECT_EQ(*printed, "first \uFFFD\uFFFD line");  // the exit code does not matter
    const auto line = nlohmann::json::parse(read_file(engine_log_));
    EXPECT_EQ(line["args"], nlohmann::json::array({"--kavro-info"}));
    EXPECT_EQ(line["stdin"], "");
}

TEST_F(EngineFixture, AnEngineThatCannotStartIsAnsweredWithTheSystemText) {
    fs::permissions(engine_, fs::perms::owner_read | fs::perms::owner_write);
    const std::string denied = "Permission denied (os error 13)";
    EXPECT_EQ(run_engine(engine_, "--kavro-info").error(), denied);
    EXPECT_EQ(read_engine_info(search_).error(), denied);
    EXPECT_EQ(make_new_engine_password(search_).error(), denied);
    // The elevated start reports nothing.
    EXPECT_EQ(set_engine_password(search_, "a fine password").value(), nullptr);
}

TEST_F(EngineFixture, InfoReadsTheObjectLineAfterTheBanner) {
    EXPECT_EQ(
        read_engine_info(search_).value(),
        nlohmann::json::parse(R"({"installed":true,"service":true,"id":"481 516 2342","version":"0-test"})"));
    EXPECT_EQ(test::read_argument_log(engine_log_),
              (std::vector<std::vector<std::string>>{{"--kavro-info"}}));

    ScopedEnv output("KAVRO_TEST_ENGINE_OUTPUT",
                     engine_output("engine 2\n{\"service\": false, \"id\": \"9\"}\n"));
    EXPECT_EQ(read_engine_info(search_).value(),
              nlohmann::json::parse(R"({"installed":true,"service":false,"id":null})"));
    ScopedEnv garbled("KAVRO_TEST_ENGINE_OUTPUT", engine_output("{\"service\": tr"));
    EXPECT_EQ(read_engine_info(search_).value(), nlohmann::json::parse(R"({"installed":true,"id":null})"));

    EXPECT_EQ(read_engine_info(nowhere_).value(), nlohmann::json::parse(R"({"installed":false})"));
}

TEST_F(EngineFixture, NewPasswordAnswersNullWhateverTheEnginePrinted) {
    EXPECT_EQ(make_new_engine_password(search_).value(), nullptr);
    EXPECT_EQ(test::read_argument_log(engine_log_),
              (std::vector<std::vector<std::string>>{{"--kavro-new-password"}}));
    EXPECT_EQ(make_new_engine_password(nowhere_).error(), "engine not installed");
}

TEST_F(EngineFixture, SetPasswordRunsTheEngineThroughPkexecWithThePasswordAsOneArgument) {
    const std::string password = "six words with spaces \u0633\u0644\u0627\u0645 $HOME `x`";
    EXPECT_EQ(set_engine_password(search_, password).value(), nullptr);
    EXPECT_EQ(test::read_argument_log(pkexec_log_),
              (std::vector<std::vector<std::string>>{{engine_.string(), "--password", password}}));
    EXPECT_EQ(test::read_argument_log(engine_log_),
              (std::vector<std::vector<std::string>>{{"--password", password}}));
}

TEST_F(EngineFixture, SetPasswordChecksThePasswordBeforeTheEngineAndReportsNoOutcome) {
    const struct {
        const char* what;
        const EngineSearch* search;
        std::string_view password;
        framework::CommandResult answer;
    } cases[] = {
        {"bad password, no engine", &nowhere_, "short", std::unexpected("bad password")},
        {"quote, engine present", &search_, "has a ' quote", std::unexpected("bad password")},
        {"good password, no engine", &nowhere_, "long enough", std::unexpected("engine not installed")},
    };
    for (const auto& c : cases) EXPECT_EQ(set_engine_password(*c.search, c.password), c.answer) << c.what;
    EXPECT_FALSE(fs::exists(pkexec_log_));

    {
        ScopedEnv refuse("KAVRO_TEST_PKEXEC_REFUSE", "1");
        EXPECT_EQ(set_engine_password(search_, "long enough").value(), nullptr);
        EXPECT_FALSE(fs::exists(engine_log_));
    }
    {
        ScopedEnv failing("KAVRO_TEST_ENGINE_EXIT", "1");
        EXPECT_EQ(set_engine_password(search_, "long enough").value(), nullptr);
        EXPECT_EQ(test::read_argument_log(engine_log_).size(), 1u);
    }
    {
        ScopedEnv no_pkexec("PATH", temp_.path().string());
        EXPECT_EQ(set_engine_password(search_, "long enough").value(), nullptr);
    }
}

TEST_F(EngineFixture, StartAsksPowerShellToStartTheEngineAsAdministrator) {
    // Every kind of single quote in the folder's name.
    const fs::path quoted_files = temp_.path() / "Kavro's \u2018Program\u2019 \u201AFiles\u201B";
    const fs::path engine = quoted_files / "KavroRemoteDesktop" / "kavroremotedesktop.exe";
    install_engine(engine);
    EXPECT_EQ(start_engine_service({std::nullopt, quoted_files.string(), std::nullopt}).value(), nullptr);
    const std::string folder = temp_.path().string();
    EXPECT_EQ(test::read_argument_log(powershell_log_),
              (std::vector<std::vector<std::string>>{
                  {"-NoProfile", "-NonInteractive", "-Command",
                   "Start-Process -FilePath '" + folder +
                       "/Kavro''s \u2018\u2018Program\u2019\u2019 \u201A\u201AFiles\u201B\u201B"
                       "/KavroRemoteDesktop/kavroremotedesktop.exe' -ArgumentList '--install-service' "
                       "-Verb RunAs -WindowStyle Hidden"}}));
    EXPECT_FALSE(fs::exists(engine_log_));  // PowerShell starts it, not the shell

    ScopedEnv failing("KAVRO_TEST_POWERSHELL_EXIT", "1");
    EXPECT_EQ(start_engine_service(search_).value(), nullptr);
    EXPECT_EQ(start_engine_service(nowhere_).error(), "engine not installed");
    ScopedEnv no_powershell("PATH", temp_.path().string());
    EXPECT_EQ(start_engine_service(search_).error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kavro::remote
