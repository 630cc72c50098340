/*
 * Compares texts byte by byte, folding only a to z.
 */
#include "base/text.hpp"

namespace vantor {
namespace {
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (UpperAscii(*a) != UpperAscii(*b)) return false;
    }
    // At least one text has ended here, so "ab" and "abc" differ.
    return *a == *b;
}

}  // namespace vantor
