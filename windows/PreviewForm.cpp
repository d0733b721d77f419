/*
 * Builds the preview window around one or two page views and runs it as a modal dialog. The
 * toolbar, the shortcuts and the find dialog act on the active view, the one that last had the
 * keyboard focus, and that view's signals bring the page box, zoom box and buttons up to date.
 * Both views show the same storage. OpenPreviewWindow gives the window its storage, then its
 * settings, then runs it until it closes and waits for background output. Buttons are found again
 * by object name, so these names must match wherever they are used.
 */
#include "windows/PreviewForm.h"

#include "windows/AccessLetters.h"
#include "windows/FindDialog.h"
#include "windows/MessageBoxes.h"
#include "windows/Preview.h"
#include "windows/PreviewIcons.h"
#include "windows/PreviewKeys.h"
#include "windows/PrintPath.h"
#include "windows/ProductTableRun.h"
#include "windows/SavePath.h"
#include "windows/SendPath.h"
#include "windows/ZoomText.h"
#include "filters/CustomFilter.h"
#include "filters/FilterRegistry.h"
#include "pagemodel/GraphicStorage.h"
#include "core/LocaleTexts.h"
#include "core/Cp1252.h"
#include "core/Exception.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace relata {
namespace {

// A function-local static, built on first use and shared by SetPreviewShownHook and
// OpenPreviewWindow. An empty function tests false, which means no hook is set.
std::function<void(TRLPreviewForm&)>& shownHook()
{
    static std::function<void(TRLPreviewForm&)> hook;
    return hook;
}

// Held down, the paging buttons repeat after this delay, then at this interval.
constexpr int kRepeatDelay = 500;
constexpr int kRepeatInterval = 100;

Qt::WindowFlags windowFlagsFor(const PreviewSettings& settings)
{
    // CustomizeWindowHint turns off the default title bar buttons, so just the ones added below
    // appear. The default icons, 1 | 2 | 4 = 7, give system menu, close, minimize and maximize,
    // but no help button. Without biSystemMenu the title bar has no close button either.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (settings.BorderIcons & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (settings.BorderIcons & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (settings.BorderIcons & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    if (settings.BorderIcons & biHelp)
        flags |= Qt::WindowContextHelpButtonHint;
    if (settings.FormStyle == TFormStyle::fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

Qt::WindowStates windowStateFor(TWindowState state)
{
    switch (state) {
    case TWindowState::wsNormal: return Qt::WindowNoState;
    case TWindowState::wsMinimized: return Qt::WindowMinimized;
    case TWindowState::wsMaximized: return Qt::WindowMaximized;
    }
    // Reached just for a value outside the enumeration, which then opens as a normal window.
    return Qt::WindowNoState;
}

// A save or print still running in the background is finished, with its
// progress window, so that no output is cut short; its cancel button ends it.
// A run that failed says so before the preview is gone.
void waitForBackgroundRuns()
{
    for (TRLCustomFilter* filter : FilterRegistry::Instance().Filters()) {
        if (filter->Running())
            filter->WaitForRun();
    }
    WaitForProductTableRun();
    // The dialog's event loop has ended by now, so calls queued by the finished runs are delivered
    // here, while the preview still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// The width a toolbar needs to show every item without its overflow button.
int fullWidth(QToolBar& toolbar)
{
    toolbar.ensurePolished(); // sizes as the style will draw them
    const QStyle* style = toolbar.style();
    const int spacing = style->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, &toolbar);
    // Frame and margin count on both sides, and each item adds its own width plus one spacing.
    // With frame 1, margin 2, spacing 2 and two buttons of 28 this gives 6 + 30 + 30 = 66. The
    // last item's spacing is counted too, so the result errs on the wide side.
    int width = 2 * (style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, &toolbar)
                     + style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, &toolbar));
    for (QAction* action : toolbar.actions()) {
        if (action->isSeparator())
            width += style->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, &toolbar) + spacing;
        else if (QWidget* item = toolbar.widgetForAction(action))
            width += item->sizeHint().width() + spacing;
    }
    return width;
}

} // namespace

