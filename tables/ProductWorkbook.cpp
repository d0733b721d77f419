#include "tables/ProductWorkbook.h"

#include "core/ProgramMessages.h"

#include "core/CNumericLocaleScope.h"
#include "core/DeviceWrite.h"
#include "core/Exception.h"
#include "core/TempFiles.h"
#include "tables/WorkbookArchiveCheck.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace relata {
namespace {

constexpr int kColumns = 7; // the group, then the list's six columns
constexpr int kPriceColumn = 6;
constexpr int kMaxCellCharacters = 32767; // what a cell holds
// The temporary room of the workbook's parts other than the sheets (styles,
// theme, properties), with some to spare.
constexpr long long kPartsRoom = 1 << 20;

[[noreturn]] void fail(const QString& fileName, const std::string& what, lxw_error error)
{
    throw FileError(Message(MessageKey::MsgWorkbookNotWritten, {fileName.toStdString(), what, lxw_strerror(error)}));
}

// Why the temporary folder could not hold bytes more: the system's answer
// to taking that room in a file there now (ENOSPC, EFBIG under a file-size
// limit), or empty when it has the room again. libxlsxwriter's own temporary
// files keep no reason of their own, and they are gone by the time a
// missing part of them is found.
std::string temporaryRoomRefusal(long long bytes)
{
    std::unique_ptr<QFile> probe;
    try {
        probe = CreateUnnamedTempFileIn(QDir::tempPath());
    } catch (const FileError& error) {
        return error.what();
    }
    const int refused = ::posix_fallocate(probe->handle(), 0, static_cast<off_t>(std::max(bytes, 1LL)));
    return refused == 0 ? std::string() : std::string(std::strerror(refused));
}

// A workbook that came out short in the temporary folder: what is missing,
// why, and how much room the folder needs (neededBytes, only the least of it
// when lowerBound).
[[noreturn]] void failShort(const QString& fileName, const std::string& what, long long neededBytes,
                            bool lowerBound = false)
{
    const std::string folder = QDir::tempPath().toStdString();
    std::string reason = temporaryRoomRefusal(neededBytes);
    if (reason.empty())
        reason = Message(MessageKey::MsgWorkbookRoomRanOut);
    const long long megabytes = std::max(1LL, (neededBytes + (1 << 20) - 1) >> 20);
    throw FileError(Message(lowerBound ? MessageKey::MsgWorkbookShortAtLeast : MessageKey::MsgWorkbookShort,
                            {fileName.toStdString(), folder, reason, what, std::to_string(megabytes)}));
}

// Where libxlsxwriter writes the zip: a file without a name in the temporary
// folder (the one libxlsxwriter is given for its own files), reached through
// /proc, so that nothing is left behind even when the run is killed; a named
// temporary file where the system has no /proc.
class WorkbookScratch {
public:
    explicit WorkbookScratch(const QString& fileName)
    {
        if (::access("/proc/self/fd", X_OK) == 0) {
            unnamed_ = CreateUnnamedTempFileIn(QDir::tempPath());
            path_ = "/proc/self/fd/" + QByteArray::number(unnamed_->handle());
            return;
        }
        named_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/relata-xlsx-XXXXXX"));
        if (!named_->open())
            throw FileError(Message(MessageKey::MsgWorkbookNoScratch, {fileName.toStdString(),
                                                                       QDir::tempPath().toStdString(),
                                                                       named_->errorString().toStdString()}));
        path_ = QFile::encodeName(named_->fileName());
    }
    WorkbookScratch(const WorkbookScratch&) = delete;
    WorkbookScratch& operator=(const WorkbookScratch&) = delete;

    const char* path() const { return path_.constData(); }

    // What is wrong with the finished workbook; empty when it is whole.
    std::string problem(const std::vector<long long>& rowsPerSheet) const
    {
        QFile in(QString::fromLocal8Bit(path_));
        if (!in.open(QIODevice::ReadOnly))
            return "the zip cannot be read back (" + in.errorString().toStdString() + ")";
        return WorkbookArchiveCheck(in).problem(rowsPerSheet);
    }

