// The print spool's client library, loaded at run time when the first listing reaches the spool,
// so that a program that never prints neither pays for it at start-up nor needs it installed.
#pragma once

#include <cups/cups.h>

namespace platform {

// The few entry points of libcups the spool port uses, typed from the library's own header.
struct CupsLibrary {
  decltype(&::cupsServer) server;
  decltype(&::ippPort) port;
  decltype(&::cupsEncryption) encryption;
  decltype(&::httpConnect2) connect;
  decltype(&::httpSetTimeout) set_timeout;
  decltype(&::httpClose) close;
  decltype(&::httpAssembleURIf) assemble_uri;
  decltype(&::ippNewRequest) new_request;
  decltype(&::ippAddString) add_string;
  decltype(&::ippAddStrings) add_strings;
  decltype(&::cupsDoRequest) do_request;
  decltype(&::cupsLastError) last_error;
  decltype(&::ippFindAttribute) find_attribute;
  decltype(&::ippGetCount) get_count;
  decltype(&::ippGetString) get_string;
  decltype(&::ippGetBoolean) get_boolean;
  decltype(&::ippDelete) delete_ipp;
  decltype(&::cupsCreateJob) create_job;
  decltype(&::cupsStartDocument) start_document;
  decltype(&::cupsWriteRequestData) write_request_data;
  decltype(&::cupsFinishDocument) finish_document;
  decltype(&::cupsCancelJob2) cancel_job;
};

// The library, loaded on the first call and kept for the rest of the run; null when it is not
// installed or lacks one of the entry points (then there is no spool to print on).
const CupsLibrary* cups_library();

}  // namespace platform
