/*
 * Packs an indexed image into a complete IFF picture file in memory. The rows are packed first,
 * because the body's size decides whether the picture is accepted and is needed for its chunk
 * length. The chunks are then appended in file order by small big-endian helpers, and the outer
 * length is patched in last, once the total is known.
 */
#include "mkdata/iff_writer.hpp"

namespace vantor::mkdata {

namespace {

void BigU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void BigU32(std::vector<uint8_t>& out, uint32_t v) {
    BigU16(out, v >> 16);
    BigU16(out, v & 0xFFFF);
}

// Copies exactly four characters, so shorter names need their trailing space, as in "PBM ".
void Tag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

void PackByteRun1Row(std::span<const uint8_t> row, std::vector<uint8_t>& out) {
    size_t at = 0;
    size_t literal_start = 0;
    size_t literal_length = 0;
    // Writes the open literal in pieces of at most 128 bytes, the most one control byte can
    // announce: 129 bytes become control 127 with 128 bytes, then control 0 with one.
    auto flush_literal = [&]() {
        while (literal_length > 0) {
            const size_t n = literal_length < 128 ? literal_length : 128;
            out.push_back(static_cast<uint8_t>(n - 1));
            out.insert(out.end(), row.begin() + static_cast<ptrdiff_t>(literal_start),
                       row.begin() + static_cast<ptrdiff_t>(literal_start + n));
            literal_start += n;
            literal_length -= n;
        }
    };
    while (at < row.size()) {
        size_t run = 1;
        while (at + run < row.size() && run < 128 && row[at + run] == row[at])
            ++run;
        // Repeating a pair inside a literal would cost a byte: 1 7 7 2 takes 5 bytes as one
        // literal but 6 when split in three.
        if (run >= 3 || (run == 2 && literal_length == 0)) {
            flush_literal();
            out.push_back(static_cast<uint8_t>(257 - run));  // -(run - 1) as a byte
            out.push_back(row[at]);
            at += run;
            literal_start = at;
        } else {
            if (literal_length == 0) literal_start = at;
            literal_length += run;
            at += run;
        }
    }
    // A row that ends in a literal still has it pending here.
    flush_literal();
}

std::optional<std::vector<uint8_t>> EncodePicture(const IndexedImage& image, const Palette& palette,
                                                  const std::string& name,
                                                  Diagnostics& diagnostics) {
    // The header below writes the constants, not the image's own size, so the two must agree.
    if (image.Width() != kPictureWidth || image.Height() != kPictureHeight) {
        diagnostics.Error(name, 0, "a picture must be 640 x 480 pixels");
        return std::nullopt;
    }
    std::vector<uint8_t> body;
    for (int y = 0; y < image.Height(); ++y)
        PackByteRun1Row(image.Row(y), body);
    if (body.size() > kMaxPictureBody) {
        diagnostics.Error(name, 0,
                          "packed picture body of " + std::to_string(body.size()) +
                              " bytes is over the loader's 307,200");
        return std::nullopt;
    }

    std::vector<uint8_t> out;
    Tag(out, "FORM");
    BigU32(out, 0);  // filled in below
    Tag(out, "PBM ");
    Tag(out, "BMHD");
    BigU32(out, 20);
    BigU16(out, kPictureWidth);
    BigU16(out, kPictureHeight);
    BigU16(out, 0);
    BigU16(out, 0);
    out.push_back(8);  // planes
    out.push_back(0);  // masking
    out.push_back(1);  // ByteRun1
    out.push_back(0);
    BigU16(out, 0);  // transparent colour
    out.push_back(5);
    out.push_back(6);
    BigU16(out, kPictureWidth);
    BigU16(out, kPictureHeight);
    Tag(out, "CMAP");
    BigU32(out, 768);
    const std::vector<uint8_t> colours = PaletteBytes(palette);
    out.insert(out.end(), colours.begin(), colours.end());
    Tag(out, "BODY");
    BigU32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // The pad is not counted in the BODY length but is part of the FORM length, so it must be
    // added before that is taken.
    if (body.size() % 2 != 0) out.push_back(0);
    // The 8 bytes left out are the "FORM" tag and the length field itself.
    const auto form_length = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(form_length >> (24 - 8 * i));
    return out;
}

}  // namespace vantor::mkdata
