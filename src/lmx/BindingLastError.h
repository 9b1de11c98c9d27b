#pragma once
// The last-error report: what the most recent failed read or write found, and where.
//
// Each thread has its own report. Manifests are parsed on a download worker while the
// user-interface thread reads service documents, so one shared record would be a data race
// and could hand one operation's error text to another. A report therefore always belongs to
// the last operation of the calling thread.

#include <string>
#include <string_view>

namespace lmx {

struct c_error_report {
    int code = 0;
    std::string item;
    std::string program_file;
    int program_line = 0;
    long xml_line = -1;  // -1: found while writing
};

// The calling thread's report; starts as code 0 with empty texts.
const c_error_report& last_error();

// Records an error in the calling thread's report and returns the code unchanged.
int report_error(int code, std::string_view item, std::string_view program_file, int program_line,
                 long xml_line);

// The text form used in log messages: Error, Item, Program file, Program line and, unless
// the error was found while writing, XML line; each line ended by a line feed.
std::string format_error(const c_error_report& report);
std::string last_error_text();

}  // namespace lmx
