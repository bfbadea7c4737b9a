// Microbenchmarks of the number reader and of number formatting, on a host
// that serves the file from memory.
#include <benchmark/benchmark.h>

#include <string>

#include "memory_host.h"
#include "textio/pending_io.h"
#include "textio/text_file.h"
#include "textio/text_read.h"
#include "textio/text_write.h"

namespace ruv::bench {
namespace {

// Opens the host's file for reading from its start.
void OpenFile(TextFile& file) {
  file = {};
  BindTextFile(file, ShortString::Of("ruv.out"));
  PendingIoError = 0;
  OpenForReading(file);
}

// Blanks before one number, read in the 128-byte refills of the text file:
// the reader's speed over what it skips.
void SkipBlanks(benchmark::State& state) {
  static MemoryHost host;
  const size_t size = static_cast<size_t>(state.range(0));
  host.bytes = std::string(size, ' ') + "5\r\n";
  UseHost(host);
  static TextFile file;
  for (auto _ : state) {
    OpenFile(file);
    benchmark::DoNotOptimize(ReadWholeNumber(file));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(host.bytes.size()));
}
BENCHMARK(SkipBlanks)->Arg(256 << 10)->Arg(16 << 20);

// One answer a line: the cost of reading one number and the rest of its
// line.
void ReadOneToken(benchmark::State& state) {
  static MemoryHost host;
  host.bytes.clear();
  for (int i = 0; i < 100000; ++i) host.bytes += "  -12345\r\n";
  UseHost(host);
  static TextFile file;
  OpenFile(file);
  for (auto _ : state) {
    if (file.bufferPos == file.bufferEnd && host.position == host.bytes.size()) {
      state.PauseTiming();
      OpenFile(file);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(ReadWholeNumber(file));
    SkipRestOfLine(file);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ReadOneToken);

// One number of 11 characters, with the refill falling at every cut: before
// it, inside it at each character, and after it.
void ReadAtRefillCut(benchmark::State& state) {
  static MemoryHost host;
  const int cut = static_cast<int>(state.range(0));
  const std::string number = "-2147483648";
  // The refill comes after 128 bytes; the number starts at 128 - cut.
  host.bytes = std::string(static_cast<size_t>(128 - cut), ' ') + number + "\r\n";
  UseHost(host);
  static TextFile file;
  for (auto _ : state) {
    OpenFile(file);
    benchmark::DoNotOptimize(ReadWholeNumber(file));
    SkipRestOfLine(file);
  }
}
BENCHMARK(ReadAtRefillCut)->DenseRange(0, 13);

// Writing numbers into a text file whose buffer goes nowhere.
void FormatNumber(benchmark::State& state) {
  static MemoryHost host;
  UseHost(host);
  static TextFile file;
  file = {};
  BindTextFile(file, ShortString::Of("PUNCTAJ.TXT"));
  PendingIoError = 0;
  CreateForWriting(file);
  int32_t value = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    WriteWholeNumber(file, value, 0);
    benchmark::DoNotOptimize(file.bufferPos);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(FormatNumber)->Arg(0)->Arg(15)->Arg(-2147483647 - 1);

}  // namespace
}  // namespace ruv::bench

BENCHMARK_MAIN();
