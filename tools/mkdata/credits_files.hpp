// The credits: "credEng.txt" from data/credits/english.txt and
// "credFor.txt" from data/credits/foreign.txt.
//
// Source: UTF-8, one screen line a line; a line starting with '*' is a
// heading, an empty line a gap, a line starting with '#' a comment (left
// out). Output: the lines in ISO 8859-1 (the string files' encoding, which
// the game maps to its code page as it does theirs), each ended by CR LF,
// at most kCreditsMaxBytes bytes (the game reads no more).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/member.hpp"

namespace vantor::mkdata {

constexpr size_t kCreditsMaxBytes = 5999;

// The encoded file, or nothing (with the faults reported against file).
std::optional<std::vector<uint8_t>> EncodeCredits(const std::string& file, const std::string& text,
                                                  Diagnostics& diagnostics);
// Both credits files from data_dir/credits.
std::vector<Member> BuildCreditsMembers(const std::filesystem::path& data_dir,
                                        Diagnostics& diagnostics);

}  // namespace vantor::mkdata
