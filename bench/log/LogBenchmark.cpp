// Records per second of the log: short and 2,000-character messages, written and suppressed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "log/ClientLog.h"
#include "log/ClientLoggerInit.h"

namespace {

class Sandbox {
public:
    // ZAVRO_ROOT is set to the temporary folder before CClientLoggerInit is constructed, so the
    // logger it sets up works under that folder.
    Sandbox() {
        char pattern[] = "/tmp/zavro-log-bench-XXXXXX";
        m_root = mkdtemp(pattern);
        setenv("ZAVRO_ROOT", m_root.c_str(), 1);
        m_log = std::make_unique<CClientLoggerInit>();
    }
    // The logger is destroyed before its folder is removed.
    ~Sandbox() {
        m_log.reset();
        std::filesystem::remove_all(m_root);
    }

private:
    std::string m_root;
    std::unique_ptr<CClientLoggerInit> m_log;
};

void LogRecords(benchmark::State& state, size_t messageChars, int32_t level) {
    Sandbox sandbox;
    // The threshold is TRACE for every variant. The two suppressed benchmarks differ only by
    // logging at LOG_LEVEL_VERBOSE.
    SetClientLogLevel(LOG_LEVEL_TRACE);
    const std::string text(messageChars, 'm');
    for (auto _ : state) {
        ClientLog(level, "InstallZAVRO", "LogBenchmark", "record %s", text.c_str());
    }
    // One item per ClientLog call, so the report gives records per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_ShortMessage(benchmark::State& state) {
    LogRecords(state, 40, LOG_LEVEL_TRACE);
}
void BM_LongMessage(benchmark::State& state) {
    LogRecords(state, 2000, LOG_LEVEL_TRACE);
}
// Same message sizes as the written variants, so each pair compares writing a record with not
// writing it.
void BM_ShortMessageSuppressed(benchmark::State& state) {
    LogRecords(state, 40, LOG_LEVEL_VERBOSE);
}
void BM_LongMessageSuppressed(benchmark::State& state) {
    LogRecords(state, 2000, LOG_LEVEL_VERBOSE);
}

BENCHMARK(BM_ShortMessage);
BENCHMARK(BM_LongMessage);
BENCHMARK(BM_ShortMessageSuppressed);
BENCHMARK(BM_LongMessageSuppressed);

}  // namespace

BENCHMARK_MAIN();