// The order matters: buildToolbar adds to the layout made here, setActive writes into the boxes
// buildToolbar made, and designGeometry measures the finished toolbar. The window flags set here
// are provisional, as ApplySettings replaces them.
TRLPreviewForm::TRLPreviewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RLPreviewForm"));
    setWindowTitle(fromCp1252(LocalePreview()));
    setWindowFlags(windowFlagsFor(PreviewSettings{}));
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this); // the layout and every widget below belong to the window
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_, 1);
    views_[0] = new TRLPreview(splitter_);
    views_[0]->setObjectName(QStringLiteral("RLPreview"));
    splitter_->addWidget(views_[0]);
    connectView(*views_[0]);
    // Continues the tab chain of buildToolbar, which ends at the close button, into the page view.
    // That view does not exist yet while the toolbar is built.
    if (auto* close = findChild<QToolButton*>(QStringLiteral("SpeedButtonClose")))
        setTabOrder(close, views_[0]);
    setActive(views_[0]);
    views_[0]->setFocus();

    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    auto* findAgain = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3), this);
    connect(find, &QShortcut::activated, this, &TRLPreviewForm::OpenFindDialog);
    connect(findAgain, &QShortcut::activated, this, &TRLPreviewForm::OpenFindDialog);
    setGeometry(designGeometry());
}

// Starts from the design rectangle, widens it to hold the whole toolbar, then fits it to the
// primary screen's free area. Without a screen it stays as designed.
QRect TRLPreviewForm::designGeometry() const
{
    QRect area = kDesignGeometry;
    if (auto* toolbar = findChild<QToolBar*>(QStringLiteral("ToolBar")))
        area.setWidth(std::max(area.width(), fullWidth(*toolbar)));
    // Kept on the screen, whatever the screen's size.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // The size is cut down first, so that the moves below can't push one edge out while
        // bringing the opposite one in. In a room from 0 to 1023, an area 300 wide with its left
        // edge at 900 ends at 1199; it is moved to end at 1023 and so starts at 724.
        area.setSize(area.size().boundedTo(room.size()));
        area.moveRight(std::min(area.right(), room.right()));
        area.moveBottom(std::min(area.bottom(), room.bottom()));
        area.moveLeft(std::max(area.left(), room.left()));
        area.moveTop(std::max(area.top(), room.top()));
    }
    return area;
}

TRLPreviewForm::~TRLPreviewForm()
{
    // The children outlive this part of the window: their last signals (the
    // page box losing the focus, for one) must not reach it.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// Makes a button owned by the window and records it with its icon in icons_, from which paintIcons
// draws the picture, now and after a palette change. The name is the key by which addKeys,
// updateButtons and SetSplitView find the button; a name that doesn't match is passed over without
// an error.
QToolButton* TRLPreviewForm::addButton(const char* name, PreviewIcon icon, const std::string& hint)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    // Tab reaches it, a click leaves the keyboard where it was (the page view).
    button->setFocusPolicy(Qt::TabFocus);
    if (!hint.empty())
        button->setToolTip(fromCp1252(hint));
    icons_.emplace_back(button, icon);
    return button;
}

void TRLPreviewForm::paintIcons()
{
    const QPalette& colours = palette();
    for (const auto& [button, icon] : icons_)
        button->setIcon(PreviewIconFor(icon, colours));
}

