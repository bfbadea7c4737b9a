// A plain standings page, until the full one takes its place.
#include "contest/standings.h"

namespace ruv::contest {

std::string RenderStandings(const ContestResults& results) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Standings</title>\n</head>\n<body>\n<pre>\n";
  for (const ContestantResult& c : results.contestants) {
    page += c.name + " " + (c.complete ? std::to_string(c.total) : "-") + "\n";
  }
  if (results.incomplete) page += "INCOMPLETE\n";
  return page + "</pre>\n</body>\n</html>\n";
}

}  // namespace ruv::contest
