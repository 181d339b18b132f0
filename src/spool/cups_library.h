// The print spool's client library, loaded at run time when a spool queue is named or first
// printed to, so that a program that never prints neither pays for it at start-up nor needs it
// installed.
#pragma once

#include <cups/cups.h>

namespace platform {

// The entry points of libcups the spool port uses, each named once: its member name and the
// library's own function, whose type is taken from the library's header.
#define KORVENT_CUPS_ENTRY_POINTS(X)           \
  X(server, cupsServer)                        \
  X(port, ippPort)                             \
  X(encryption, cupsEncryption)                \
  X(connect, httpConnect2)                     \
  X(set_timeout, httpSetTimeout)               \
  X(close, httpClose)                          \
  X(assemble_uri, httpAssembleURIf)            \
  X(new_request, ippNewRequest)                \
  X(add_string, ippAddString)                  \
  X(add_strings, ippAddStrings)                \
  X(do_request, cupsDoRequest)                 \
  X(last_error, cupsLastError)                 \
  X(find_attribute, ippFindAttribute)          \
  X(find_next_attribute, ippFindNextAttribute) \
  X(get_count, ippGetCount)                    \
  X(get_string, ippGetString)                  \
  X(get_integer, ippGetInteger)                \
  X(get_boolean, ippGetBoolean)                \
  X(delete_ipp, ippDelete)                     \
  X(create_job, cupsCreateJob)                 \
  X(start_document, cupsStartDocument)         \
  X(write_request_data, cupsWriteRequestData)  \
  X(finish_document, cupsFinishDocument)       \
  X(cancel_job, cupsCancelJob2)

struct CupsLibrary {
// The argument is the member's name, which cannot stand in parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define KORVENT_CUPS_MEMBER(member, function) decltype(&::function) member;
  KORVENT_CUPS_ENTRY_POINTS(KORVENT_CUPS_MEMBER)
#undef KORVENT_CUPS_MEMBER
};

// The library, loaded on the first call and kept for the rest of the run; null when it is not
// installed or lacks one of the entry points (then there is no spool to print on).
const CupsLibrary* cups_library();

}  // namespace platform
