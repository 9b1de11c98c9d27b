/*
 * Keeps one error report per thread. report_error overwrites every field of the calling thread's
 * report and passes the code through, and the readers return or format that same report.
 */
#include "lmx/BindingLastError.h"

#include "lmx/BindingErrorCodes.h"

namespace lmx {
namespace {

// In each thread this starts as code 0, empty texts and xml_line -1.
thread_local c_error_report t_report;

}  // namespace

const c_error_report& last_error() {
    return t_report;
}

int report_error(int code, std::string_view item, std::string_view program_file, int program_line,
                 long xml_line) {
    t_report.code = code;
    t_report.item.assign(item);
    t_report.program_file.assign(program_file);
    t_report.program_line = program_line;
    t_report.xml_line = xml_line;
    return code;
}

std::string format_error(const c_error_report& report) {
    std::string text;
    text.append("Error: ").append(error_message(report.code)).append("\n");
    text.append("Item: ").append(report.item).append("\n");
    text.append("Program file: ").append(report.program_file).append("\n");
    text.append("Program line: ").append(std::to_string(report.program_line)).append("\n");
    // An xml_line of -1 marks an error found while writing, where there is no XML line, so this
    // line is left out.
    if (report.xml_line != -1) text.append("XML line: ").append(std::to_string(report.xml_line)).append("\n");
    return text;
}

std::string last_error_text() {
    return format_error(t_report);
}

}  // namespace lmx
