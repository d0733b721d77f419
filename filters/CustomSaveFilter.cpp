/*
 * Gives a file-writing run its output device: the caller's own device when one was set, else a
 * SafeFileWriter on FileName. A writer starts with CreateOutput, reaches the same device again
 * through Output, and ends with CloseOutput, which commits the file unless the run is being
 * discarded.
 */
#include "filters/CustomSaveFilter.h"

#include "core/ProgramMessages.h"
#include "core/SafeFileWriter.h"
#include "core/Exception.h"
#include "filters/WriterOptions.h"
#include "core/OutputTable.h"

namespace relata {

TRLCustomSaveFilter::TRLCustomSaveFilter(std::string name, FilterListing listing)
    : TRLCustomFilter(std::move(name), listing)
{
}

TRLCustomSaveFilter::TRLCustomSaveFilter(const WriterOptions& options)
    : TRLCustomFilter({}, FilterListing::Unlisted)
{
    FileName = options.fileName;
    ShowProgress = options.showProgress;
}

void TRLCustomSaveFilter::WriteOutput(const QString& name)
{
    entry_ = OutputNamed(name);
    if (!entry_ || entry_->extensions.isEmpty())
        throw Exception("no output named " + name.toStdString() + " has an extension");
    DefaultExtension = entry_->extensions.front().toStdString();
    OtherExtensions.clear();
    // Starts at 1 because the first extension is already the default: of ".htm" and ".html", only
    // ".html" lands here.
    for (qsizetype i = 1; i < entry_->extensions.size(); ++i)
        OtherExtensions.push_back(entry_->extensions[i].toStdString());
}

TRLCustomSaveFilter::~TRLCustomSaveFilter() = default;

QIODevice& TRLCustomSaveFilter::CreateOutput()
{
    // Drops a writer left over from an earlier run, so that CloseOutput cannot commit it after a
    // run into device_.
    writer_.reset();
    if (device_)
        return *device_;
    if (FileName.isEmpty())
        throw FileError(Message(MessageKey::MsgOutputNoFileName, {DisplayName()}));
    writer_ = std::make_unique<SafeFileWriter>(FileName);
    return writer_->file();
}

QIODevice& TRLCustomSaveFilter::Output()
{
    if (device_)
        return *device_;
    if (!writer_)
        throw FileError(Message(MessageKey::MsgOutputNotOpen, {DisplayName()}));
    return writer_->file();
}

void TRLCustomSaveFilter::CloseOutput()
{
    std::unique_ptr<SafeFileWriter> output = std::move(writer_);
    if (output && !DiscardingOutput())
        output->Commit();
}

void TRLCustomSaveFilter::DiscardOutput()
{
    writer_.reset();
}

} // namespace relata
