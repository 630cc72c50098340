// The picture loader. Chunk lengths are unsigned and held to what the file
// really contains; the body is decoded row by row, never past 480 rows nor
// past the body's end.
#include "base/picture.hpp"

#include <algorithm>
#include <cstring>

#include "base/bytes.hpp"
#include "base/debug.hpp"
#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/screen.hpp"

namespace vantor {

namespace {

constexpr int kPlaneBytes = kPictureWidth / 8;
constexpr int kPlanes = 8;
constexpr uint32_t kPaletteBytes = 768;
constexpr uint64_t kScratchLimit = uint64_t{kPictureWidth} * kPictureRows;

// The first thing a load found wrong with its file, for the debug log.
struct PictureProblem {
    const char* first = nullptr;
    void Note(const char* why) {
        if (first == nullptr) first = why;
    }
};

int64_t BytesLeft(const DataStream* stream) {
    return std::max<int64_t>(0, int64_t{stream->length} - stream->position);
}

// A chunk's length, cut (with an anomaly) to the bytes the file still holds.
uint32_t HeldLength(const DataStream* stream, uint32_t length, PictureProblem& problem) {
    int64_t left = BytesLeft(stream);
    if (length > left) {
        CountAnomaly();
        problem.Note("a chunk runs past the end of the file");
        return static_cast<uint32_t>(left);
    }
    return length;
}

// The compressed body: in memory when it was read whole, else taken from the
// stream byte by byte; either way never more than its length.
class BodyReader {
  public:
    BodyReader(const uint8_t* bytes, uint32_t length) : bytes_(bytes), left_(length) {}
    BodyReader(DataStream* stream, uint32_t length) : stream_(stream), left_(length) {}

    bool Next(uint8_t* value) {
        if (left_ == 0) {
            return false;
        }
        --left_;
        if (bytes_ != nullptr) {
            *value = *bytes_++;
            return true;
        }
        int c = GetChar(stream_);
        if (c < 0) {
            left_ = 0;
            return false;
        }
        *value = static_cast<uint8_t>(c);
        return true;
    }
    bool Empty() const { return left_ == 0; }

