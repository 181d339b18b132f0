// Plain text and JSON out of the same figures; the JSON is written by hand, it is that small.
#include "bench/report.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

// Turns one list of figures into a table for reading and a JSON object for programs. Both writers
// go through the figures once, in the order given, and share one number format: a value within
// 1e-9 of a whole number loses its decimals, others get three below 10 and one from there on, so
// 2.5 becomes 2.500 and 12.34 becomes 12.3. A figure without a goal leaves its goal and status
// cells empty and has no goal members in the JSON.
std::string number(double value) {
  std::ostringstream out;
  if (std::fabs(value - std::round(value)) < 1e-9 && std::fabs(value) < 1e15) {
    out << static_cast<long long>(std::llround(value));
  } else {
    out << std::fixed << std::setprecision(value < 10 ? 3 : 1) << value;
  }
  return out.str();
}

std::string with_unit(double value, const std::string& unit) {
  return unit.empty() ? number(value) : number(value) + " " + unit;
}

std::string status(const Figure& figure) {
  if (!figure.has_goal()) return "";
  return figure.goal_met() ? "met" : "MISSED";
}

std::string goal_text(const Figure& figure) {
  return figure.has_goal() ? "<= " + with_unit(*figure.goal_at_most, figure.unit) : "";
}

// Without a reference the note takes over the column; with one, the note is left for print_table
// to add.
std::string reference_text(const Figure& figure) {
  if (!figure.reference) return figure.note;
  return with_unit(*figure.reference, figure.unit) + " (" + figure.reference_label + ")";
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

void print_table(std::ostream& out, const Figures& figures) {
  constexpr int kLabel = 50;
  constexpr int kValue = 16;
  constexpr int kGoal = 16;
  constexpr int kStatus = 8;
  out << std::left << std::setw(kLabel) << "figure" << std::setw(kValue) << "measured"
      << std::setw(kGoal) << "goal" << std::setw(kStatus) << "status"
      << "next to it / notes\n"
      << std::string(kLabel + kValue + kGoal + kStatus + 30, '-') << '\n';
  for (const Figure& figure : figures) {
    out << std::left << std::setw(kLabel) << figure.label << std::setw(kValue)
        << with_unit(figure.value, figure.unit) << std::setw(kGoal) << goal_text(figure)
        << std::setw(kStatus) << status(figure) << reference_text(figure);
    if (figure.reference && !figure.note.empty()) out << "; " << figure.note;
    out << '\n';
  }
}

void write_json(const std::filesystem::path& path, const Figures& figures,
                const std::vector<std::string>& libraries) {
  // Opening empties a file that is already there; a folder that does not exist makes it fail and
  // throw.
  std::ofstream out(path);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << "{\n  \"figures\": {\n";
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const Figure& f = figures[i];
    // Keys become member names as they come, so two figures must not share one.
    out << "    " << json_string(f.key) << ": {\"label\": " << json_string(f.label)
        << ", \"value\": " << number(f.value) << ", \"unit\": " << json_string(f.unit);
    if (f.reference) {
      out << ", \"reference\": " << number(*f.reference)
          << ", \"reference_label\": " << json_string(f.reference_label);
    }
    if (f.goal_at_most) {
      out << ", \"goal_at_most\": " << number(*f.goal_at_most)
          << ", \"goal_met\": " << (f.goal_met() ? "true" : "false");
    }
    if (!f.note.empty()) out << ", \"note\": " << json_string(f.note);
    out << "}" << (i + 1 < figures.size() ? "," : "") << '\n';
  }
  out << "  },\n  \"libraries_at_first_menu\": [";
  for (std::size_t i = 0; i < libraries.size(); ++i) {
    out << (i > 0 ? ", " : "") << json_string(libraries[i]);
  }
  out << "]\n}\n";
}

}  // namespace bench