// Gives the captions their access letters, connects the window-wide shortcuts and names the keys
// in the hints. The captions must be set beforehand, and the hints come last because they read the
// access letter back from the marked text.
void TRLPreviewForm::addKeys(const QList<QToolButton*>& captioned, QLabel* pageLabel, QLabel* zoomLabel)
{
    // Buttons with a caption, in the order they were made, then the labels of
    // the page and zoom boxes, share out the access letters.
    QStringList captions;
    for (QToolButton* button : captioned)
        captions << button->text();
    // The two labels go last, so their marked texts follow those of the buttons: with four
    // captioned buttons, marked[4] is the page label and marked[5] the zoom label.
    captions << pageLabel->text() << zoomLabel->text();
    const QStringList marked = WithAccessLetters(captions);
    for (qsizetype i = 0; i < captioned.size(); ++i) {
        captioned[i]->setText(marked[i]);
        captioned[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    pageLabel->setText(marked[captioned.size()] + u' ');
    zoomLabel->setText(marked[captioned.size() + 1] + u' ');

    const auto letterKey = [](const QString& caption) {
        const QChar letter = AccessLetter(caption);
        return letter.isNull() ? QList<QKeySequence>{} : QList<QKeySequence>{QKeySequence(QStringLiteral("Alt+") + letter)};
    };
    for (const PreviewCommandKeys& command : PreviewKeys()) {
        auto* button = findChild<QToolButton*>(QString::fromLatin1(command.control));
        if (!button)
            continue;
        // The shortcut goes through click(), so it does nothing while the button is disabled and
        // flips a checkable button just as the mouse would. Keys without windowShortcut are merely
        // named in the hint here.
        if (command.windowShortcut)
            for (const QKeySequence& key : command.keys)
                connect(new QShortcut(key, this), &QShortcut::activated, button, &QToolButton::click);
        button->setToolTip(HintWithKeys(button->toolTip(), command.keys + letterKey(button->text())));
    }
    if (auto* send = findChild<QToolButton*>(QStringLiteral("SpeedButtonSend")))
        send->setToolTip(HintWithKeys(send->toolTip(), letterKey(send->text())));
    pageNumber_->setToolTip(HintWithKeys(fromCp1252(LocalePage()), letterKey(pageLabel->text())));
    zoomBox_->setToolTip(HintWithKeys(fromCp1252(LocaleZoom()), letterKey(zoomLabel->text())));
}

// Makes the controls, gives them texts and keys, lays them out, sets the tab order and connects
// them. The window's layout must exist already. The handlers read active_ when they run, not when
// they are connected, so they follow the focus from one view to the other.
void TRLPreviewForm::buildToolbar()
{
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    layout()->addWidget(toolbar);

    QToolButton* first = addButton("SpeedButtonFirst", PreviewIcon::First, LocaleFirstPage());
    QToolButton* prior = addButton("SpeedButtonPrior", PreviewIcon::Prior, LocalePriorPage());
    QToolButton* next = addButton("SpeedButtonNext", PreviewIcon::Next, LocaleNextPage());
    QToolButton* last = addButton("SpeedButtonLast", PreviewIcon::Last, LocaleLastPage());
    // Each repeat while the button is held counts as a click, so the view goes on paging, ten
    // times a second after the first half second.
    for (QToolButton* repeating : {prior, next}) {
        repeating->setAutoRepeat(true);
        repeating->setAutoRepeatDelay(kRepeatDelay);
        repeating->setAutoRepeatInterval(kRepeatInterval);
    }
    QToolButton* zoomDown = addButton("SpeedButtonZoomDown", PreviewIcon::ZoomOut, LocaleZoomOut());
    QToolButton* zoomUp = addButton("SpeedButtonZoomUp", PreviewIcon::ZoomIn, LocaleZoomIn());
    QToolButton* views = addButton("SpeedButtonViews", PreviewIcon::SplitView, LocaleDivideScreen());
    views->setCheckable(true);
    QToolButton* edit = addButton("SpeedButtonEdit", PreviewIcon::Select, LocaleEdit());
    edit->setCheckable(true);
    QToolButton* print = addButton("SpeedButtonPrint", PreviewIcon::Print, LocalePrint());
    QToolButton* setup = addButton("SpeedButtonSetup", PreviewIcon::PrinterSetup, LocaleConfigurePrinter());
    QToolButton* saveButton = addButton("SpeedButtonSave", PreviewIcon::Save, LocaleSaveToFile());
    QToolButton* send = addButton("SpeedButtonSend", PreviewIcon::Send, LocaleSendTo());
    // Looked up once, while the window is built: a filter set later does not enable the button of
    // a window already open.
    send->setEnabled(SendFilter() != nullptr); // live once the program made its PDF writer for sending
    QToolButton* close = addButton("SpeedButtonClose", PreviewIcon::Close, LocaleClose());

    print->setText(fromCp1252(LocalePrint()));
    saveButton->setText(fromCp1252(LocaleSave()));
    send->setText(fromCp1252(LocaleSend()));
    close->setText(fromCp1252(LocaleClose()));
    paintIcons();

    auto* pageLabel = new QLabel(fromCp1252(LocalePage()), this);
    pageLabel->setObjectName(QStringLiteral("LabelPage"));
    pageNumber_ = new QLineEdit(this);
    pageNumber_->setObjectName(QStringLiteral("EditPageNo"));
    // Nine digits fit an int, so the number can't overflow. Zero and numbers past the last page
    // can still be typed; GotoPage refuses them and the box goes back to the current page.
    pageNumber_->setValidator(new QIntValidator(0, 999999999, pageNumber_));
    pageNumber_->setAlignment(Qt::AlignRight);
    pageNumber_->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    pageCount_ = new QLabel(this);
    pageCount_->setObjectName(QStringLiteral("LabelPageCount"));

    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("ComboBoxZoom"));
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    // Completing from the items would turn a typed "20" into "200%".
    zoomBox_->setCompleter(nullptr);
    zoomBox_->addItems(ZoomItems());
    zoomBox_->setMaxVisibleItems(zoomBox_->count());
    // As wide as its longest item, so that "Largura da página" shows whole.
    zoomBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    zoomBox_->view()->setMinimumWidth(zoomBox_->view()->sizeHintForColumn(0) + 24);
    auto* zoomLabel = new QLabel(fromCp1252(LocaleZoom()), this);
    zoomLabel->setObjectName(QStringLiteral("LabelZoom"));
    // A label's access letter moves the focus to its buddy, so Alt with that letter reaches the
    // page box or the zoom box.
    pageLabel->setBuddy(pageNumber_);
    zoomLabel->setBuddy(zoomBox_);
    addKeys({print, saveButton, send, close}, pageLabel, zoomLabel);

    toolbar->addWidget(first);
    toolbar->addWidget(prior);
    toolbar->addWidget(pageLabel);
    toolbar->addWidget(pageNumber_);
    toolbar->addWidget(pageCount_);
    toolbar->addWidget(next);
    toolbar->addWidget(last);
    toolbar->addSeparator();
    toolbar->addWidget(zoomLabel);
    toolbar->addWidget(zoomDown);
    toolbar->addWidget(zoomBox_);
    toolbar->addWidget(zoomUp);
    toolbar->addSeparator();
    toolbar->addWidget(views);
    toolbar->addWidget(edit);
    toolbar->addSeparator();
    toolbar->addWidget(print);
    toolbar->addWidget(setup);
    toolbar->addWidget(saveButton);
    toolbar->addWidget(send);
    toolbar->addSeparator();
    toolbar->addWidget(close);
    // Tab goes through the toolbar as it reads, left to right, then to the page view.
    const QList<QWidget*> tabOrder = {first, prior, pageNumber_, next, last, zoomDown, zoomBox_, zoomUp,
                                      views, edit, print, setup, saveButton, send, close};
    // Links each control to the one before it, so the list above must stay in the order in which
    // the toolbar shows them.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(first, &QToolButton::clicked, this, [this] { active_->FirstPage(); });
    connect(prior, &QToolButton::clicked, this, [this] { active_->PriorPage(); });
    connect(next, &QToolButton::clicked, this, [this] { active_->NextPage(); });
    connect(last, &QToolButton::clicked, this, [this] { active_->LastPage(); });
    connect(zoomDown, &QToolButton::clicked, this, [this] { active_->ZoomOut(); });
    connect(zoomUp, &QToolButton::clicked, this, [this] { active_->ZoomIn(); });
    connect(views, &QToolButton::toggled, this, &TRLPreviewForm::SetSplitView);
    // Select mode belongs to the window, not to one view: both views are switched, and the second
    // may be null.
    connect(edit, &QToolButton::toggled, this, [this](bool on) {
        for (TRLPreview* view : views_)
            if (view)
                view->SetSelectMode(on);
    });
    // PageIndex counts from 0 and the print path is given a position counted from 1, so index 4 is
    // passed as page 5. The output commands go through runOutputPath, which puts the keyboard
    // focus back afterwards.
    connect(print, &QToolButton::clicked, this,
            [this] { runOutputPath([this] { RunPrintPath(this, storage_, active_->PageIndex() + 1); }); });
    connect(setup, &QToolButton::clicked, this, [this] { RunPrinterSetup(this); });
    connect(saveButton, &QToolButton::clicked, this,
            [this] { runOutputPath([this] { RunSavePath(this, storage_); }); });
    connect(send, &QToolButton::clicked, this,
            [this] { runOutputPath([this] { RunSendPath(this, storage_); }); });
    connect(close, &QToolButton::clicked, this, &QDialog::close);
    connect(pageNumber_, &QLineEdit::returnPressed, this, [this] {
        ApplyPageNumberText(pageNumber_->text());
        active_->setFocus();
    });
    // Also emitted when the box loses the focus, so a number typed but not confirmed with Return
    // is replaced by the number of the page in view.
    connect(pageNumber_, &QLineEdit::editingFinished, this, &TRLPreviewForm::showPageNumber);
    // Emitted when the user picks an item, even the current one, and not when showZoom sets the
    // index. The item's index is also its index in ZoomItemValues, so the two lists must keep the
    // same order.
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < ZoomItemValues().size())
            active_->SetZoom(ZoomItemValues()[static_cast<std::size_t>(index)]);
        showZoom();
        // Left in the box, the keyboard would go on changing the zoom where
        // the window's keys turn pages.
        active_->setFocus();
    });
    connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        ApplyZoomText(zoomBox_->lineEdit()->text());
        active_->setFocus();
    });
}