    qint64 size() const { return QFileInfo(QString::fromLocal8Bit(path_)).size(); }

    // The finished workbook's bytes to out.
    void copyTo(QIODevice& out, const QString& fileName) const
    {
        QFile in(QString::fromLocal8Bit(path_));
        if (!in.open(QIODevice::ReadOnly))
            throw FileError(Message(MessageKey::MsgWorkbookCannotReadBack,
                                    {fileName.toStdString(), in.errorString().toStdString()}));
        std::array<char, 1 << 16> buffer;
        for (;;) {
            const qint64 read = in.read(buffer.data(), static_cast<qint64>(buffer.size()));
            if (read < 0)
                throw FileError(Message(MessageKey::MsgWorkbookCannotReadBack,
                                        {fileName.toStdString(), in.errorString().toStdString()}));
            if (read == 0)
                return;
            if (const std::string refused = WriteToDevice(out, buffer.data(), read); !refused.empty())
                throw FileError(Message(MessageKey::MsgWorkbookCannotCopy, {fileName.toStdString(), refused}));
        }
    }

private:
    std::unique_ptr<QFile> unnamed_;
    std::unique_ptr<QTemporaryFile> named_;
    QByteArray path_;
};

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const
    {
        // a workbook that failed is never closed: closing writes it
        if (workbook)
            lxw_workbook_free(workbook);
    }
};

// The width a column needs for characters of text, within bounds.
double columnWidth(qsizetype characters)
{
    return std::clamp(static_cast<double>(characters) + 2, ProductWorkbook::kMinColumnWidth,
                      ProductWorkbook::kMaxColumnWidth);
}

// Characters that "#,##0.00" shows for price.
qsizetype priceCharacters(double price)
{
    const double whole = std::floor(std::fabs(price));
    const qsizetype digits = whole < 1 ? 1 : static_cast<qsizetype>(std::floor(std::log10(whole))) + 1;
    return (price < 0 ? 1 : 0) + digits + (digits - 1) / 3 + 3;
}

// libxlsxwriter writes numbers with printf (cells, widths, the styles'
// sizes when closing), so each call into it holds the C locale on its thread.
class WorkbookWriter {
public:
    WorkbookWriter(const ProductWorkbook::Options& options, const ProductTableHeading& heading,
                   const QString& fileName, const char* path)
        : options_(options), heading_(heading), fileName_(fileName)
    {
        const CNumericLocaleScope cNumbers;
        lxw_workbook_options workbookOptions = {};
        workbookOptions.constant_memory = LXW_TRUE;
        // the rows wait in the user's temporary folder ($TMPDIR), not always /tmp
        const QByteArray tempFolder = QFile::encodeName(QDir::tempPath());
        workbookOptions.tmpdir = const_cast<char*>(tempFolder.constData());
        workbook_.reset(workbook_new_opt(path, &workbookOptions));
        if (!workbook_)
            fail(fileName_, "opening", LXW_ERROR_CREATING_TMPFILE);
        bold_ = workbook_add_format(workbook_.get());
        format_set_bold(bold_);
        text_ = workbook_add_format(workbook_.get());
        format_set_num_format_index(text_, 49); // "@": what is typed there stays text
        price_ = workbook_add_format(workbook_.get());
        format_set_num_format(price_, "#,##0.00");
        setProperties();
        for (int column = 0; column < kColumns; ++column)
            widths_[column] = columnWidth(headingAt(column).size());
    }

