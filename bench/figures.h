// One measured figure of the benchmark, with what it is measured against and its goal; the
// table and the JSON file are both written from a list of these.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Figure {
  std::string key;    // the name in the JSON file
  std::string label;  // the name in the table
  double value = 0;
  std::string unit;
  std::optional<double> reference;  // what the figure is measured against
  std::string reference_label;
  std::optional<double> goal_at_most;
  std::string note;

  bool has_goal() const { return goal_at_most.has_value(); }
  bool goal_met() const { return !goal_at_most || value <= *goal_at_most; }
};

using Figures = std::vector<Figure>;

}  // namespace bench
