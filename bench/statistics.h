// The median of a set of figures and the quartiles around it: the figure to quote and how far
// the runs spread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

struct Spread {
  double median = 0;
  double low = 0;   // the first quartile
  double high = 0;  // the third quartile
};

// The value at fraction `at` (0 to 1) of the sorted values, between neighbours.
inline double quantile(const std::vector<double>& sorted, double at) {
  if (sorted.empty()) return 0;
  const double place = at * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(place);
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double share = place - static_cast<double>(below);
  return sorted[below] + (sorted[above] - sorted[below]) * share;
}

inline Spread spread_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75)};
}

}  // namespace bench