    ~WorkbookWriter()
    {
        // A workbook never closed (a failure, a cancel) still holds each
        // sheet's rows in an unnamed temporary file, which freeing it leaves
        // open: its room on the disk would stay taken until the program ends.
        if (!workbook_)
            return;
        for (lxw_worksheet* sheet : sheets_) {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
        }
    }
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    void add(const ProductRow& row)
    {
        const CNumericLocaleScope cNumbers;
        if (!sheet_ || sheetRow_ >= options_.sheetRows)
            startSheet();
        const lxw_row_t r = static_cast<lxw_row_t>(sheetRow_);
        // a row without a cell is not written at all
        bool cells = writeText(r, 0, row.group);
        cells |= writeText(r, 1, row.code);
        cells |= writeText(r, 2, row.description);
        cells |= writeText(r, 3, row.barcode);
        cells |= writeText(r, 4, row.unit);
        cells |= writeText(r, 5, row.reference);
        if (row.price && IsWritablePrice(*row.price)) {
            check(worksheet_write_number(sheet_, r, kPriceColumn, *row.price, price_), "a price");
            widths_[kPriceColumn] = std::max(widths_[kPriceColumn], columnWidth(priceCharacters(*row.price)));
            cells = true;
        }
        rowsWithCells_.back() += cells ? 1 : 0;
        ++sheetRow_;
        ++summary_.rows;
    }

    ProductWorkbook::Summary close()
    {
        const CNumericLocaleScope cNumbers;
        if (!sheet_)
            startSheet(); // an empty table still has its header
        for (lxw_worksheet* sheet : sheets_)
            finishSheet(sheet);
        // libxlsxwriter does not look at the writes of the rows to its
        // temporary files, nor at those of the sheets it makes of them when
        // closing: a full temporary folder would give a workbook that
        // silently lacks products. The rows are checked here, the sheets
        // once the zip is made (checkWhole()).
        long long waiting = 0;
        long long largest = 0;
        bool rowsKept = true;
        for (lxw_worksheet* sheet : sheets_) {
            if (!sheet->optimize_tmpfile)
                continue;
            rowsKept = rowsKept && std::fflush(sheet->optimize_tmpfile) == 0 && !std::ferror(sheet->optimize_tmpfile);
            const long long bytes = std::max(0L, std::ftell(sheet->optimize_tmpfile));
            waiting += bytes;
            largest = std::max(largest, bytes);
        }
        // Closing builds each sheet beside all the rows, then zips it.
        neededBytes_ = waiting + largest + kPartsRoom;
        if (!rowsKept)
            failShort(fileName_, "the rows waiting there were not all kept", neededBytes_, true);
        const lxw_error error = workbook_close(workbook_.release());
        if (error != LXW_NO_ERROR) {
            if (error == LXW_ERROR_CREATING_TMPFILE || error == LXW_ERROR_ZIP_FILE_OPERATION
                || error == LXW_ERROR_ZIP_FILE_ADD || error == LXW_ERROR_ZIP_CLOSE)
                failShort(fileName_, std::string("closing: ") + lxw_strerror(error), neededBytes_);
            fail(fileName_, "closing", error);
        }
        return summary_;
    }

    // Fails unless the zip at scratch holds every row written, whole.
    void checkWhole(const WorkbookScratch& scratch) const
    {
        if (const std::string problem = scratch.problem(rowsWithCells_); !problem.empty())
            failShort(fileName_, problem, neededBytes_ + scratch.size());
    }

private:
    const QString& headingAt(int column) const
    {
        static const QString none;
        if (column == 0)
            return heading_.groupHeading;
        return column - 1 < heading_.columnHeadings.size() ? heading_.columnHeadings[column - 1] : none;
    }

    void setProperties()
    {
        const QByteArray title = heading_.title.toUtf8();
        const QByteArray subject = heading_.tableName.toUtf8();
        const QByteArray company = heading_.company.toUtf8();
        const QByteArray comments = heading_.dateText.toUtf8();
        properties_ = {};
        properties_.title = const_cast<char*>(title.constData());
        properties_.subject = const_cast<char*>(subject.constData());
        properties_.company = const_cast<char*>(company.constData());
        properties_.comments = const_cast<char*>(comments.constData());
        const QDateTime created = options_.created.isValid() ? options_.created : QDateTime::currentDateTimeUtc();
        properties_.created = static_cast<time_t>(created.toSecsSinceEpoch());
        // libxlsxwriter copies the texts
        check(workbook_set_properties(workbook_.get(), &properties_), "the document properties");
    }

