// Readers the art tests check the writers with: written here from the
// formats' descriptions, independent of the writers (and of the game's
// readers).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mkdata/member.hpp"

namespace vantor::mkdata {

// Decodes integers in both byte orders, ByteRun1 runs and whole PBM pictures, and finds members by
// name. The integer readers check no bounds, so callers must know that the bytes exist.
// DecodePicture walks the chunks and unpacks the body row by row through UnpackByteRun1, raising a
// test failure as well as returning nothing when the file is malformed.
inline uint32_t BigU32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

inline uint32_t LittleU32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

inline uint16_t LittleU16At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Unpacks ByteRun1 until `size` bytes are out or the input ends; counts the
// repeat runs seen.
inline std::vector<uint8_t> UnpackByteRun1(const std::vector<uint8_t>& in, size_t& at, size_t end,
                                           size_t size, int* repeats = nullptr) {
    std::vector<uint8_t> out;
    // The size is tested only between runs, so a run crossing the end of a row gives more than
    // size bytes, which DecodePicture then refuses.
    while (out.size() < size && at < end) {
        // The control byte is signed: 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats one
        // byte 1 - n times, and -128 does nothing. For example 0xFE is -2 and gives three copies.
        const auto n = static_cast<int8_t>(in[at++]);
        if (n >= 0) {
            for (int i = 0; i <= n && at < end; ++i)
                out.push_back(in[at++]);
        } else if (n != -128 && at < end) {
            for (int i = 0; i < 1 - n; ++i)
                out.push_back(in[at]);
            ++at;
            if (repeats != nullptr) ++*repeats;
        }
    }
    return out;
}

// Starts out empty and zero; a part whose chunk does not occur in the file stays that way, so
// tests have to check the sizes themselves.
struct DecodedPicture {
    std::vector<uint8_t> colours;  // the CMAP
    std::vector<uint8_t> pixels;   // 640 x 480
    uint32_t body_length = 0;
    int repeat_runs = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// A PBM FORM as the game reads it: every chunk found by tag.
inline std::optional<DecodedPicture> DecodePicture(const std::vector<uint8_t>& file) {
    // The size test comes first because the others read the first 12 bytes. The stored length
    // leaves out the tag and the length field itself, hence the 8.
    if (file.size() < 12 || std::string(file.begin(), file.begin() + 4) != "FORM" ||
        std::string(file.begin() + 8, file.begin() + 12) != "PBM " ||
        BigU32At(file, 4) != file.size() - 8) {
        ADD_FAILURE() << "not a PBM FORM of the right length";
        return std::nullopt;
    }
    DecodedPicture picture;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::string tag(file.begin() + static_cast<ptrdiff_t>(at),
                              file.begin() + static_cast<ptrdiff_t>(at + 4));
        const uint32_t length = BigU32At(file, at + 4);
        at += 8;
        // Must come before any chunk is read, since the branches below index the file without
        // further checks.
        if (at + length > file.size()) {
            ADD_FAILURE() << tag << " runs past the end";
            return std::nullopt;
        }
        if (tag == "BMHD") {
            picture.width = static_cast<uint16_t>(file[at] << 8 | file[at + 1]);
            picture.height = static_cast<uint16_t>(file[at + 2] << 8 | file[at + 3]);
        } else if (tag == "CMAP") {
            picture.colours.assign(file.begin() + static_cast<ptrdiff_t>(at),
                                   file.begin() + static_cast<ptrdiff_t>(at + length));
        } else if (tag == "BODY") {
            picture.body_length = length;
            // Carried from row to row, so each row starts where the runs of the last one ended.
            size_t p = at;
            for (int y = 0; y < 480; ++y) {
                const std::vector<uint8_t> row =
                    UnpackByteRun1(file, p, at + length, 640, &picture.repeat_runs);
                if (row.size() != 640) {
                    ADD_FAILURE() << "row " << y << " unpacks to " << row.size() << " bytes";
                    return std::nullopt;
                }
                picture.pixels.insert(picture.pixels.end(), row.begin(), row.end());
            }
            // The 480 rows must use up the chunk exactly.
            EXPECT_EQ(p, at + length) << "bytes left over in the body";
        }
        // Chunks are padded to an even length, and the pad byte is not counted: a length of 5
        // moves on by 6.
        at += length + (length % 2);
    }
    return picture;
}

// Matches the exact case and returns the first hit, or null. The pointer refers into the vector
// and is good only while that stays unchanged.
inline const Member* FindMember(const std::vector<Member>& members, const std::string& name) {
    for (const Member& member : members) {
        if (member.name == name) return &member;
    }
    return nullptr;
}

}  // namespace vantor::mkdata
