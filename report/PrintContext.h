#pragma once
// What the controls of a band see while they print: the page being composed
// and its number, the build date, the data, and what is worked out once per
// build and reused on every record (a data text's field, a font's blank).

#include "report/CustomControl.h"

#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace relata {

class ReportDataSources;
class ReportRecordSource;
class TRLGraphicSurface;

// A data text's field: its record source and the field's index there.
struct FieldBinding {
    ReportRecordSource* source = nullptr; // nullptr: no data source named, the text is empty
    int field = -1;
    bool numeric = false; // a number field (ReportRecordSource::isNumeric)
};

class PrintContext {
public:
    // notFoundText begins the error of a data source or field that does not
    // exist ("Não encontrado").
    PrintContext(ReportDataSources& data, std::string dateText, QString notFoundText);

    const std::string& dateText() const { return dateText_; }
    const QString& notFoundText() const { return notFoundText_; }

    // The page being composed and its number; set by the engine.
    TRLGraphicSurface& page() const { return *page_; }
    int pageNumber() const { return pageNumber_; }
    void setPage(TRLGraphicSurface& page, int pageNumber);

    // The field dataField of the data source dataSource, for the control
    // named controlName; looked up on first use, then kept for the build.
    // An empty dataSource gives no record source. Throws ReportDataError
    // naming the control when the data source or the field does not exist.
    FieldBinding bindField(const void* control, std::string_view controlName, std::string_view dataSource,
                           std::string_view dataField);

    // The width of one blank in the page's current font, measured once per
    // control and build (each control keeps one font).
    int blankWidth(const void* control);

    // A list a band fills with its controls' prepared contents, kept from
    // one band to the next so that printing a band allocates no list.
    std::vector<PreparedControl>& preparedControls() { return prepared_; }

private:
    struct ControlCache {
        FieldBinding binding;
        bool bound = false;
        int blankWidth = -1;
    };

    ReportDataSources& data_;
    std::string dateText_;
    QString notFoundText_;
    TRLGraphicSurface* page_ = nullptr;
    int pageNumber_ = 0;
    // By the control's address; an entry stays where it is while others
    // are added, so a control may hold on to its own.
    std::unordered_map<const void*, ControlCache> cache_;
    std::vector<PreparedControl> prepared_;
};

} // namespace relata
