// Appends little-endian integers, texts and bytes to a growing buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantor::mkdata {

// Builds a byte buffer by appending, with the wider integers split into halves and the low half
// written first, so that U32(0x12345678) gives 78 56 34 12 on any host. No alignment or
// terminating zero is added.
class ByteWriter {
  public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    void U16(uint16_t value) {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    }
    void U32(uint32_t value) {
        U16(static_cast<uint16_t>(value));
        U16(static_cast<uint16_t>(value >> 16));
    }
    void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void Bytes(std::span<const uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }

    size_t Size() const { return bytes_.size(); }
    // Moves the buffer out, so call it last, once Size() is no longer needed.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace vantor::mkdata
