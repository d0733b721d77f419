#pragma once
// Pictures as pages hold them: a bitmap, an icon, or another picture (PNG,
// JPEG, GIF ...), with the tagged byte form an image object stores: "NIL"
// for no picture, "BMP" + a complete bitmap file, "ICO" + a complete icon
// file.

#include "core/Exception.h"

#include <memory>
#include <string>
#include <string_view>

class QImage;
class QPainter;
class QRect;
class QString;

namespace relata {

// Picture bytes that cannot be decoded, or a picture that cannot be encoded.
class GraphicError : public Exception {
public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EInvalidGraphic"; }
};

// Decoding refuses pictures larger than this, whatever their header claims,
// so that a damaged file cannot make us allocate gigabytes.
inline constexpr int kMaxGraphicSide = 32768;
inline constexpr long long kMaxGraphicPixels = 1LL << 26;

class Graphic {
public:
    enum class Kind { Bitmap, Icon, Picture };

    // savesAs32Bit: a bitmap that saves itself as a 32-bit bitmap file, as
    // a bitmap made new in memory does; else as the image's own depth asks.
    Graphic(Kind kind, const QImage& image, bool savesAs32Bit = false);
    ~Graphic();
    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;

    Kind kind() const { return kind_; }
    bool savesAs32Bit() const { return savesAs32Bit_; }
    int width() const;
    int height() const;
    bool isEmpty() const { return width() <= 0 || height() <= 0; }
    const QImage& image() const { return *image_; }

    // The picture scaled into target (device pixels).
    void Draw(QPainter& painter, const QRect& target) const;

    // A picture file in any format Qt reads: a .bmp gives a bitmap, a .ico
    // an icon, anything else a picture. Throws GraphicError.
    static std::unique_ptr<Graphic> LoadFromData(std::string_view bytes);
    static std::unique_ptr<Graphic> LoadFromFile(const QString& fileName);

private:
    Kind kind_;
    std::unique_ptr<QImage> image_;
    bool savesAs32Bit_ = false;
};

// "NIL" for no picture (or an empty one), "BMP" + the bitmap's file (32 bits
// a pixel, uncompressed, rows bottom-up, for a bitmap that savesAs32Bit), "ICO" +
// the icon's file; any other picture is drawn at (0, 0) onto a white bitmap
// of its size, which is encoded as "BMP".
std::string EncodeGraphic(const Graphic* graphic);

// The picture of EncodeGraphic's form, owned by the caller; none for "NIL",
// for an empty string or for any tag other than "BMP" and "ICO". Throws
// GraphicError when the bytes after "BMP" or "ICO" are not a sound file.
std::unique_ptr<Graphic> DecodeGraphic(std::string_view data);

} // namespace relata
