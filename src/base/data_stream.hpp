// Buffered reading (and occasional writing) of data files through the data
// library's handles, so a data file may be a loose file or an archive member.
#pragma once

#include <cstdint>

namespace vantor {

constexpr int32_t kDefaultStreamBuffer = 4096;
constexpr int32_t kStreamBufferEmpty = INT32_MIN;  // buffer_start of an empty buffer

struct DataStream {
    int32_t buffer_start = kStreamBufferEmpty;  // file position of the buffer's first byte
    int32_t position = 0;
    int32_t length = 0;       // the file's length when it was opened
    int handle = 0;           // data-library handle
    int32_t buffer_size = 0;  // 0: unbuffered
    uint8_t* buffer = nullptr;
};

// TWFOpen and a stream over it; null when the file is missing and quiet is 1.
DataStream* OpenStream(const char* name, const char* mode, int32_t buffer_size, int quiet);
// Always returns count and advances the position by count. Bytes the file
// cannot deliver are zeros (counted as an anomaly); with a label a failed
// read is fatal 301.
int32_t ReadStream(DataStream* stream, void* dest, int32_t count, const char* label);
// Writes at the stream's position (loose files only), empties the buffer.
int32_t WriteStream(DataStream* stream, const void* data, int32_t count);
// mode 0: position = offset, returns offset; 1: position += offset, returns
// offset; 2: position = length - offset, returns it; others: the mode.
int32_t SeekStream(DataStream* stream, int32_t offset, int mode);
int StreamAtEnd(const DataStream* stream);
// -1 at the end, else the next byte.
int GetChar(DataStream* stream);
// One line: CR skipped, LF stored and ends the line, at most n characters
// other than LF; terminated. buffer holds n + 1 bytes.
char* ReadLine(DataStream* stream, char* buffer, int n);
void CloseStream(DataStream* stream);

}  // namespace vantor
