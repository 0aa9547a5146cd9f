// The sign-in client against the stand-in service in the sandbox.
#include "kavro/signin/net/signin_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/text.h"
#include "test_server.h"

namespace kavro::signin {
namespace {

using test::recorded_requests;
using test::set_reply;
using namespace std::chrono_literals;

// Each test gets a fixture object of its own, so the client, its handle and any deadline set on it
// never pass from one test to the next. The client is built before SetUp runs, so also for tests
// that are then skipped.
class SigninClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so outside the sandbox the reset below is not
        // reached and the test body does not run.
        if (!test::in_sandbox()) GTEST_SKIP() << "needs tests/e2e/sandbox/run";
        // Tests count recorded requests from zero and lean on the server's default replies, so
        // what an earlier test scripted or sent must be gone.
        test::reset_server();
    }
    SigninClient client = new_signin_client();
};

TEST_F(SigninClientTest, TicketRequestIsExact) {
    // The token has two leading blanks, an inner tab and one trailing blank. The header expected
    // below has three blanks after "Bearer": one from the scheme and two from the token.
    auto ticket = mint_ticket(client, "  access\ttok ");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(*ticket, "tkt-0123456789abcdef-default");
    const auto requests = recorded_requests();
    // An ASSERT rather than an EXPECT, because the next line indexes the list and must not run on
    // an empty one.
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["path"], "/api/sso/ticket");
    EXPECT_EQ(request["port"], 443);
    // Compared as text, so key spacing and quoting count as well as the value.
    EXPECT_EQ(request["body"], R"({"panel":"zivo-desktop"})");
    const auto& headers = request["headers"];
    // Untrimmed: the leading blanks and the inner tab reach the service (a server drops trailing ones).
    EXPECT_EQ(headers["authorization"], "Bearer   access\ttok");
    EXPECT_EQ(headers["content-type"], "application/json");
    EXPECT_EQ(headers["user-agent"], "KavroDesktop-Signin/0.1.0");
    EXPECT_EQ(headers["accept"], "*/*");
    EXPECT_EQ(headers["host"], "app.kavro.ir");
    // An Expect header would ask the server for an interim 100 reply before the body is sent,
    // which costs an extra wait.
    EXPECT_FALSE(headers.contains("expect"));
}

TEST_F(SigninClientTest, TicketRepliesSortIntoKinds) {
    // An empty error means that the mint must succeed.
    struct Case {
        int status;
        std::string body;
        std::optional<SigninNetError> error;
    };
    // The status is sorted before the body is looked at: a 401 or 500 carrying a valid ticket
    // still fails by its status, while an empty 204 counts as success and then fails as bad JSON.
    // A ticket needs 16 characters: "0123456789abcdef" passes, one character less does not, and a
    // 16-digit number fails for not being a string. Blanks around the object and extra keys are
    // accepted; other trailing text is not.
    const Case cases[] = {
        {200, R"({"ticket":"0123456789abcdef"})", std::nullopt},
        {201, R"( {"ticket":"0123456789abcdef","x":1} )", std::nullopt},
        {200, R"({"ticket":"0123456789abcde"})", SigninNetError::bad_reply},
        {200, R"({"ticket":1234567890123456})", SigninNetError::bad_reply},
        {200, R"({"other":"0123456789abcdef"})", SigninNetError::bad_reply},
        {200, "null", SigninNetError::bad_reply},
        {200, R"(["0123456789abcdef"])", SigninNetError::bad_reply},
        {200, "<html>not json</html>", SigninNetError::bad_reply},
        {200, R"({"ticket":"0123456789abcdef"} x)", SigninNetError::bad_reply},
        {200, "\xEF\xBB\xBF{\"ticket\":\"0123456789abcdef\"}", SigninNetError::bad_reply},  // byte order mark
        {204, "", SigninNetError::bad_reply},
        {401, R"({"ticket":"0123456789abcdef"})", SigninNetError::refused},
        {403, "", SigninNetError::refused},
        {500, R"({"ticket":"0123456789abcdef"})", SigninNetError::unavailable},
        {404, "", SigninNetError::unavailable},
        {302, "", SigninNetError::unavailable},  // no Location: nothing to follow
    };
    for (const Case& c : cases) {
        // Each turn replaces the reply for this path, so no reset is needed between cases.
        set_reply("/api/sso/ticket", c.status, c.body);
        auto ticket = mint_ticket(client, "tok");
        if (c.error) {
            // Calling error() on a result that holds a value is undefined, so the test has to stop
            // here if the mint succeeded.
            ASSERT_FALSE(ticket) << c.status << " " << c.body;
            EXPECT_EQ(ticket.error(), *c.error) << c.status << " " << c.body;
        } else {
            ASSERT_TRUE(ticket) << c.status << " " << c.body;
            EXPECT_EQ(*ticket, "0123456789abcdef");
        }
    }
    // The flow tests expect these same texts in log lines and results, so a changed code shows
    // there too.
    EXPECT_EQ(signin_net_error_code(SigninNetError::refused), "refused");
    EXPECT_EQ(signin_net_error_code(SigninNetError::unavailable), "unavailable");
    EXPECT_EQ(signin_net_error_code(SigninNetError::bad_reply), "bad-reply");
}

