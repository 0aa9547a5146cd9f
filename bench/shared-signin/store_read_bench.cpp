// Reads of the shared record from the Secret Service, beside a bare round trip to the service (a D-Bus Ping):
// time per read as a ratio of the round trip, and the memory each read keeps (resident set growth over the
// run, per read; 0 when reads keep nothing). Needs a Secret Service, e.g. inside the test sandbox:
//   tests/e2e/sandbox/run --no-server -- build/bench/shared-signin/bench_store_read
#include <benchmark/benchmark.h>

#include <gio/gio.h>

#include <chrono>
#include <fstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "kavro/signin/record.h"
#include "kavro/signin/store.h"

namespace {

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

void service_ping(benchmark::State& state) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        state.SkipWithError("no session bus");
        return;
    }
    for (auto _ : state) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.DBus.Peer", "Ping",
            nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply != nullptr) g_variant_unref(reply);
    }
    g_object_unref(bus);
}

void read_shared_record(benchmark::State& state) {
    auto store = kavro::signin::make_signin_store("/nonexistent");
    const auto record = kavro::signin::make_shared_record("user-1", "refresh-0123456789-bench");
    if (!kavro::signin::vault_store(store, kavro::signin::shared_record_json(*record))) {
        state.SkipWithError("no Secret Service to write to");
        return;
    }
    // The first reads set up what lives as long as the process (types, the bus's own state).
    for (int i = 0; i < 200; ++i) (void)kavro::signin::read_shared_record(store);
    const long before = resident_kib();
    for (auto _ : state) {
        store.vault_limits.allowance = std::chrono::seconds(1);
        auto read = kavro::signin::read_shared_record(store);
        benchmark::DoNotOptimize(read);
    }
    state.counters["kept_bytes_per_read"] =
        static_cast<double>(resident_kib() - before) * 1024.0 / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(service_ping)->Unit(benchmark::kMicrosecond);
BENCHMARK(read_shared_record)->Unit(benchmark::kMicrosecond)->Iterations(3000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavro::bench::RatioReporter reporter("service_ping");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
