#pragma once
// Windows-1252 to Unicode.

#include <cstdint>

namespace text {

// 0x80..0x9F through the code page's table (its five unassigned bytes map to the same code
// point, as the platform's converter does); every other byte as Latin-1.
char32_t cp1252_to_unicode(std::uint8_t byte);

} // namespace text
