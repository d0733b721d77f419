#pragma once
// A bitmap in memory with a canvas on it: pages drawn into images, pictures
// sampled pixel by pixel, page images written as PNG files.

#include "platform/CanvasTypes.h"

#include <memory>

class QImage;
class QIODevice;
class QString;

namespace relata {

class Canvas;
class Graphic;

class Bitmap {
public:
    // A white bitmap of 96 pixels per inch. Throws Exception when the size is
    // not positive or the memory cannot be had.
    Bitmap(int width, int height);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int width() const;
    int height() const;

    // The canvas drawing on the bitmap, made on first use and kept with it.
    Canvas& canvas();

    // A plain RGB colour; Canvas::kInvalidPixel outside the bitmap.
    Color Pixel(int x, int y) const;

    // A copy of the pixels as a bitmap picture, which saves itself as a
    // 32-bit bitmap file.
    std::unique_ptr<Graphic> ToGraphic() const;

    // Writes the bitmap as a PNG image to device; name says which file it is
    // in messages. Throws FileError.
    void SaveToPng(QIODevice& device, const QString& name) const;

    const QImage& image() const { return *image_; }

private:
    std::unique_ptr<QImage> image_;
    std::unique_ptr<Canvas> canvas_;
};

} // namespace relata