  private:
    const uint8_t* bytes_ = nullptr;
    DataStream* stream_ = nullptr;
    uint32_t left_ = 0;
};

// Decodes one ByteRun1 row into row (640 bytes); the number of bytes placed.
// A run that reaches past the row is consumed whole; its excess is dropped
// and counted.
int DecodeRow(BodyReader& body, uint8_t* row, PictureProblem& problem) {
    int filled = 0;
    bool overflow = false;
    auto place = [&](uint8_t value) {
        if (filled < kPictureWidth) {
            row[filled++] = value;
        } else {
            overflow = true;
        }
    };
    uint8_t control = 0;
    while (filled < kPictureWidth && body.Next(&control)) {
        int n = static_cast<int8_t>(control);
        uint8_t value = 0;
        if (n >= 0) {
            for (int i = 0; i <= n && body.Next(&value); ++i) {
                place(value);
            }
        } else if (n != -128) {
            if (!body.Next(&value)) {
                break;
            }
            for (int i = 0; i < 1 - n; ++i) {
                place(value);
            }
        }
    }
    if (overflow) {
        CountAnomaly();
        problem.Note("a run reaches past the end of its row");
    }
    return filled;
}

// Eight interleaved bit planes of 80 bytes each to one byte per pixel.
void PlanarToChunky(const uint8_t* planes, uint8_t* pixels) {
    std::memset(pixels, 0, kPictureWidth);
    for (int p = 0; p < kPlanes; ++p) {
        const uint8_t* plane = planes + p * kPlaneBytes;
        for (int x = 0; x < kPictureWidth; ++x) {
            if ((plane[x / 8] >> (7 - x % 8)) & 1) {
                pixels[x] = static_cast<uint8_t>(pixels[x] | (1 << p));
            }
        }
    }
}

// Decodes the body's rows into the target; the number of rows put.
int DecodeBody(BodyReader& body, int target, bool planar, PictureProblem& problem) {
    uint8_t row[kPictureWidth];
    uint8_t pixels[kPictureWidth];
    int y = 0;
    while (y < kPictureRows && !body.Empty()) {
        std::memset(row, 0, sizeof row);
        int filled = DecodeRow(body, row, problem);
        if (filled == 0) {
            break;
        }
        if (filled < kPictureWidth) {
            // The body ended inside the row: the rest of it stays 0.
            CountAnomaly();
            problem.Note("the body ends inside a row");
        }
        if (planar) {
            PlanarToChunky(row, pixels);
            PutRow(target, pixels, y, 0, kPictureWidth);
        } else {
            PutRow(target, row, y, 0, kPictureWidth);
        }
        ++y;
    }
    if (!body.Empty()) {
        CountAnomaly();
        problem.Note("the body holds more than the picture's rows");
    }
    return y;
}

int Refuse(DataStream* stream, const char* name, const char* why, int result) {
    if (stream != nullptr) {
        CloseStream(stream);
        DebugLogFile(name, why);
    }
    CountAnomaly();
    return result;
}

}  // namespace

int ReadChunkHeader(DataStream* stream, char tag[4], uint32_t* length) {
    if (stream == nullptr || tag == nullptr || length == nullptr || BytesLeft(stream) < 8) {
        return 1;
    }
    uint8_t bytes[8];
    ReadStream(stream, bytes, 8, nullptr);
    std::memcpy(tag, bytes, 4);
    *length = LoadU32BE(bytes + 4);
    return 0;
}

int LoadImage(int target, const char* name, int keep_palette) {
    Heartbeat("LoadImage - 1");
    if (target != kBackgroundSurface && target != kComposeSurface) {
        CountAnomaly();
        return kImageBadTarget;
    }
    int scratch = target == kBackgroundSurface ? kComposeSurface : kBackgroundSurface;
    if (name == nullptr) {
        return Refuse(nullptr, name, nullptr, kImageNotOpened);
    }
    DataStream* stream = OpenStream(name, "rb", kDefaultStreamBuffer, 0);
    if (stream == nullptr) {
        return Refuse(nullptr, name, nullptr, kImageNotOpened);
    }
    char tag[4];
    uint32_t length = 0;
    if (ReadChunkHeader(stream, tag, &length) != 0) {
        return Refuse(stream, name, "shorter than a chunk header", kImageNoHeader);
    }
    if (std::memcmp(tag, "FORM", 4) != 0) {
        return Refuse(stream, name, "not a FORM file", kImageNotForm);
    }
    char type[4] = {};
    if (BytesLeft(stream) >= 4) {
        ReadStream(stream, type, 4, nullptr);
    }
    bool planar = false;
    if (std::memcmp(type, "ILBM", 4) == 0) {
        planar = true;
    } else if (std::memcmp(type, "PBM ", 4) != 0) {
        return Refuse(stream, name, "neither an ILBM nor a PBM picture", kImageBadType);
    }

    PictureProblem problem;
    for (;;) {
        if (ReadChunkHeader(stream, tag, &length) != 0) {
            return Refuse(stream, name, "no BODY chunk", kImageNoBody);
        }
        uint32_t held = HeldLength(stream, length, problem);
        if (std::memcmp(tag, "BODY", 4) == 0) {
            length = held;
            break;
        }
        int64_t chunk_start = stream->position;
        if (std::memcmp(tag, "CMAP", 4) == 0) {
            // Entries the map does not give are black.
            uint8_t palette[kPaletteBytes] = {};
            ReadStream(stream, palette, static_cast<int32_t>(std::min(held, kPaletteBytes)),
                       nullptr);
            if (keep_palette == 0) {
                SetPalette(palette, GetPaletteStart(), GetPaletteCount());
            }
        }
        // Every chunk, the colour map included, is padded to an even length.
        int64_t next = chunk_start + held + (held & 1);
        SeekStream(stream, static_cast<int32_t>(std::min<int64_t>(next, stream->length)), 0);
    }

    Heartbeat("LoadImage - 2");
    DrawBuffer* spare = GetDrawBuffer(scratch);
    uint64_t capacity = 0;
    if (spare != nullptr && spare->pixels != nullptr && spare->pitch > 0 && spare->height > 0) {
        capacity =
            std::min<uint64_t>(uint64_t(spare->pitch) * uint64_t(spare->height), kScratchLimit);
    }
    int rows = 0;
    if (length > 0 && length <= capacity) {
        ReadStream(stream, spare->pixels, static_cast<int32_t>(length), nullptr);
        BodyReader body(spare->pixels, length);
        rows = DecodeBody(body, target, planar, problem);
    } else {
        BodyReader body(stream, length);
        rows = DecodeBody(body, target, planar, problem);
    }
    CloseStream(stream);
    Heartbeat("LoadImage - 3");
    if (rows == 0) {
        CountAnomaly();
        DebugLogFile(name, "no row in its BODY chunk");
        return kImageBadBody;
    }
    if (problem.first != nullptr) DebugLogFile(name, problem.first);
    return kImageLoaded;
}

}  // namespace vantor
