/*
 * Runs the library's global start-up and shut-down under chosen language settings and checks the
 * shared texts and paper table after both.
 */
#include "pagemodel/LibraryInit.h"

#include "core/LocaleTexts.h"
#include "pagemodel/PaperInfo.h"
#include "core/TempFiles.h"
#include "tests/support/LocaleEnvironment.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(LibraryInit, StartUpFillsTextsAndPaperTableAndEndEmptiesThem)
{
    {
        // Locals die in reverse order, so the library shuts down while this language setting still
        // holds.
        test::LocaleEnvironment environment(nullptr, nullptr, "pt_BR.UTF-8");
        LibraryScope library;
        // The accented letter is the single byte 0xE1; in UTF-8 it would be two.
        EXPECT_EQ(LocalePage(), "P\xE1gina");
        EXPECT_EQ(PaperInfo[fpA4].PrinterPaperCode, 9);
        EXPECT_NE(TempFolder(), ".");
    }
    EXPECT_EQ(LocalePage(), "");
    EXPECT_TRUE(PaperInfo[fpA4].Emulated);
    EXPECT_EQ(FindPaperSize(210, 297), fpCustom);

    // The language is read again by the next start-up only.
    test::LocaleEnvironment environment("C", nullptr, "pt_BR.UTF-8");
    InitializeLibrary();
    EXPECT_EQ(LocalePage(), "Page");
    {
        test::LocaleEnvironment french("fr_FR", nullptr, nullptr);
        InitializeLibrary(); // already running: nothing changes
        EXPECT_EQ(LocalePage(), "Page");
    }
    FinalizeLibrary();
}

} // namespace
} // namespace relata
