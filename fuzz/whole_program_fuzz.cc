// Fuzz target: the whole grader on the in-memory host over arbitrary
// directory contents, arguments and planned failures. Each world is run
// clean and with its failures, and both runs are held to the checks of the
// failure sweep.
//
// Input: fields separated by byte 255. The first holds control bytes
// (below); then the command tail, the reference file, ruv.out, PUNCTAJ.TXT
// and standard input. A file whose field is missing does not exist.
//   byte 0: the kinds of the reference, ruv.out and the score file, two bits
//           each from the low end (0 absent, 1 file, 2 directory, 3 read-only
//           file); bit 6 standard output is a console, bit 7 standard input
//   byte 1: the most a read returns (0: no limit)
//   byte 2: the call that fails (0: none); byte 3: its code (low 6 bits),
//           bit 6 a critical error, bit 7 from then on
//   byte 4: the write cut short (0: none); byte 5: how many bytes it takes
//   byte 6: the file whose reads fail (0: none, 1 reference, 2 ruv.out,
//           3 score file); byte 7: after how many bytes
//   byte 8: the call at which a signal comes (0: none); byte 9: bit 0 the
//           break key, else another signal that ends the process, bit 1
//           from then on, bit 2 the signals blocked at the start
#include <cstdint>
#include <string>
#include <vector>

#include "reader_probe.h"
#include "support/fake_world.h"
#include "support/run_invariants.h"

namespace {

using ruv::FakePlatform;

std::vector<std::string> Fields(const std::string& input) {
  std::vector<std::string> fields(1);
  for (char c : input) {
    if (static_cast<unsigned char>(c) == 255) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

void Place(FakePlatform& world, const std::string& name, unsigned kind,
           const std::vector<std::string>& fields, size_t field) {
  if (name.empty() || field >= fields.size() || kind == 0) return;
  FakePlatform::File& file = world.files[name];
  file.bytes = fields[field];
  file.directory = kind == 2;
  file.readOnly = kind == 3;
  if (file.directory) file.bytes.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> fields = Fields(input);
  std::string control = fields[0];
  control.resize(10, '\0');
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(control[i]); };

  FakePlatform world;
  if (fields.size() > 1) world.commandTail = fields[1];
  const std::string reference = ruv::testing::ReferenceNameOf(world.commandTail);
  const std::string names[] = {reference, "ruv.out", "PUNCTAJ.TXT"};
  for (unsigned i = 0; i < 3; ++i) Place(world, names[i], (byte(0) >> (2 * i)) & 3, fields, 2 + i);
  if (fields.size() > 5) world.standardInput = fields[5];
  world.standardOutputIsDevice = (byte(0) & 0x40) != 0;
  world.standardInputIsDevice = (byte(0) & 0x80) != 0;
  if (byte(1) != 0) world.readPiece = byte(1);

  FakePlatform clean = world;
  ruv::testing::RunGrader(clean);
  if (std::string problem = ruv::testing::CheckRun(world, clean); !problem.empty()) {
    ruv::fuzz::Finding("clean run: " + problem + "\n" + clean.Log(), input);
  }

  FakePlatform faulty = world;
  if (byte(2) != 0) {
    faulty.fault.at = byte(2);
    faulty.fault.code = static_cast<uint16_t>(1 + (byte(3) & 0x3F) % 63);
    // A critical error n gives what a host gives for it, 150 + n % 32.
    if ((byte(3) & 0x40) != 0) {
      faulty.fault.code = static_cast<uint16_t>(ruv::DosCriticalErrorBase + (byte(3) & 0x3F) % 32);
    }
    faulty.fault.fromThenOn = (byte(3) & 0x80) != 0;
  }
  faulty.shortWriteAt = byte(4);
  faulty.shortWriteBytes = byte(5);
  if ((byte(6) & 3) != 0 && !names[(byte(6) & 3) - 1].empty()) {
    faulty.readFailName = names[(byte(6) & 3) - 1];
    faulty.readFailAfter = byte(7);
    faulty.readFailCode = ruv::DosReadFault;
  }
  if (byte(8) != 0) {
    if ((byte(9) & 1) != 0) {
      faulty.breakAt = byte(8);
      faulty.breaksFromThenOn = (byte(9) & 2) != 0;
    } else {
      faulty.endSignalAt = byte(8);
      faulty.endSignalsFromThenOn = (byte(9) & 2) != 0;
      faulty.endSignalsBlockedAtStart = (byte(9) & 4) != 0;
    }
  }
  const FakePlatform before = faulty;
  ruv::testing::RunGrader(faulty);
  if (std::string problem = ruv::testing::CheckRun(before, faulty, &clean); !problem.empty()) {
    ruv::fuzz::Finding("run with failures: " + problem + "\n" + faulty.Log(), input);
  }
  return 0;
}
