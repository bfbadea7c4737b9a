// Reads the table of a standings page back, from the page as written or
// from a browser's dump of its document: each row's class and cells.
#pragma once

#include <string>
#include <vector>

namespace ruv::testing {

struct StandingsCell {
  std::string cssClass;
  std::string title;
  std::string text;  // tags left out, references decoded, blanks as one
};

struct StandingsRow {
  std::string cssClass;
  std::vector<StandingsCell> cells;  // rank, name, the tests, total
};

// The rows of the body of the table whose id is "standings".
std::vector<StandingsRow> StandingsRows(const std::string& html);

// Text of HTML with the tags left out and the references decoded.
std::string TextOf(const std::string& html);

}  // namespace ruv::testing