TEST_F(SigninClientTest, TokenThatCannotStandInAHeaderIsNeverSent) {
    // Line feed, carriage return, DEL, NUL and a control byte. The explicit length 3 keeps the NUL
    // and the "b" after it; built from the bare literal, the string would end at "a".
    const std::vector<std::string> tokens = {"a\nb", "a\rb", "a\x7F", std::string("a\0b", 3), "\x01"};
    for (const std::string& token : tokens) {
        auto ticket = mint_ticket(client, token);
        ASSERT_FALSE(ticket);
        // A token refused locally gives the same kind as a service that cannot be reached; there
        // is no separate error for it.
        EXPECT_EQ(ticket.error(), SigninNetError::unavailable);
    }
    // Checked before the good token below is sent, since that one does reach the server.
    EXPECT_TRUE(recorded_requests().empty());
    // Tab is the one control character let through, and bytes above 0x7F pass too.
    EXPECT_TRUE(mint_ticket(client, "tab\tand \xC3\xA9 are fine"));
}

TEST_F(SigninClientTest, ClientSessionRequestAndReplies) {
    // Quotes and backslashes must come out escaped in the JSON body, while the slash stays bare.
    auto session = redeem_ticket(client, "ticket \"quoted\" \\ /");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->user_id, "user-1");
    EXPECT_EQ(session->access_token, "access-1");
    EXPECT_EQ(session->refresh_token, "refresh-0123456789-default");
    const auto requests = recorded_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/api/sso/client-session");
    EXPECT_EQ(requests[0]["body"], R"({"ticket":"ticket \"quoted\" \\ /"})");
    // The ticket in the body is the only credential of this call; no bearer token goes with it.
    EXPECT_FALSE(requests[0]["headers"].contains("authorization"));

    struct Case {
        std::string body;
        bool ok;
    };
    // Both tokens must be present and be strings, but may be empty. The user id must be a
    // non-empty string inside a user object: "" and 7 both fail, as does a plain string in place
    // of the object.
    const Case cases[] = {
        {R"({"user":{"id":"u"},"token":"","refreshToken":""})", true},
        {R"({"user":{"id":""},"token":"a","refreshToken":"b"})", false},
        {R"({"user":{"id":7},"token":"a","refreshToken":"b"})", false},
        {R"({"user":"u","token":"a","refreshToken":"b"})", false},
        {R"({"user":{"id":"u"},"refreshToken":"b"})", false},
        {R"({"user":{"id":"u"},"token":"a","refreshToken":null})", false},
        {R"({"token":"a","refreshToken":"b"})", false},
    };
    for (const Case& c : cases) {
        set_reply("/api/sso/client-session", 200, c.body);
        auto result = redeem_ticket(client, "t");
        EXPECT_EQ(result.has_value(), c.ok) << c.body;
        if (!result) {
            // The status is 200 throughout, so whatever fails here is the body's fault and never
            // refused or unavailable.
            EXPECT_EQ(result.error(), SigninNetError::bad_reply) << c.body;
        }
    }
    set_reply("/api/sso/client-session", 403, "");
    EXPECT_EQ(redeem_ticket(client, "t").error(), SigninNetError::refused);
}

TEST_F(SigninClientTest, RefreshAndLogout) {
    auto refreshed = refresh_session(client, "r\x01\xC3\xA9");
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->access_token, "access-2");
    EXPECT_EQ(refreshed->refresh_token, "refresh-0123456789-renewed");
    set_reply("/api/auth/refresh", 200, R"({"token":"a"})");
    // A refresh reply needs both tokens; one that lacks the new refresh token is not taken as half
    // a success.
    EXPECT_EQ(refresh_session(client, "r").error(), SigninNetError::bad_reply);

    logout_session(client, "refresh-token-1");
    set_reply("/api/auth/logout", 500, "boom");
    // A 500 is not reported to the caller, so only the recorded requests can show that this logout
    // was sent.
    logout_session(client, "refresh-token-2");
    const auto requests = recorded_requests();
    // Two refreshes come first, at indexes 0 and 1, then the two logouts at 2 and 3.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0]["path"], "/api/auth/refresh");
    EXPECT_EQ(requests[0]["body"], "{\"refreshToken\":\"r\\u0001\xC3\xA9\"}");
    EXPECT_EQ(requests[2]["path"], "/api/auth/logout");
    EXPECT_EQ(requests[2]["body"], R"({"everywhere":true,"refreshToken":"refresh-token-1"})");
    EXPECT_EQ(requests[3]["body"], R"({"everywhere":true,"refreshToken":"refresh-token-2"})");
}

