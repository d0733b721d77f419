#pragma once
// Shared pieces of the build tests: a private temporary folder for page
// caches, the library's paper table and Portuguese texts, progress that
// records what a build reported, and a readable line per page object for
// failure messages. Nothing here knows where a report's records come from.

#include "report/BuildProgress.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "core/LocaleTexts.h"
#include "pagemodel/PaperInfo.h"
#include "core/TempFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace relata {

// Readable values in failure messages.
inline void PrintTo(const Rect& r, std::ostream* out)
{
    *out << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
}
inline void PrintTo(const Point& p, std::ostream* out)
{
    *out << '(' << p.x << ',' << p.y << ')';
}

} // namespace relata

namespace relata::testing {

inline constexpr int kPortuguese = 22;

// Progress that records what the build reported and cancels on request.
class RecordingProgress : public BuildProgress {
public:
    void start(std::int64_t recordCount) override
    {
        ++starts;
        records = recordCount;
    }
    void step(int pageNumber) override { pages.push_back(pageNumber); }
    bool cancelled() override
    {
        ++checks;
        return cancelWhen && cancelWhen(*this);
    }
    void finish() override { ++finishes; }

    int starts = 0;
    int finishes = 0;
    int checks = 0;
    std::int64_t records = -1;
    std::vector<int> pages;
    std::function<bool(const RecordingProgress&)> cancelWhen;
};

// Page caches in a folder of the test's own, the paper table, and the texts
// of the Portuguese locale, as the program has them.
class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.filePath("tmp").toLocal8Bit());
        QDir(folder.path()).mkpath("tmp");
        InitializeTempFiles();
        InitializePaperInfo();
        ChooseLocaleTexts(kPortuguese);
    }
    void TearDown() override
    {
        FinalizeTempFiles();
        qputenv("TMPDIR", previousTmp);
    }

    QTemporaryDir folder;
    QByteArray previousTmp;
};

inline std::string describeRect(const Rect& r)
{
    std::ostringstream out;
    out << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
    return out.str();
}

// One line per object: kind, bounds, group id and the fields of its kind.
inline std::string describeObject(const TRLGraphicObject& object)
{
    std::ostringstream out;
    out << ObjectKindName(static_cast<std::uint8_t>(object.Kind())) << ' ' << describeRect(object.BoundsRect)
        << " g" << object.GroupId;
    if (const auto* text = dynamic_cast<const TRLTextObject*>(&object)) {
        out << " \"" << text->Text << "\" origin (" << text->Origin.x << ',' << text->Origin.y << ") align "
            << int(text->Alignment) << " layout " << int(text->Layout) << " flags " << text->TextFlags << " font "
            << text->FontName() << ' ' << text->Font.Height << '/' << text->Font.Size << " style "
            << int(text->Font.Style) << " charset " << int(text->Font.Charset) << " brush " << int(text->Brush.Style);
    } else if (const auto* fill = dynamic_cast<const TRLFillRectObject*>(&object)) {
        out << " brush " << int(fill->Brush.Style) << " rgb " << int(fill->Brush.Color.Red) << ','
            << int(fill->Brush.Color.Green) << ',' << int(fill->Brush.Color.Blue);
    } else if (const auto* polygon = dynamic_cast<const TRLPolygonObject*>(&object)) {
        out << " points";
        for (const Point& p : polygon->Points)
            out << " (" << p.x << ',' << p.y << ')';
        out << " pen " << polygon->Pen.Width << " brush " << int(polygon->Brush.Style) << " rgb "
            << int(polygon->Brush.Color.Red);
    }
    return out.str();
}

inline std::string describePage(const TRLGraphicSurface& page)
{
    std::string lines;
    for (int i = 0; i < page.ObjectCount(); ++i)
        lines += std::to_string(i) + ": " + describeObject(page.Objects(i)) + '\n';
    return lines;
}

} // namespace relata::testing
