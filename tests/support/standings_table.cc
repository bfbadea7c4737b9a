// The standings table read back with a few patterns: enough for the page's
// own markup and for the way a browser serialises it.
#include "support/standings_table.h"

#include <regex>

namespace ruv::testing {
namespace {

// Gives the value of one attribute from the inside of a start tag, decoded by TextOf. The name
// must follow a blank or the start, so asking for "title" does not find "data-title". A missing
// attribute and an empty one both give "".
std::string Attribute(const std::string& attributes, const std::string& name) {
  const std::regex pattern("(?:^|\\s)" + name + "=\"([^\"]*)\"");
  std::smatch match;
  return std::regex_search(attributes, match, pattern) ? TextOf(match[1].str()) : std::string();
}

}  // namespace

std::string TextOf(const std::string& html) {
  // "&amp;" must stay last: "&amp;lt;" then ends as the text "&lt;", where decoding it first would
  // leave "&lt;" to become "<".
  static const std::pair<const char*, const char*> kReferences[] = {
      {"&lt;", "<"},         {"&gt;", ">"},   {"&quot;", "\""}, {"&#39;", "'"},
      {"&ndash;", "\u2013"}, {"&nbsp;", " "}, {"&amp;", "&"},
  };
  // Tags go before references are decoded, or a decoded "<" could be taken for the start of a tag.
  std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
  for (const auto& [reference, character] : kReferences) {
    // The search resumes past the character just put in, so "&amp;amp;" gives "&amp;" and is not
    // decoded twice.
    for (std::size_t at = text.find(reference); at != std::string::npos;
         at = text.find(reference, at + 1)) {
      text.replace(at, std::string(reference).size(), character);
    }
  }
  text = std::regex_replace(text, std::regex("\\s+"), " ");
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<StandingsRow> StandingsRows(const std::string& html) {
  std::vector<StandingsRow> rows;
  const std::size_t table = html.find("id=\"standings\"");
  if (table == std::string::npos) return rows;
  const std::size_t body = html.find("<tbody", table);
  const std::size_t end = html.find("</tbody>", table);
  if (body == std::string::npos || end == std::string::npos) return rows;
  const std::string part = html.substr(body, end - body);

  // [\s\S] also matches line ends, which "." does not; the lazy *? stops at the first closing tag,
  // keeping rows apart.
  const std::regex row("<tr([^>]*)>([\\s\\S]*?)</tr>");
  const std::regex cell("<(td|th)([^>]*)>([\\s\\S]*?)</\\1>");
  for (std::sregex_iterator r(part.begin(), part.end(), row), last; r != last; ++r) {
    StandingsRow parsed{Attribute((*r)[1].str(), "class"), {}};
    const std::string cells = (*r)[2].str();
    // The iterators point into the string they search, so the cells are held in a named local.
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != last; ++c) {
      parsed.cells.push_back({Attribute((*c)[2].str(), "class"), Attribute((*c)[2].str(), "title"),
                              TextOf((*c)[3].str())});
    }
    rows.push_back(parsed);
  }
  return rows;
}

}  // namespace ruv::testing
