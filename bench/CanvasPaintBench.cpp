// Draws a price-list-like page of about 600 drawing steps straight through the
// canvas routines into a 794 x 1123 image: the canvas layer's share of what
// the preview pays per page at 100 %.

#include "pagemodel/CanvasRoutines.h"
#include "platform/Bitmap.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>

namespace {

using namespace relata;

// Changes only name, style and size; the font's other properties stay as they were on the canvas.
void setFont(Canvas& canvas, int size, std::uint8_t style)
{
    canvas.font.name = "Arial";
    canvas.font.style = style;
    canvas.font.setSize(size);
}

// Returns the number of drawing steps.
int paintPriceListPage(Canvas& canvas)
{
    // The same canvas is painted again in each iteration, so clipping is cleared first to let the
    // white fill cover the whole page.
    canvas.RemoveClipping();
    canvas.brush = CanvasBrush{clWhite, BrushStyle::Solid};
    canvas.FillRect({0, 0, 794, 1123});
    CanvasSetClipRect(canvas, {0, 0, 794, 1123});

    // Page header: company, title, date, page number.
    canvas.brush.style = BrushStyle::Clear;
    setFont(canvas, 14, fsBold);
    // The literals are Windows-1252 bytes: \xE9 is é, and \xE7 below is ç.
    CanvasTextRectEx(canvas, {38, 38, 500, 62}, 38, 38, "Loja Exemplo Com\xE9rcio Ltda", 1, 1, 5);
    CanvasTextRectEx(canvas, {38, 62, 756, 86}, 38, 62, "Lista de Pre\xE7os", 3, 1, 5);
    setFont(canvas, 8, 0);
    CanvasTextRectEx(canvas, {600, 38, 756, 52}, 600, 38, "24/05/2024", 2, 1, 5);
    CanvasTextRectEx(canvas, {600, 52, 756, 66}, 600, 52, "P\xE1gina 3", 2, 1, 5);

    int y = 100;
    // Starts at the four heading texts just drawn.
    int objects = 4;
    // A full group takes 15 + 8 * 12 = 111 pixels, so groups start at 100, 211 and so on to 988.
    // The ninth has room for seven lines, the last at 1075, which gives 71 lines and 4 + 9 * 2 +
    // 71 * 8 = 590 steps.
    for (int group = 0; y < 1080; ++group) {
        // Group heading on a grey band.
        canvas.brush = CanvasBrush{clSilver, BrushStyle::Solid};
        canvas.FillRect({38, y, 756, y + 15});
        // A clear brush lets the grey band show behind the text, and it stays clear for the
        // product lines.
        canvas.brush.style = BrushStyle::Clear;
        setFont(canvas, 8, fsBold);
        CanvasTextRectEx(canvas, {40, y, 500, y + 15}, 40, y, "GRUPO " + std::to_string(group), 1, 3, 5);
        y += 15;
        objects += 2;
        for (int line = 0; line < 8 && y < 1080; ++line) {
            setFont(canvas, 7, 0);
            const std::string code = std::to_string(10000 + group * 100 + line);
            CanvasTextRectEx(canvas, {38, y, 90, y + 11}, 38, y, code, 1, 1, 4);
            CanvasTextRectEx(canvas, {92, y, 400, y + 11}, 92, y, "Produto de exemplo n\xBA " + code, 1, 1, 4);
            CanvasTextRectEx(canvas, {402, y, 520, y + 11}, 402, y, "7891234" + code, 1, 1, 4);
            CanvasTextRectEx(canvas, {522, y, 560, y + 11}, 522, y, "UN", 3, 1, 4);
            CanvasTextRectEx(canvas, {562, y, 660, y + 11}, 562, y, "REF-" + code, 1, 1, 4);
            CanvasTextRectEx(canvas, {662, y, 756, y + 11}, 662, y, "1.234,50", 2, 1, 4);
            canvas.pen = CanvasPen{clGray, PenMode::Copy, PenStyle::Dot, 1};
            canvas.MoveTo(38, y + 11);
            CanvasStyledLineTo(canvas, 756, y + 11);
            // The pen is shared, so without this the vertical rule would be dotted too.
            canvas.pen.style = PenStyle::Solid;
            canvas.MoveTo(520, y);
            canvas.LineTo(520, y + 11);
            y += 12;
            // Six texts and two lines.
            objects += 8;
        }
    }
    CanvasResetClipRect(canvas);
    return objects;
}

void BM_PaintPriceListPage(benchmark::State& state)
{
    // Created once outside the loop, so its allocation is not timed.
    Bitmap bitmap(794, 1123);
    int steps = 0;
    for (auto _ : state) {
        steps = paintPriceListPage(bitmap.canvas());
        // Reading a pixel uses the painted result, so the work cannot be discarded as unused.
        benchmark::DoNotOptimize(bitmap.Pixel(400, 500));
    }
    state.counters["steps"] = steps;
    // kIsRate divides the iterations by the measured time, and one iteration is one page.
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintPriceListPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed; a
    // value already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Takes the benchmark's own flags off the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#else

// Keeps the target building without the library; it reports this and exits with success.
int main()
{
    std::puts("CanvasPaintBench: Google Benchmark was not found when this was built.");
    return 0;
}

#endif
