#pragma once
// The preview window: a toolbar over one page view, or two when the view is
// split. Paging, zoom, go to page, select, find and close act on the page view
// that last had the keyboard focus; print, printer setup and save lead to the
// print and save paths.

#include "windows/PageTextSearch.h"
#include "windows/PreviewDefaults.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;

namespace relata {

class TRLFindDialog;
class TRLGraphicStorage;
class TRLPreview;
enum class PreviewIcon;

class TRLPreviewForm : public QDialog {
    Q_OBJECT

public:
    // The window's own size and place before the settings apply; it grows
    // wider when the toolbar needs more room (designGeometry()).
    static constexpr QRect kDesignGeometry{520, 220, 815, 375};

    explicit TRLPreviewForm(QWidget* parent = nullptr);
    ~TRLPreviewForm() override;

    // Attaches the pages to the page views.
    void SetStorage(const std::shared_ptr<TRLGraphicStorage>& storage);
    // Applies zoom, position, window state, border icons, help, caption and
    // form style, in that order, as OpenPreviewWindow does.
    void ApplySettings(const PreviewSettings& settings);
    // The window state now, in the settings' terms.
    TWindowState CurrentWindowState() const;
    const QString& HelpFile() const { return helpFile_; }
    int HelpContext() const { return helpContext_; }

    TRLPreview& Preview() const { return *views_[0]; }

    void SetSplitView(bool split);
    bool SplitView() const { return views_[1] != nullptr; }

    // The zoom box's text taken as the user's choice: an item, or a typed
    // zoom (kept within 10 to 1000); anything else puts the current zoom back.
    void ApplyZoomText(const QString& text);
    // The page number box's text taken likewise: a page outside the list
    // changes nothing.
    void ApplyPageNumberText(const QString& text);

    // Opens (or brings up) the find dialog, with the keyboard in its text.
    void OpenFindDialog();
    // The next text after the last one found (or from the pages in view),
    // framed and shown; "not found" in a box otherwise.
    void FindNext(const QString& text, const FindOptions& options);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    QToolButton* addButton(const char* name, PreviewIcon icon, const std::string& hint);
    void buildToolbar();
    // Draws every button's picture in the window's palette.
    void paintIcons();
    // Access letters, shortcuts and the tooltips that name them.
    void addKeys(const QList<QToolButton*>& captioned, QLabel* pageLabel, QLabel* zoomLabel);
    void connectView(TRLPreview& view);
    void setActive(TRLPreview* view);
    void showPageNumber();
    void showZoom();
    void updateButtons();
    // Runs the print or save path, then gives the focus back to the text or
    // list box that had it, else to the page number box.
    void runOutputPath(const std::function<void()>& path);
    // The find dialog steps aside when it covers the text it found.
    void moveFindDialogOffHighlight();
    // kDesignGeometry, widened so that every toolbar button shows.
    QRect designGeometry() const;

    TRLPreview* views_[2] = {nullptr, nullptr};
    TRLPreview* active_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* pageNumber_ = nullptr;
    QLabel* pageCount_ = nullptr;
    TRLFindDialog* findDialog_ = nullptr;
    std::optional<FoundText> lastFound_;
    QString helpFile_;
    int helpContext_ = 0;
    std::shared_ptr<TRLGraphicStorage> storage_;
    std::vector<std::pair<QToolButton*, PreviewIcon>> icons_;
};

// Opens a preview window on storage with settings and waits until the user
// closes it; the window state it closed in goes back into PreviewDefaults().
void OpenPreviewWindow(const std::shared_ptr<TRLGraphicStorage>& storage, const PreviewSettings& settings);

// Called with every preview window OpenPreviewWindow shows, once it is on
// the screen and before the user can act (a test aid: it can drive the window
// and close it). An empty function removes it.
void SetPreviewShownHook(std::function<void(TRLPreviewForm&)> hook);

} // namespace relata
