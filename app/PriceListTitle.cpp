/*
 * Reads the company name once and uses it twice: unchanged for the mail subject, and built into a
 * document title for the print jobs.
 */
#include "app/PriceListTitle.h"

#include "export/PriceListData.h"
#include "windows/SendPath.h"
#include "filters/print/PrintJobTitle.h"
#include "database/Table.h"
#include "core/DocumentTitle.h"
#include "core/Cp1252.h"

namespace relata {

std::string PriceListCompany(PriceListData& data)
{
    Table& parameters = data.Table1();
    const int field = parameters.fieldIndex(u"RAZAO_SOCIAL");
    return field < 0 ? std::string() : data.displayText(parameters, field);
}

void NamePriceListAfterCompany(PriceListData& data)
{
    const std::string company = PriceListCompany(data);
    SetSendCompany(company);
    // The title is composed in Unicode, then encoded back to Windows-1252.
    SetPrintJobTitle(toCp1252(DocumentTitle(fromCp1252(company))));
}

} // namespace relata
