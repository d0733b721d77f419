#include "app/MainForm.h"

#include "app/BuildProgress.h"
#include "app/InterimPriceList.h"
#include "app/MessageBoxes.h"
#include "app/ShowPreview.h"
#include "pagemodel/GraphicStorage.h"

#include <QCoreApplication>

namespace relata {

TForm1::TForm1() : pages_(TRLGraphicStorage::Create(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setGeometry(213, 114, 870, 640);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // Every component is made; now they open, in the order they were made.
    data_.open();
}

TForm1::~TForm1() = default;

void TForm1::FormShow()
{
    try {
        ShowPreview(kReportName, pages_, [this](BuildProgress& progress) { return buildPages(progress); });
    } catch (const std::exception& error) {
        ShowMessage(nullptr, ApplicationTitle(), WithFullStop(QString::fromUtf8(error.what())), MessageKind::Error);
    }
    QCoreApplication::quit();
}

bool TForm1::buildPages(BuildProgress& progress)
{
    // ---- THE BUILD CALL SITE -------------------------------------------------
    // The band engine's BuildPages is not on main yet. Until it is, an interim
    // listing (InterimPriceList.h) fills the pages so that the preview can be
    // used; it goes when BuildPages replaces this call.
    return InterimBuildPages(data_, *pages_, progress);
}

} // namespace relata