// Connects a view to the toolbar. Both views send these signals, but only the active one may write
// to the boxes and buttons, or scrolling one view would show its page for the other. The captured
// reference stays valid because the connections end with the view.
void TRLPreviewForm::connectView(TRLPreview& view)
{
    connect(&view, &TRLPreview::PageChanged, this, [this, &view] {
        if (&view == active_) {
            showPageNumber();
            updateButtons();
        }
    });
    connect(&view, &TRLPreview::ZoomChanged, this, [this, &view] {
        if (&view == active_) {
            showZoom();
            updateButtons();
        }
    });
    connect(&view, &TRLPreview::Focused, this, &TRLPreviewForm::setActive);
}

// Makes a view the target of the toolbar and keys, and shows its state at once. Called when a view
// gets the focus, for the first view during construction, and when the active second view is
// closed.
void TRLPreviewForm::setActive(TRLPreview* view)
{
    active_ = view;
    showPageNumber();
    showZoom();
    updateButtons();
}

void TRLPreviewForm::SetStorage(const std::shared_ptr<TRLGraphicStorage>& storage)
{
    storage_ = storage;
    // A find position refers to pages of the former storage, so the next search must start from
    // the pages in view.
    lastFound_.reset();
    for (TRLPreview* view : views_)
        if (view)
            view->SetStorage(storage);
    showPageNumber();
    updateButtons();
}

