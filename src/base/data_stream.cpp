#include "base/data_stream.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#include "base/data_library.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"

namespace vantor {
namespace {

constexpr uint32_t kStreamTag = 0x5354524Du;  // "STRM"
// The buffer follows the header in the same block, 16-byte aligned.
constexpr size_t kHeaderSize = (sizeof(DataStream) + 15) & ~size_t{15};

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Reads count bytes of the file at the handle's current position into dest.
// Bytes the read does not deliver are zeros and count an anomaly (with a
// label, HandleRead has already ended the program). Returns true when every
// byte arrived.
bool ReadFromHandle(DataStream* stream, uint8_t* dest, int32_t count, const char* label) {
    const int32_t got = HandleRead(dest, count, stream->handle, label);
    if (got == count) return true;
    const int32_t kept = std::clamp(got, 0, count);
    std::memset(dest + kept, 0, static_cast<size_t>(count - kept));
    CountAnomaly();
    return false;
}

// The buffer logic over a run of bytes that lies inside the file: at is the
// file position of dest[0], count > 0 and at + count <= length.
void ReadInside(DataStream* stream, uint8_t* dest, int32_t at, int32_t count, const char* label) {
    const int32_t size = stream->buffer_size;
    if (size == 0) {
        HandleSeek(stream->handle, at, 0);
        ReadFromHandle(stream, dest, count, label);
        return;
    }
    const int64_t start = stream->buffer_start;
    const int64_t buffer_end = start + size;
    int32_t rest = count;
    if (start != kStreamBufferEmpty && start <= at && at < buffer_end) {
        if (int64_t{at} + count <= buffer_end) {
            std::memcpy(dest, stream->buffer + (at - start), static_cast<size_t>(count));
            return;
        }
        const int32_t head = static_cast<int32_t>(buffer_end - at);
        std::memcpy(dest, stream->buffer + (at - start), static_cast<size_t>(head));
        dest += head;
        at += head;
        rest = count - head;
    }
    HandleSeek(stream->handle, at, 0);
    if (rest > size) {
        // Larger than the buffer: straight into dest, the buffer stays as it
        // was.
        ReadFromHandle(stream, dest, rest, label);
        return;
    }
    // Refill the whole buffer from here (less at the end of the file).
    const int32_t fill = std::min<int32_t>(size, stream->length - at);
    stream->buffer_start = at;
    if (!ReadFromHandle(stream, stream->buffer, fill, label)) {
        // Never serve these bytes later.
        stream->buffer_start = kStreamBufferEmpty;
    }
    std::memcpy(dest, stream->buffer, static_cast<size_t>(rest));
}

}  // namespace

DataStream* OpenStream(const char* name, const char* mode, int32_t buffer_size, int quiet) {
    if (buffer_size < 0) {
        CountAnomaly();
        buffer_size = 0;
    }
    const int handle = TWFOpen(name, mode, quiet);
    if (handle == 0) return nullptr;
    void* block = AllocMem(kHeaderSize + static_cast<size_t>(buffer_size), kStreamTag);
    DataStream* stream = new (block) DataStream;
    stream->buffer_start = kStreamBufferEmpty;
    stream->position = 0;
    stream->length = HandleLength(handle);
    stream->handle = handle;
    stream->buffer_size = buffer_size;
    stream->buffer = buffer_size > 0 ? static_cast<uint8_t*>(block) + kHeaderSize : nullptr;
    return stream;
}

int32_t ReadStream(DataStream* stream, void* dest, int32_t count, const char* label) {
    if (count == 0) return 0;
    if (stream == nullptr || dest == nullptr || count < 0) {
        CountAnomaly();
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(dest);
    const int64_t from = stream->position;
    const int64_t to = from + count;
    // Only the part of the request that lies inside the file is read; the
    // rest (before its start or past its end) reads as zeros.
    const int64_t inside_from = std::max<int64_t>(from, 0);
    const int64_t inside_to = std::min<int64_t>(to, stream->length);
    if (inside_from > from || inside_to < to) CountAnomaly();
    if (inside_from >= inside_to) {
        std::memset(out, 0, static_cast<size_t>(count));
    } else {
        std::memset(out, 0, static_cast<size_t>(inside_from - from));
        std::memset(out + (inside_to - from), 0, static_cast<size_t>(to - inside_to));
        ReadInside(stream, out + (inside_from - from), static_cast<int32_t>(inside_from),
                   static_cast<int32_t>(inside_to - inside_from), label);
    }
    stream->position = ClampToInt32(to);
    return count;
}

int32_t WriteStream(DataStream* stream, const void* data, int32_t count) {
    if (stream == nullptr) {
        CountAnomaly();
        return 0;
    }
    HandleSeek(stream->handle, stream->position, 0);
    const int32_t written = HandleWrite(data, count, stream->handle);
    stream->buffer_start = kStreamBufferEmpty;
    stream->position = ClampToInt32(int64_t{stream->position} + written);
    // What was written past the old end is part of the file from now on.
    stream->length = std::max(stream->length, stream->position);
    return written;
}

int32_t SeekStream(DataStream* stream, int32_t offset, int mode) {
    if (stream == nullptr) {
        CountAnomaly();
        return 0;
    }
    switch (mode) {
        case 0:
            stream->position = offset;
            return offset;
        case 1:
            stream->position = ClampToInt32(int64_t{stream->position} + offset);
            return offset;
        case 2:
            stream->position = ClampToInt32(int64_t{stream->length} - offset);
            return stream->position;
        default:
            return mode;
    }
}

int StreamAtEnd(const DataStream* stream) {
    if (stream == nullptr) {
        CountAnomaly();
        return 1;
    }
    return stream->position >= stream->length ? 1 : 0;
}

int GetChar(DataStream* stream) {
    if (StreamAtEnd(stream)) return -1;
    uint8_t byte = 0;
    ReadStream(stream, &byte, 1, "GetChar");
    return byte;
}

char* ReadLine(DataStream* stream, char* buffer, int n) {
    if (buffer == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    int stored = 0;
    while (stored < n) {
        const int c = GetChar(stream);
        if (c == -1) break;
        if (c == '\r') continue;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[stored] = '\0';
    return buffer;
}

void CloseStream(DataStream* stream) {
    if (stream == nullptr) return;
    HandleClose(stream->handle);
    stream->~DataStream();
    FreeMem(stream);
}

}  // namespace vantor
