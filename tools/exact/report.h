// The result of mwc-exact as text or JSON.
#pragma once

#include <string>

#include "exact/pipeline.h"

namespace mwc_exact_tool {

// "optimum W" or "best W, upper bound U", then the clique's vertices.
std::string format_text(const exact::Pipeline_result& r);
// One JSON object on one line; `seconds` is the whole run's.
std::string format_json(const exact::Pipeline_result& r, double seconds);

}  // namespace mwc_exact_tool