    void startSheet()
    {
        const QByteArray name = ProductWorkbook::sheetName(heading_.tableName, static_cast<int>(sheets_.size()) + 1)
                                    .toUtf8();
        sheet_ = workbook_add_worksheet(workbook_.get(), name.constData());
        if (!sheet_)
            fail(fileName_, "adding a sheet", LXW_ERROR_MEMORY_MALLOC_FAILED);
        sheets_.push_back(sheet_);
        ++summary_.sheets;
        for (int column = 0; column < kColumns; ++column)
            check(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(column),
                                         headingAt(column).toUtf8().constData(), bold_),
                  "the header row");
        worksheet_freeze_panes(sheet_, 1, 0);
        sheetRow_ = 1;
        rowsWithCells_.push_back(1);
    }

    void finishSheet(lxw_worksheet* sheet)
    {
        // every sheet but the last is full
        const long long rows = sheet == sheet_ ? sheetRow_ : options_.sheetRows;
        check(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows - 1), kColumns - 1), "the filter");
        for (int column = 0; column < kColumns; ++column)
            check(worksheet_set_column(sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                       widths_[column], column == kPriceColumn ? nullptr : text_),
                  "the column widths");
    }

    // False when there is no text, and so no cell.
    bool writeText(lxw_row_t row, int column, const QString& text)
    {
        if (text.isEmpty())
            return false;
        const QString cell = text.size() > kMaxCellCharacters ? text.left(kMaxCellCharacters) : text;
        utf8_ = cell.toUtf8();
        check(worksheet_write_string(sheet_, row, static_cast<lxw_col_t>(column), utf8_.constData(), text_), "a text");
        widths_[column] = std::max(widths_[column], columnWidth(cell.size()));
        return true;
    }

    void check(lxw_error error, const char* what) const
    {
        if (error != LXW_NO_ERROR)
            fail(fileName_, what, error);
    }

    const ProductWorkbook::Options& options_;
    const ProductTableHeading& heading_;
    const QString& fileName_;
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook_;
    lxw_doc_properties properties_{};
    lxw_format* bold_ = nullptr;
    lxw_format* text_ = nullptr;
    lxw_format* price_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
    lxw_worksheet* sheet_ = nullptr;
    long long sheetRow_ = 0;
    std::vector<long long> rowsWithCells_; // each sheet's, its header included
    long long neededBytes_ = 0;            // room closing takes in the temporary folder
    std::array<double, kColumns> widths_{};
    QByteArray utf8_;
    ProductWorkbook::Summary summary_;
};

} // namespace

ProductWorkbook::ProductWorkbook() = default;

QString ProductWorkbook::sheetName(const QString& tableName, int number)
{
    QString name = tableName;
    for (QChar& c : name) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    }
    // an apostrophe may not begin or end a sheet name
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Sheet");
    const QString suffix = number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
    return name.left(LXW_SHEETNAME_MAX - suffix.size()).trimmed() + suffix;
}

ProductWorkbook::Summary ProductWorkbook::write(ProductRowSource& source, const ProductTableHeading& heading,
                                                QIODevice& out, const QString& fileName) const
{
    if (options_.sheetRows < 2)
        throw std::invalid_argument("ProductWorkbook: a sheet must hold its header and a row");
    const WorkbookScratch scratch(fileName);
    Summary summary;
    {
        WorkbookWriter writer(options_, heading, fileName, scratch.path());
        ProductRow row;
        while (source.next(row))
            writer.add(row);
        summary = writer.close();
        writer.checkWhole(scratch);
    }
    scratch.copyTo(out, fileName);
    return summary;
}

} // namespace relata
