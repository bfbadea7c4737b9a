// The standings page of a graded contest: one self-contained HTML file.
#pragma once

#include <string>

#include "contest/contest_results.h"

namespace ruv::contest {

std::string RenderStandings(const ContestResults& results);

}  // namespace ruv::contest
