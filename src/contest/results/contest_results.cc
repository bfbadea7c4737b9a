/*
 * Orders names by their ASCII capitals first and by their raw bytes on a tie, so "alin" precedes
 * "Ana", which precedes "ana".
 */
#include "contest/results/contest_results.h"

namespace ruv::contest {

std::string Upper(const std::string& s) {
  std::string upper = s;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool ComesBefore(const std::string& a, const std::string& b) {
  const std::string ua = Upper(a), ub = Upper(b);
  return ua != ub ? ua < ub : a < b;
}

}  // namespace ruv::contest
