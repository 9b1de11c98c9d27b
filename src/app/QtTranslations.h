#pragma once
// The GUI library's own texts (the Yes and No of a message box, the print dialog) in the wizard's
// language; our texts come from the string tables.

#include <cstdint>

namespace zavro::app {

// Loads the GUI library's translation for a UI language (1031, 1040, 1046; English needs none)
// into the running application. False when there is no application or no translation for it:
// the library's English texts stay then.
bool InstallQtTranslations(uint16_t language);

}  // namespace zavro::app
