#pragma once
// Which of the four user-interface languages a program shows, the same for the setup program and
// the product's own window.

#include <cstdint>

namespace zavro::strings {

// The user's language when there are texts for it (German, English, Italian, Brazilian
// Portuguese); otherwise the language this build was made for (the neutral table's language code),
// English when that names none of them.
uint16_t ChooseUserInterfaceLanguage(uint16_t userLanguage);

}  // namespace zavro::strings
