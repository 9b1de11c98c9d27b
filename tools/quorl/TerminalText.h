#pragma once
// What quorl says on the terminal for an error record of the update client. The records keep the
// texts the log has always had (they name the interfaces of the platform the client came from);
// whoever runs the tool reads plain words about this system instead.

#include <optional>
#include <string>
#include <string_view>

// The line to show for the record, or nothing when the record only names an internal call whose
// outcome another record says plainly. detail: the loader's or transport's reason that the client
// logs right after the record, if any.
std::optional<std::string> TerminalText(std::string_view record, std::string_view detail);
