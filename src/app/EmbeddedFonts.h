#pragma once
// The wizard's two typefaces (regular and bold), compiled into the program and registered for this
// process only, so nothing is installed on the user's system.

namespace zavro::app {

struct EmbeddedFontIds {
    int regular = -1;  // application font ids; -1 when the font is not available
    int bold = -1;
};

// Registers both faces with the process's font database; a face missing from the resources keeps -1.
EmbeddedFontIds RegisterEmbeddedFonts();

}  // namespace zavro::app
