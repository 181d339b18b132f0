// Reading the call recorder's lines.
#include "call_log.h"

#include <sstream>
#include <stdexcept>

namespace crash_states {

namespace {

// Turns the recorder's text, one call to a line, into a vector of Call in the same order. The
// first word of a line picks the kind and so which fields are read; names then go through percent
// decoding and written bytes through hex decoding, both built on the same two-digit decoder. An
// unknown word, bad hex or a missing field raises std::runtime_error, so the caller gets the whole
// log or nothing.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string from_hex(const std::string& text) {
  // The loop reads digits in pairs, so an even length is what keeps text[i + 1] inside the string.
  if (text.size() % 2 != 0) throw std::runtime_error("odd hex bytes in the call log");
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit_value(text[i]);
    const int low = digit_value(text[i + 1]);
    if (high < 0 || low < 0) throw std::runtime_error("bad hex bytes in the call log");
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

std::string decoded(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // A '%' counts only with two characters after it: "%20" gives a blank, while "%2" is kept as
    // it stands.
    if (name[i] == '%' && i + 2 < name.size()) {
      out += from_hex(name.substr(i + 1, 2));
      i += 2;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

}  // namespace

std::vector<Call> read_call_log(std::string_view text) {
  std::vector<Call> calls;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    Call call;
    std::string name;
    std::string hex;
    if (word == "open") {
      call.kind = Call::Kind::Open;
      fields >> name >> call.fd >> call.flags;
      call.name = decoded(name);
    } else if (word == "write") {
      call.kind = Call::Kind::Write;
      fields >> call.fd >> call.offset >> hex;
      call.bytes = from_hex(hex);
    } else if (word == "truncate") {
      call.kind = Call::Kind::Truncate;
      fields >> call.fd >> call.length;
    } else if (word == "allocate") {
      call.kind = Call::Kind::Allocate;
      fields >> call.fd >> call.flags >> call.offset >> call.length;
    } else if (word == "fsync" || word == "fdatasync") {
      call.kind = word == "fsync" ? Call::Kind::Fsync : Call::Kind::Fdatasync;
      fields >> call.fd;
    } else if (word == "sync") {
      call.kind = Call::Kind::Sync;
    } else if (word == "unlink") {
      call.kind = Call::Kind::Unlink;
      fields >> name;
      call.name = decoded(name);
    } else if (word == "rename") {
      call.kind = Call::Kind::Rename;
      std::string other;
      fields >> name >> other;
      call.name = decoded(name);
      call.other = decoded(other);
    } else if (word == "close") {
      call.kind = Call::Kind::Close;
      fields >> call.fd;
    } else if (word == "dup") {
      call.kind = Call::Kind::Dup;
      fields >> call.fd >> call.other_fd;
    } else if (word == "unknown") {
      call.kind = Call::Kind::Unknown;
      fields >> call.name;
    } else {
      throw std::runtime_error("not a line of the call log: " + line);
    }
    // One check serves every branch, because a failed extraction leaves the stream failed. Merely
    // reaching the end of the line does not fail it, so a bare "sync" passes.
    if (fields.fail()) throw std::runtime_error("a line of the call log cut short: " + line);
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace crash_states