// Meant to run before the window is shown, since changing the window flags hides a visible window.
// Position, geometry and state follow the flags, and the state comes last so that it acts on the
// final geometry.
void TRLPreviewForm::ApplySettings(const PreviewSettings& settings)
{
    Preview().SetZoom(settings.Zoom);
    showZoom();
    setWindowFlags(windowFlagsFor(settings));
    setGeometry(designGeometry());
    switch (settings.Position) {
    case TPosition::poDesigned:
    case TPosition::poDefaultSizeOnly:
        break;
    case TPosition::poDefault:
    case TPosition::poDefaultPosOnly:
        setAttribute(Qt::WA_Moved, false); // the window system places it
        break;
    // All four centre positions give the same result here: the middle of the primary screen's free
    // area.
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter:
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = geometry();
            area.moveCenter(screen->availableGeometry().center());
            setGeometry(area);
        }
        break;
    }
    // Without a window manager nobody maximises the window; it then fills
    // the screen's free area by itself instead of keeping its design size.
    if (settings.WindowState == TWindowState::wsMaximized)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->availableGeometry());
    setWindowState(windowStateFor(settings.WindowState));
    helpFile_ = settings.HelpFile;
    helpContext_ = settings.HelpContext;
    if (!settings.Caption.isEmpty())
        setWindowTitle(settings.Caption);
}

