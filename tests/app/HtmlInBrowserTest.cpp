// The demo price list as a web page in a real browser: page 1 rendered by
// headless Chromium must show its texts where the page image of the same
// page puts them.

#include "app/DemoShop.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/TempFiles.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace relata {
namespace {

// The browser's default margin around the body, which holds the page block.
constexpr int kBodyMargin = 8;
constexpr int kTolerance = 3; // pixels
constexpr int kDark = 140;    // a pixel this dark or darker is ink

struct Ink {
    bool found = false;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where the ink lies inside area (pixel coordinates of image).
Ink inkIn(const QImage& image, const Rect& area)
{
    Ink ink;
    for (int y = std::max(0, area.top); y < std::min(image.height(), area.bottom); ++y) {
        for (int x = std::max(0, area.left); x < std::min(image.width(), area.right); ++x) {
            if (qGray(image.pixel(x, y)) > kDark)
                continue;
            if (!ink.found)
                ink = Ink{true, x, y, x, y};
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// The part of a text's box its letters take, with a little room on each side.
Rect textArea(const TRLTextObject& text)
{
    const Rect& box = text.BoundsRect;
    Bitmap bitmap(1, 1);
    Canvas& canvas = bitmap.canvas();
    canvas.font.name = text.FontName();
    canvas.font.style = text.Font.Style;
    canvas.font.setSize(text.Font.Size);
    const int width = canvas.TextWidth(text.DisplayText());
    int left = text.Origin.x;
    if (!(text.TextFlags & TextFlagUnclipped) && text.Alignment == MetaTextAlignmentRight)
        left = box.right - width;
    else if (!(text.TextFlags & TextFlagUnclipped) && text.Alignment == MetaTextAlignmentCenter)
        left = (box.left + box.right - width) / 2;
    constexpr int kRoom = 6;
    return Rect{std::max(box.left, left - kRoom), box.top, std::min(box.right, left + width + kRoom), box.bottom};
}

class HtmlInBrowserTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Runs program with the test's own temporary folder and aliases; false
    // with the reason in problem when it fails.
    bool runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& extra = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", path("tmp"));
        environment.insert("RELATA_ALIASES", path("aliases.ini"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert(extra);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            problem = program.toStdString() + " did not finish";
            return false;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            problem = program.toStdString() + " failed: " + process.readAllStandardError().toStdString();
            return false;
        }
        return true;
    }

    // Chromium finds no Verdana on a Debian machine and, unlike the
    // program's own canvas, takes no stand-in for it but its serif default;
    // this names DejaVu Sans, the canvas's stand-in, also Verdana for it.
    QProcessEnvironment browserFonts()
    {
        QDir(folder.path()).mkpath("fonts/cache");
        for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            QFile::link(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + face, path("fonts/") + face);
        QFile config(path("fonts/fonts.conf"));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>%1</dir>
  <cachedir>%2</cachedir>
  <match target="scan">
    <test name="family"><string>DejaVu Sans</string></test>
    <edit name="family" mode="assign"><string>Verdana</string></edit>
  </match>
</fontconfig>
)")
                         .arg(path("fonts"), path("fonts/cache"))
                         .toUtf8());
        config.close();
        QProcessEnvironment environment;
        environment.insert("FONTCONFIG_FILE", path("fonts/fonts.conf"));
        return environment;
    }

    QTemporaryDir folder;
    std::string problem;
};

TEST_F(HtmlInBrowserTest, TheDemoListsFirstPageShowsItsTextsWhereThePageImagePutsThem)
{
    const QString chromium = QStandardPaths::findExecutable("chromium");
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is not installed, so the web page cannot be looked at in a "
                                        "browser: run scripts/setup.sh (Debian's chromium package)";
    ASSERT_TRUE(QDir(folder.path()).mkdir("tmp"));
    DemoShop().write(path("loja.db"), DemoShopFormat::Sqlite, false);
    {
        QFile aliases(path("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=" + path("loja.db").toUtf8() + "\n");
    }
    const QString tool = QStringLiteral(LISTAPRECOS_EXPORT);
    ASSERT_TRUE(runProgram(tool, {"-q", path("lista.rpf")})) << problem;
    ASSERT_TRUE(runProgram(tool, {"-q", "--from", path("lista.rpf"), "-p", "1", path("lista.htm")})) << problem;
    ASSERT_TRUE(runProgram(tool, {"-q", "--from", path("lista.rpf"), "-p", "1", path("pagina.png")})) << problem;
    ASSERT_TRUE(runProgram(chromium,
                           {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                            "--disable-background-networking", "--disable-component-update", "--disable-sync",
                            "--hide-scrollbars", "--user-data-dir=" + path("profile"),
                            "--screenshot=" + path("browser.png"), "--window-size=794,1123",
                            "file://" + path("lista.htm")},
                           browserFonts()))
        << problem;

    const QImage browser(path("browser.png"));
    const QImage drawn(path("pagina-1.png"));
    ASSERT_FALSE(browser.isNull()) << "chromium wrote no screenshot";
    ASSERT_EQ(drawn.size(), QSize(794, 1123));

    auto storage = TRLGraphicStorage::Create();
    storage->LoadFromFile(path("lista.rpf"));
    const auto page = storage->GetPage(0);
    ASSERT_NE(page, nullptr);
    int compared = 0;
    std::ostringstream misplaced;
    for (int i = 0; i < page->ObjectCount(); ++i) {
        if (page->Objects(i).Kind() != ObjectKind::Text)
            continue;
        const auto& text = static_cast<const TRLTextObject&>(page->Objects(i));
        // Only where this text's own letters can be, for boxes that overlap.
        const Rect area = textArea(text);
        const Ink expected = inkIn(drawn, area);
        if (!expected.found)
            continue; // a text of blanks
        const Ink seen = inkIn(browser, Rect{area.left + kBodyMargin, area.top + kBodyMargin,
                                             area.right + kBodyMargin, area.bottom + kBodyMargin});
        ++compared;
        // The anchored edge must agree (the left one of centred texts, where
        // the web page anchors them); the browser's font may be a little wider.
        int expectedX = expected.left;
        int seenX = seen.left;
        if (text.Alignment == MetaTextAlignmentRight && !(text.TextFlags & TextFlagUnclipped)) {
            expectedX = expected.right;
            seenX = seen.right;
        }
        if (!seen.found || std::abs(seenX - kBodyMargin - expectedX) > kTolerance
            || std::abs(seen.top - kBodyMargin - expected.top) > kTolerance) {
            misplaced << "\"" << text.DisplayText() << "\": page image at (" << expectedX << ", " << expected.top
                      << "), browser at ";
            if (seen.found)
                misplaced << "(" << seenX - kBodyMargin << ", " << seen.top - kBodyMargin << ")\n";
            else
                misplaced << "nowhere\n";
        }
    }
    EXPECT_GT(compared, 100) << "the first page holds the heading, the groups and some 70 product lines";
    EXPECT_EQ(misplaced.str(), "");
}

} // namespace
} // namespace relata