TEST_F(SigninClientTest, LogoutEndsOnceTheReplysHeadArrived) {
    // Status and headers at once, then half the body and a 6 s stall: nothing of it is waited for, whatever
    // the status.
    for (const int status : {200, 500}) {
        // The last two numbers are delays in milliseconds: first until the head, then between the
        // halves of the body.
        set_reply("/api/auth/logout", status, R"({"ok":true,"padding":"0123456789"})", 0, 6000);
        const auto started = std::chrono::steady_clock::now();
        logout_session(client, "refresh-token-1");
        // Half the 6 s stall: a logout that waited for the body could not pass, and a slow machine
        // still has room.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << status;
    }
    EXPECT_EQ(recorded_requests().size(), 2u);
    // The handle is fit for the next request.
    EXPECT_TRUE(refresh_session(client, "r"));
}

TEST_F(SigninClientTest, NoServiceIsUnavailable) {
    SigninClient nowhere = new_signin_client_for("https://app.kavro.ir:9");  // nothing listens there
    EXPECT_EQ(mint_ticket(nowhere, "t").error(), SigninNetError::unavailable);
    EXPECT_EQ(redeem_ticket(nowhere, "t").error(), SigninNetError::unavailable);
    EXPECT_EQ(refresh_session(nowhere, "t").error(), SigninNetError::unavailable);
    // Logout has no result to check; it only has to return when nobody answers.
    logout_session(nowhere, "t");
    // The .invalid domain is reserved and never resolves, so this one fails at the name lookup,
    // where the client above fails at the connection.
    SigninClient unknown_name = new_signin_client_for("https://unknown.invalid");
    EXPECT_EQ(mint_ticket(unknown_name, "t").error(), SigninNetError::unavailable);
}

TEST_F(SigninClientTest, SlowHeadIsUnavailable) {
    set_reply("/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})", 10000, 0);
    // No head came, so there is no reply to call bad. The 5 s head in
    // HeadAndBodyEachGetTheirOwnTime is still accepted.
    EXPECT_EQ(mint_ticket(client, "t").error(), SigninNetError::unavailable);
}

TEST_F(SigninClientTest, SlowBodyIsBadReply) {
    // Head at once, the second half of the body 10 s later: past the body's own 8 s.
    set_reply("/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})", 0, 10000);
    // The 200 had already arrived, so the cut body counts as a faulty reply rather than an absent
    // service.
    EXPECT_EQ(mint_ticket(client, "t").error(), SigninNetError::bad_reply);
}

TEST_F(SigninClientTest, HeadAndBodyEachGetTheirOwnTime) {
    // 5 s to the head and 5 s more for the body: 10 s in all, within both limits.
    set_reply("/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})", 5000, 5000);
    // One 8 s limit over the whole exchange would cut this at 10 s; it passes only because the
    // clock starts anew for the body.
    auto ticket = mint_ticket(client, "t");
    ASSERT_TRUE(ticket);
}

TEST_F(SigninClientTest, BodyPastOneMebibyteIsBadReply) {
    // A valid ticket padded with blanks to the limit is read; one byte more ends the reading.
    const std::string json = R"({"ticket":"0123456789abcdef"})";
    // The JSON is 29 bytes, so the padding is the limit less 29. Trailing blanks are valid JSON,
    // which leaves size as the only possible cause of failure.
    const std::string at_limit = json + std::string(reply_body_limit - json.size(), ' ');
    set_reply("/api/sso/ticket", 200, at_limit);
    auto ticket = mint_ticket(client, "t");
    ASSERT_TRUE(ticket);
    EXPECT_EQ(*ticket, "0123456789abcdef");
    set_reply("/api/sso/ticket", 200, at_limit + " ");
    EXPECT_EQ(mint_ticket(client, "t").error(), SigninNetError::bad_reply);
    // Another 8 MiB, so the outcome is the same when far more is still on its way than the one
    // byte over.
    set_reply("/api/sso/ticket", 200, at_limit + std::string(8 << 20, ' '));
    EXPECT_EQ(mint_ticket(client, "t").error(), SigninNetError::bad_reply);
}