// Minimized is tested first because a window can be minimized and maximized at once; it then
// counts as minimized. Full screen counts as maximized, as TWindowState has no value of its own
// for it.
TWindowState TRLPreviewForm::CurrentWindowState() const
{
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return TWindowState::wsMinimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

// Opens or closes the second view, from the toolbar button or from code. The new view starts as a
// copy of the active one, and closing it leaves the first view active and focused.
void TRLPreviewForm::SetSplitView(bool split)
{
    // Setting the button's check mark at the end emits toggled, which calls this method again;
    // that second call stops here.
    if (split == SplitView())
        return;
    if (split) {
        views_[1] = new TRLPreview(splitter_);
        views_[1]->setObjectName(QStringLiteral("RLPreview2"));
        splitter_->addWidget(views_[1]);
        connectView(*views_[1]);
        setTabOrder(views_[0], views_[1]);
        // The storage must come before the page index, which is clamped to the pages in the list.
        // ZoomSetting is copied rather than Zoom, so that a mode such as page width stays a mode
        // and adapts to the new view's size.
        views_[1]->SetStorage(storage_);
        views_[1]->SetZoom(active_->ZoomSetting());
        views_[1]->SetPageIndex(active_->PageIndex());
        views_[1]->SetSelectMode(active_->SelectMode());
        const int half = splitter_->height() / 2;
        // The second half is the remainder, so no pixel is lost: a height of 601 gives 300 and
        // 301.
        splitter_->setSizes({half, splitter_->height() - half});
    } else {
        // The view is deleted at the end of this block, after views_, active_ and the focus have
        // let go of it. Deleting it sooner would leave active_ pointing at a dead view.
        std::unique_ptr<TRLPreview> removed(views_[1]);
        views_[1] = nullptr;
        if (active_ == removed.get())
            setActive(views_[0]);
        views_[0]->setFocus();
    }
    if (auto* button = findChild<QToolButton*>(QStringLiteral("SpeedButtonViews")); button && button->isChecked() != split)
        button->setChecked(split);
}

// Tries the text as a list item first, since names such as the page width mode are not numbers,
// then as a typed zoom. Text that is neither changes nothing, and showZoom writes the current
// setting back over it.
void TRLPreviewForm::ApplyZoomText(const QString& text)
{
    const QStringList items = ZoomItems();
    const qsizetype item = items.indexOf(text.trimmed());
    if (item >= 0)
        active_->SetZoom(ZoomItemValues()[static_cast<std::size_t>(item)]);
    else if (const std::optional<double> zoom = ParseZoomText(text))
        active_->SetZoom(*zoom);
    showZoom();
}

void TRLPreviewForm::ApplyPageNumberText(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (ok)
        active_->GotoPage(number);
    showPageNumber();
}

// The dialog is made at the first call and kept, as a child of the window, so later calls show the
// same one again.
void TRLPreviewForm::OpenFindDialog()
{
    if (!findDialog_) {
        findDialog_ = new TRLFindDialog(this);
        connect(findDialog_, &TRLFindDialog::FindNext, this, &TRLPreviewForm::FindNext);
    }
    findDialog_->show();
    findDialog_->TakeFocusBack(); // the last text selected: typing replaces it

}

// Searches from the active view's place in the list, frames the group of the text found and
// remembers where it was, so that the next call goes on from there. A failed search keeps the
// former find and its frame.
void TRLPreviewForm::FindNext(const QString& text, const FindOptions& options)
{
    if (!storage_)
        return;
    TRLPreview& view = *active_;
    const int first = view.PageIndex();
    const int end = first + view.PagesInView();
    // Go on from the last find while it is in view; else from the pages in view.
    TextPlace from = SearchStart(options.down ? first : std::min(end, view.PageCount()) - 1, options.down);
    if (lastFound_ && lastFound_->place.page >= first && lastFound_->place.page < end)
        from = lastFound_->place;
    const std::optional<FoundText> found = FindPageText(*storage_, text, options, from);
    if (!found) {
        // Over the find dialog, which has the keyboard back once the box is
        // closed, so that the user can type the next try straight away.
        const bool asked = findDialog_ && findDialog_->isVisible();
        ShowMessage(asked ? static_cast<QWidget*>(findDialog_) : this, ApplicationTitle(), fromCp1252(LocaleNotFound()),
                    MessageKind::Information);
        // Asked again because the find dialog may have been closed while the message was up.
        if (asked && findDialog_->isVisible())
            findDialog_->TakeFocusBack();
        return;
    }
    lastFound_ = found;
    view.SetHighlight(ObjectGroup{found->place.page, found->groupId});
    // Must follow SetHighlight, which scrolls the text into view; the rectangle on the screen is
    // known only after that.
    moveFindDialogOffHighlight();
}

void TRLPreviewForm::moveFindDialogOffHighlight()
{
    const std::optional<QRect> found = active_->HighlightRect();
    if (!findDialog_ || !findDialog_->isVisible() || !found)
        return;
    // The highlight is in viewport coordinates and the dialog's frame in screen coordinates, so
    // the text is mapped to the screen before the two are compared.
    const QRect text(active_->viewport()->mapToGlobal(found->topLeft()), found->size());
    QRect dialog = findDialog_->frameGeometry();
    if (!dialog.intersects(text))
        return;
    // Below the text when there is room on the screen, else above it.
    const QRect screen = findDialog_->screen() ? findDialog_->screen()->availableGeometry() : QRect();
    constexpr int kClearance = 24;
    // With the text ending at 500, a dialog 200 high and the screen ending at 1079, 500 + 24 + 200
    // = 724 fits and the dialog's top goes to 524. With the text at 880 to 900 the sum is 1124, so
    // the dialog's bottom goes to 856.
    if (text.bottom() + kClearance + dialog.height() <= screen.bottom())
        dialog.moveTop(text.bottom() + kClearance);
    else
        dialog.moveBottom(text.top() - kClearance);
    findDialog_->move(dialog.topLeft());
}

// The active view has first call on keys that reach the window, even when a toolbar button has the
// focus. The rest go to QDialog, where Escape closes the window.
void TRLPreviewForm::keyPressEvent(QKeyEvent* event)
{
    if (active_->HandleKey(*event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRLPreviewForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The pictures are drawn in the palette's colours: drawn again with a new one.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIcons();
}

// The close button, the title bar and Escape all end here, so the window state is saved in one
// place. It is read before QDialog::done hides the window.
void TRLPreviewForm::done(int result)
{
    PreviewDefaults().WindowState = CurrentWindowState();
    if (findDialog_)
        findDialog_->close();
    QDialog::done(result);
}

// Writes the 1-based page number and the page count. With no pages the box is empty rather than
// showing page 1 of 0.
void TRLPreviewForm::showPageNumber()
{
    if (!active_)
        return;
    const int count = active_->PageCount();
    pageNumber_->setText(count > 0 ? QString::number(active_->PageIndex() + 1) : QString());
    pageCount_->setText(u' ' + fromCp1252(LocaleOf()) + u' ' + QString::number(count) + u' ');
}

void TRLPreviewForm::showZoom()
{
    if (!active_)
        return;
    // The list opens on the item of the zoom, when it is one.
    const auto& values = ZoomItemValues();
    const auto item = std::find(values.begin(), values.end(), active_->ZoomSetting());
    const QSignalBlocker quiet(zoomBox_);
    // A zoom that is not in the list gets index -1. The text is set after the index, because
    // changing the index of an editable box overwrites its text.
    zoomBox_->setCurrentIndex(item != values.end() ? static_cast<int>(item - values.begin()) : -1);
    zoomBox_->setEditText(FormatZoom(active_->ZoomSetting()));
    zoomBox_->lineEdit()->setCursorPosition(0);
}

void TRLPreviewForm::updateButtons()
{
    if (!active_)
        return;
    const int index = active_->PageIndex();
    const int count = active_->PageCount();
    const bool atStart = index <= 0;
    // At the end once the last page is in view, not only when it comes first: with ten pages, four
    // in view and index 6, 6 + 4 >= 10 holds. An empty list is at start and end at once, so all
    // four paging buttons are off.
    const bool atEnd = index + active_->PagesInView() >= count;
    const auto enable = [this](const char* name, bool on) {
        if (auto* button = findChild<QToolButton*>(QString::fromLatin1(name)))
            button->setEnabled(on);
    };
    enable("SpeedButtonFirst", !atStart);
    enable("SpeedButtonPrior", !atStart);
    enable("SpeedButtonNext", !atEnd);
    enable("SpeedButtonLast", !atEnd);
    // Compares the percentage drawn, since the setting may be one of the negative mode values,
    // which would look smaller than the minimum.
    enable("SpeedButtonZoomDown", active_->Zoom() > kMinimumZoom);
    enable("SpeedButtonZoomUp", active_->Zoom() < kMaximumZoom);
}

// Runs an output command and then restores the keyboard focus. A box or button that had it gets it
// back; otherwise, as when a page view had it, the page box does.
void TRLPreviewForm::runOutputPath(const std::function<void()>& path)
{
    // A guarded pointer: if the widget is deleted while the command runs, it becomes null, the
    // casts below fail and the page box takes the focus.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    path();
    if (qobject_cast<QLineEdit*>(focused.data()) || qobject_cast<QComboBox*>(focused.data())
        || qobject_cast<QToolButton*>(focused.data()))
        focused->setFocus();
    else
        pageNumber_->setFocus();
}

// Blocks until the window is closed. The form is a local object and still exists while the
// background runs are waited for, so their messages come before it disappears.
void OpenPreviewWindow(const std::shared_ptr<TRLGraphicStorage>& storage, const PreviewSettings& settings)
{
    TRLPreviewForm form;
    form.SetStorage(storage);
    form.ApplySettings(settings);
    // The timer fires in the event loop that exec() starts, after the window is shown. The hook is
    // tested again there because it may have been cleared in between.
    if (shownHook())
        QTimer::singleShot(0, &form, [&form] {
            if (shownHook())
                shownHook()(form);
        });
    form.exec();
    waitForBackgroundRuns();
}

void SetPreviewShownHook(std::function<void(TRLPreviewForm&)> hook)
{
    shownHook() = std::move(hook);
}

} // namespace relata
