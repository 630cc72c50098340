// Explicit encoding of records that cross a file or the wire: little- and
// big-endian loads and stores, a bounded reader that never reads past its
// block, and a writer that can also run in count-only mode (to learn a
// record's length before writing it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantor {

static_assert(sizeof(void*) == 8, "the host must be 64-bit");

inline uint16_t LoadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int16_t LoadS16(const uint8_t* p) {
    return static_cast<int16_t>(LoadU16(p));
}
inline int32_t LoadS32(const uint8_t* p) {
    return static_cast<int32_t>(LoadU32(p));
}
inline uint16_t LoadU16BE(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t LoadU32BE(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void StoreU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline void StoreS16(uint8_t* p, int16_t v) {
    StoreU16(p, static_cast<uint16_t>(v));
}
inline void StoreS32(uint8_t* p, int32_t v) {
    StoreU32(p, static_cast<uint32_t>(v));
}
inline void StoreU16BE(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void StoreU32BE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Reads from a block of known length. A read past the end yields zeros,
// marks the reader failed and stays at the end.
class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    bool ok() const { return ok_; }
    size_t position() const { return position_; }
    size_t remaining() const { return size_ - position_; }
    const uint8_t* current() const { return data_ + position_; }

    uint8_t U8() {
        uint8_t v = 0;
        if (Take(1)) v = data_[position_ - 1];
        return v;
    }
    int8_t S8() { return static_cast<int8_t>(U8()); }
    uint16_t U16() { return Take(2) ? LoadU16(data_ + position_ - 2) : 0; }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() { return Take(4) ? LoadU32(data_ + position_ - 4) : 0; }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint16_t U16BE() { return Take(2) ? LoadU16BE(data_ + position_ - 2) : 0; }
    uint32_t U32BE() { return Take(4) ? LoadU32BE(data_ + position_ - 4) : 0; }
    int16_t S16BE() { return static_cast<int16_t>(U16BE()); }
    int32_t S32BE() { return static_cast<int32_t>(U32BE()); }
    // Copies size bytes (zeros past the end).
    void Bytes(void* out, size_t size) {
        if (Take(size)) {
            std::memcpy(out, data_ + position_ - size, size);
        } else {
            std::memset(out, 0, size);
        }
    }
    // A text field of width bytes into out (width + 1 bytes), always
    // terminated.
    void Text(char* out, size_t width) {
        Bytes(out, width);
        out[width] = '\0';
    }
    void Skip(size_t size) { Take(size); }

  private:
    bool Take(size_t size) {
        if (size > size_ - position_) {
            position_ = size_;
            ok_ = false;
            return false;
        }
        position_ += size;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    bool ok_ = true;
};

// Writes into a block of known capacity, or only counts (null block). A write
// past the capacity writes nothing more and marks the writer failed; the
// count still grows, so the needed size is known.
class ByteWriter {
  public:
    ByteWriter() = default;  // count-only
    ByteWriter(uint8_t* out, size_t capacity) : out_(out), capacity_(out ? capacity : 0) {}

    bool ok() const { return ok_; }
    size_t size() const { return count_; }
    bool counting() const { return out_ == nullptr; }

    void U8(uint8_t v) { Put(&v, 1); }
    void S8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void U16(uint16_t v) {
        uint8_t b[2];
        StoreU16(b, v);
        Put(b, 2);
    }
    void S16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v) {
        uint8_t b[4];
        StoreU32(b, v);
        Put(b, 4);
    }
    void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U16BE(uint16_t v) {
        uint8_t b[2];
        StoreU16BE(b, v);
        Put(b, 2);
    }
    void U32BE(uint32_t v) {
        uint8_t b[4];
        StoreU32BE(b, v);
        Put(b, 4);
    }
    void S16BE(int16_t v) { U16BE(static_cast<uint16_t>(v)); }
    void S32BE(int32_t v) { U32BE(static_cast<uint32_t>(v)); }
    void Bytes(const void* data, size_t size) { Put(data, size); }
    // A text field of width bytes: the text (cut to width - 1 characters so a
    // terminator always fits) and zero padding.
    void Text(const char* text, size_t width) {
        size_t length = 0;
        if (text != nullptr && width > 0) {
            while (length + 1 < width && text[length] != '\0')
                ++length;
        }
        Put(text, length);
        Zeros(width - length);
    }
    void Zeros(size_t size) {
        static const uint8_t kZeros[64] = {};
        while (size > 0) {
            const size_t piece = size < sizeof kZeros ? size : sizeof kZeros;
            Put(kZeros, piece);
            size -= piece;
        }
    }

  private:
    void Put(const void* data, size_t size) {
        if (out_ != nullptr) {
            if (ok_ && size <= capacity_ - count_) {
                if (size > 0) std::memcpy(out_ + count_, data, size);
            } else {
                ok_ = false;
            }
        }
        count_ += size;
    }

    uint8_t* out_ = nullptr;
    size_t capacity_ = 0;
    size_t count_ = 0;
    bool ok_ = true;
};

// Zero-fills a text field after its terminator up to its width (nothing
// when the text fills the width), so no stale byte reaches a file.
inline void PadStringField(char* text, size_t width) {
    size_t length = 0;
    while (length < width && text[length] != '\0')
        ++length;
    if (length < width) std::memset(text + length, 0, width - length);
}

}  // namespace vantor