TEST_F(SigninClientTest, RedirectsAreFollowedWithinTheServicesOriginOnly) {
    // The target's route answers with a ticket and both tokens, so a followed ticket or refresh call
    // succeeds; a refused redirect ends as unavailable, and nothing reaches its target.
    struct Case {
        int status;
        std::string location;
        bool followed;
    };
    const Case cases[] = {
        {307, "/api/sso/client-session", true},
        {308, "https://app.kavro.ir/api/sso/client-session", true},
        {307, "https://APP.Kavro.IR:443/api/sso/client-session", true},
        {307, "https://www.kavro.ir/api/sso/client-session", false},
        {308, "https://kavro.ir/api/sso/client-session", false},
        {307, "https://app.kavro.ir:8443/api/sso/client-session", false},
        {307, "//www.kavro.ir/api/sso/client-session", false},
        {302, "http://app.kavro.ir/api/sso/client-session", false},
        {307, "https://app.kavro.ir@www.kavro.ir/api/sso/client-session", false},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.status) + " " + c.location;
        // The counts and indexes below hold only if every case starts with an empty record.
        test::reset_server();
        set_reply("/api/sso/ticket", c.status, "", 0, 0, {{"Location", c.location}});
        set_reply("/api/auth/refresh", c.status, "", 0, 0, {{"Location", c.location}});
        set_reply("/api/auth/logout", c.status, "", 0, 0, {{"Location", c.location}});
        set_reply("/api/sso/client-session", 200,
                  R"({"ticket":"0123456789abcdef-moved","token":"a","refreshToken":"b"})");
        const auto ticket = mint_ticket(client, "secret-access");
        const auto refreshed = refresh_session(client, "secret-refresh");
        logout_session(client, "secret-logout");
        const auto requests = recorded_requests();
        if (c.followed) {
            ASSERT_TRUE(ticket) << what;
            EXPECT_EQ(*ticket, "0123456789abcdef-moved");
            EXPECT_TRUE(refreshed) << what;
            // Three calls of two requests each, first the original and then its target: ticket at
            // 0 and 1, refresh at 2 and 3, logout at 4 and 5.
            ASSERT_EQ(requests.size(), 6u) << what;
            EXPECT_EQ(requests[1]["path"], "/api/sso/client-session");
            EXPECT_EQ(requests[3]["body"], R"({"refreshToken":"secret-refresh"})");  // a 307 resends the body
        } else {
            ASSERT_FALSE(ticket) << what;
            EXPECT_EQ(ticket.error(), SigninNetError::unavailable) << what;
            ASSERT_FALSE(refreshed) << what;
            EXPECT_EQ(refreshed.error(), SigninNetError::unavailable) << what;
            EXPECT_EQ(requests.size(), 3u) << what;  // the three first requests, nothing to the target
        }
        for (const auto& request : requests) {
            // Lowercased because a followed location may spell the host in capitals, as one case
            // does.
            EXPECT_EQ(platform::ascii_lowercase(request["headers"]["host"].get<std::string>()),
                      "app.kavro.ir")
                << what;
            EXPECT_EQ(request["port"], 443) << what;
        }
    }
}

TEST_F(SigninClientTest, DeadlineCutsARequestAsUnavailable) {
    struct Case {
        int head_delay_ms;
        int body_delay_ms;
        std::chrono::milliseconds deadline_in;
        std::optional<SigninNetError> error;
        bool sent;
    };
    // The 4 s delays fit within the request's own limits, since 5 s passes elsewhere, so only the
    // 1.5 s deadline can be what cuts them.
    const Case cases[] = {
        {0, 0, 5s, std::nullopt, true},
        {4000, 0, 1500ms, SigninNetError::unavailable, true},  // head late
        {0, 4000, 1500ms, SigninNetError::unavailable, true},  // body late: no reply, not a bad one
        {0, 0, -1ms, SigninNetError::unavailable, false},      // past already: never sent
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.head_delay_ms) + "/" + std::to_string(c.body_delay_ms);
        test::reset_server();
        set_reply("/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})", c.head_delay_ms,
                  c.body_delay_ms);
        // The deadline is a point in time, not a span, so it is worked out right before each call;
        // set earlier, the server reset would eat into it.
        client.set_deadline(std::chrono::steady_clock::now() + c.deadline_in);
        const auto ticket = mint_ticket(client, "t");
        if (c.error) {
            ASSERT_FALSE(ticket) << what;
            EXPECT_EQ(ticket.error(), *c.error) << what;
        } else {
            EXPECT_TRUE(ticket) << what;
        }
        // A request cut while waiting was still sent and counts as one; only the deadline already
        // past leaves none.
        EXPECT_EQ(recorded_requests().size(), c.sent ? 1u : 0u) << what;
    }
    // Lifted, the request has its own time-outs only.
    client.set_deadline(std::nullopt);
    // The last deadline set was already past, so had it stayed in force this mint would fail
    // without being sent.
    set_reply("/api/sso/ticket", 200, R"({"ticket":"0123456789abcdef"})", 2000, 0);
    EXPECT_TRUE(mint_ticket(client, "t"));
}

}  // namespace
}  // namespace kavro::signin
