#include "filters/CustomSaveFilter.h"

#include "core/ProgramMessages.h"
#include "core/SafeFileWriter.h"
#include "core/Exception.h"

namespace relata {

TRLCustomSaveFilter::TRLCustomSaveFilter(std::string name) : TRLCustomFilter(std::move(name)) {}

TRLCustomSaveFilter::~TRLCustomSaveFilter() = default;

QIODevice& TRLCustomSaveFilter::CreateOutput()
{
    output_.reset();
    if (device_)
        return *device_;
    if (FileName.isEmpty())
        throw FileError(Message(MessageKey::MsgOutputNoFileName, {DisplayName()}));
    output_ = std::make_unique<SafeFileWriter>(FileName);
    return output_->file();
}

QIODevice& TRLCustomSaveFilter::Output()
{
    if (device_)
        return *device_;
    if (!output_)
        throw FileError(Message(MessageKey::MsgOutputNotOpen, {DisplayName()}));
    return output_->file();
}

void TRLCustomSaveFilter::CloseOutput()
{
    std::unique_ptr<SafeFileWriter> output = std::move(output_);
    if (output && !DiscardingOutput())
        output->Commit();
}

void TRLCustomSaveFilter::DiscardOutput()
{
    output_.reset();
}

} // namespace relata
