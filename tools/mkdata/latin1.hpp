// UTF-8 source text to the ISO 8859-1 bytes of the game's string files. The
// game maps those bytes to its own code page when it loads them, and only
// for ASCII 32 .. 126 and the 54 accented letters below; anything else
// would show as '*', so it is refused here.
#pragma once

#include <string>
#include <string_view>

namespace vantor::mkdata {

// The accepted letters beyond ASCII, in UTF-8.
constexpr std::string_view kAccentedLetters =
    "£ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜßàáâãäåæçèéêëìíîïñòóôõöùúûü";

// The ISO 8859-1 code of code point c when the string files may hold it,
// else -1.
int Latin1CodeOf(char32_t c);

// Converts text; on a fault returns false with a message naming the
// character and its column (in characters, the first being first_column).
bool Utf8ToLatin1(std::string_view text, std::string& out, std::string& error,
                  int first_column = 1);

}  // namespace vantor::mkdata
