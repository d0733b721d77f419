#include "platform/RunLengthPixels.h"

#include <algorithm>
#include <cstdint>

namespace relata {
namespace {

constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;

// The rows being filled, all pixels 0 until a code sets them, and the place
// the codes have reached.
class PixelRows {
public:
    PixelRows(long long width, long long rows, int bitsPerPixel)
        : width_(width),
          rows_(rows),
          bitsPerPixel_(bitsPerPixel),
          stride_((width * bitsPerPixel + 31) / 32 * 4),
          pixels_(static_cast<std::size_t>(stride_ * rows), '\0')
    {
    }

    bool done() const { return y_ >= rows_; }

    // Sets the pixel at the place reached and moves on; a pixel past the
    // row's end is dropped.
    void put(std::uint8_t index)
    {
        if (x_ < width_ && y_ < rows_) {
            char& byte = pixels_[static_cast<std::size_t>(y_ * stride_ + x_ * bitsPerPixel_ / 8)];
            if (bitsPerPixel_ == 8)
                byte = static_cast<char>(index);
            else if (x_ % 2 == 0)
                byte = static_cast<char>((static_cast<std::uint8_t>(byte) & 0x0F) | (index << 4));
            else
                byte = static_cast<char>((static_cast<std::uint8_t>(byte) & 0xF0) | (index & 0x0F));
        }
        if (x_ < width_)
            ++x_;
    }

    void endLine()
    {
        x_ = 0;
        ++y_;
    }

    void jump(std::uint8_t across, std::uint8_t up)
    {
        x_ += across;
        y_ += up;
    }

    std::string take() { return std::move(pixels_); }

private:
    const long long width_;
    const long long rows_;
    const int bitsPerPixel_;
    const long long stride_;
    std::string pixels_;
    long long x_ = 0;
    long long y_ = 0;
};

// The codes read one byte at a time; running out reads as the end.
class Codes {
public:
    explicit Codes(std::string_view bytes) : bytes_(bytes) {}

    bool next(std::uint8_t& byte)
    {
        if (at_ >= bytes_.size())
            return false;
        byte = static_cast<std::uint8_t>(bytes_[at_++]);
        return true;
    }
    void skip(std::size_t count) { at_ += std::min(count, bytes_.size() - at_); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// count pixels, the two of value taking turns at four bits a pixel.
void putRun(PixelRows& rows, std::uint8_t count, std::uint8_t value, int bitsPerPixel)
{
    for (int i = 0; i < count; ++i)
        rows.put(bitsPerPixel == 8 ? value : i % 2 == 0 ? value >> 4 : value & 0x0F);
}

// count pixels given one by one, padded to an even number of bytes.
void putAbsolute(PixelRows& rows, Codes& codes, std::uint8_t count, int bitsPerPixel)
{
    const int bytes = bitsPerPixel == 8 ? count : (count + 1) / 2;
    std::uint8_t byte = 0;
    for (int i = 0; i < count; ++i) {
        if (bitsPerPixel == 8 || i % 2 == 0) {
            if (!codes.next(byte))
                return;
        }
        rows.put(bitsPerPixel == 8 ? byte : i % 2 == 0 ? byte >> 4 : byte & 0x0F);
    }
    if (bytes % 2 != 0)
        codes.skip(1);
}

} // namespace

std::string ExpandRunLengthPixels(std::string_view codeBytes, long long width, long long rows, int bitsPerPixel)
{
    PixelRows pixels(width, rows, bitsPerPixel);
    Codes codes(codeBytes);
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    while (!pixels.done() && codes.next(first) && codes.next(second)) {
        if (first != kEscape) {
            putRun(pixels, first, second, bitsPerPixel);
            continue;
        }
        if (second == kEndOfLine) {
            pixels.endLine();
        } else if (second == kEndOfBitmap) {
            break;
        } else if (second == kDelta) {
            std::uint8_t across = 0;
            std::uint8_t up = 0;
            if (!codes.next(across) || !codes.next(up))
                break;
            pixels.jump(across, up);
        } else {
            putAbsolute(pixels, codes, second, bitsPerPixel);
        }
    }
    return pixels.take();
}

} // namespace relata
