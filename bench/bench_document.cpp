// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and opening a document of 16 signals x 2^20 values against writing and reading the
// same number of bytes raw, to and from a file in the same folder. Absolute times on shared
// machines are noise, so the figures that count are the ratios printed at the end:
// raw time / document time (1.0 = as fast as raw, the goal is 0.5 or more).

#include "model/KorvaneDoc.h"
#include "platform/Archive.h"

#include "bench/BenchDir.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSignals = 16;
constexpr int32_t kValues = 1 << 20;

void FillDocument(CKorvaneDoc& doc) {
    doc.RemoveAllSignals();
    std::mt19937 rng(4242);
    for (int32_t i = 0; i < kSignals; ++i) {
        CSignal& s = doc.AppendSignal();
        s.m_name = u"signal" + std::u16string(1, static_cast<char16_t>(u'A' + i));
        s.SetField(0, 1 + i);
        std::vector<uint32_t> values(kValues);
        for (uint32_t& v : values) {
            v = rng() & s.Mask();
        }
        s.SetValues(values.data(), kValues);
    }
}

// The size of the saved document, so the raw benchmarks move exactly as many bytes.
size_t DocumentBytes() {
    static const size_t bytes = [] {
        CKorvaneDoc doc;
        FillDocument(doc);
        CArchive ar;
        doc.Serialize(ar);
        return ar.Buffer().size();
    }();
    return bytes;
}

void BM_SaveDocument(benchmark::State& state) {
    CKorvaneDoc doc;
    FillDocument(doc);
    const std::string path = BenchDir() + "/saved.KRVN";
    std::string error;
    for (auto _ : state) {
        if (!doc.OnSaveDocument(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(DocumentBytes()));
}

void BM_RawWrite(benchmark::State& state) {
    const size_t bytes = DocumentBytes();
    std::vector<uint8_t> buffer(bytes, 0x5A);
    const std::string path = BenchDir() + "/raw.bin";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(buffer.data(), 1, bytes, f) != bytes ||
            std::fclose(f) != 0) {
            state.SkipWithError("raw write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_OpenDocument(benchmark::State& state) {
    const std::string path = BenchDir() + "/opened.KRVN";
    std::string error;
    {
        CKorvaneDoc doc;
        FillDocument(doc);
        doc.OnSaveDocument(path, error);
    }
    for (auto _ : state) {
        CKorvaneDoc doc;
        if (!doc.OnOpenDocument(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(doc.Signals().back()->Values());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(DocumentBytes()));
}

void BM_RawRead(benchmark::State& state) {
    const size_t bytes = DocumentBytes();
    const std::string path = BenchDir() + "/read.bin";
    {
        std::vector<uint8_t> buffer(bytes, 0xA5);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(buffer.data(), 1, bytes, f);
        std::fclose(f);
    }
    for (auto _ : state) {
        // Opening needs memory to hold the file, so the raw read gets a fresh buffer too.
        auto buffer = std::make_unique_for_overwrite<uint8_t[]>(bytes);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr || std::fread(buffer.get(), 1, bytes, f) != bytes) {
            state.SkipWithError("raw read failed");
            if (f != nullptr) {
                std::fclose(f);
            }
            break;
        }
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

void PrintRatio(const RatioReporter& reporter, const char* what, const std::string& doc,
                const std::string& raw) {
    const double ratio = reporter.ThroughputRatio(doc, raw);
    if (ratio >= 0)
        std::printf("%s/raw throughput ratio (%d signals x %d values, %zu bytes): %.2f\n", what,
                    kSignals, kValues, DocumentBytes(), ratio);
}

} // namespace

int main(int argc, char** argv) {
    const int rc = RunAndReport(argc, argv, [](const RatioReporter& reporter) {
        PrintRatio(reporter, "save", "BM_SaveDocument", "BM_RawWrite");
        PrintRatio(reporter, "open", "BM_OpenDocument", "BM_RawRead");
    });
    std::filesystem::remove_all(BenchDir());
    return rc;
}
