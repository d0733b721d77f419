#pragma once
// Pages made up for the preview tests, and the library state they need: the
// Portuguese texts and a temporary folder for the page cache.

#include "windows/PreviewDefaults.h"
#include "windows/PreviewForm.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/LocaleTexts.h"
#include "core/TempFiles.h"
#include "core/SystemLanguage.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace relata::testing {

// Group ids of the made-up pages: page p (0-based) holds
//   a white box and the text "Produto p+1" over it, in groups boxGroup(p) and titleGroup(p);
//   the texts "Preço" and "12,50" sharing pairGroup(p);
//   the text of bodyText(p) in bodyGroup(p).
inline std::int32_t boxGroup(int page) { return 1000 + page * 10; }
inline std::int32_t titleGroup(int page) { return 1000 + page * 10 + 1; }
inline std::int32_t pairGroup(int page) { return 1000 + page * 10 + 2; }
inline std::int32_t bodyGroup(int page) { return 1000 + page * 10 + 3; }
inline constexpr std::int32_t kClipGroup = 7;

// Page 3 (index 2) speaks of "Parafuso Sextavado", page 6 of "parafuso
// comum", page 8 of "Parafusos"; the others of plain goods.
inline std::string bodyText(int page)
{
    switch (page) {
    case 2: return "Parafuso Sextavado";
    case 5: return "parafuso comum";
    case 7: return "Parafusos";
    default: return "Mercadoria " + std::to_string(page + 1);
    }
}

inline TRLTextObject& addText(TRLGraphicSurface& page, Rect bounds, const std::string& text, std::int32_t group)
{
    TRLTextObject& object = TRLTextObject::Create(page);
    object.BoundsRect = bounds;
    object.Origin = {bounds.left, bounds.top};
    object.Text = text;
    object.GroupId = group;
    object.SetFontName("Arial");
    object.Font.Size = 10;
    object.Font.Height = -13;
    object.Brush.Style = MetaBrushStyleClear;
    return object;
}

inline std::shared_ptr<TRLGraphicSurface> madeUpPage(int index)
{
    auto page = std::make_shared<TRLGraphicSurface>();
    page->SetWidth(794);
    page->SetHeight(1123);
    TRLSetClipRectObject& clip = TRLSetClipRectObject::Create(*page);
    clip.BoundsRect = {19, 19, 775, 1104};
    clip.GroupId = kClipGroup;
    TRLFillRectObject& box = TRLFillRectObject::Create(*page);
    box.BoundsRect = {100, 100, 400, 140};
    box.GroupId = boxGroup(index);
    box.Brush.Color = {255, 255, 230};
    addText(*page, {110, 105, 300, 125}, "Produto " + std::to_string(index + 1), titleGroup(index));
    addText(*page, {100, 200, 200, 220}, "Pre\xE7o", pairGroup(index));
    addText(*page, {300, 200, 400, 220}, "12,50", pairGroup(index));
    addText(*page, {100, 300, 500, 320}, bodyText(index), bodyGroup(index));
    TRLResetClipRectObject& reset = TRLResetClipRectObject::Create(*page);
    reset.BoundsRect = clip.BoundsRect;
    reset.GroupId = kClipGroup;
    return page;
}

inline std::shared_ptr<TRLGraphicStorage> madeUpStorage(int pages)
{
    std::shared_ptr<TRLGraphicStorage> storage = TRLGraphicStorage::Create();
    for (int i = 0; i < pages; ++i)
        storage->Add(madeUpPage(i));
    storage->SetFirstPageNumber(1);
    storage->SetLastPageNumber(pages);
    return storage;
}

// A preview window on storage, on the screen.
inline std::unique_ptr<TRLPreviewForm> shownPreview(const std::shared_ptr<TRLGraphicStorage>& storage)
{
    auto form = std::make_unique<TRLPreviewForm>();
    form->SetStorage(storage);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// Clicks the preview's tool button of that object name, as the user would.
inline void pressButton(TRLPreviewForm& form, const char* objectName)
{
    form.findChild<QToolButton*>(QString::fromLatin1(objectName))->click();
}

// Portuguese texts, a private temporary folder and the preview defaults as a
// program starts with them, for the test's length.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.path().toLocal8Bit());
        InitializeTempFiles();
        ChooseLocaleTexts(kLanguagePortuguese);
        PreviewDefaults() = PreviewSettings{};
    }
    void TearDown() override
    {
        PreviewDefaults() = PreviewSettings{};
        ReleaseLocaleTexts();
        FinalizeTempFiles();
        qputenv("TMPDIR", previousTemp);
    }

    QTemporaryDir folder;
    QByteArray previousTemp;
};

} // namespace relata::testing
