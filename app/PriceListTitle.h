#pragma once
// The price list is named after the shop's company where its pages do not
// show: in the subject of a list sent by mail and in the title of its print
// jobs ("Lista de Preços - COMPANY").

#include <string>

namespace relata {

class PriceListData;

// The company the page heading names (Table1's RAZAO_SOCIAL, Windows-1252);
// empty when the table has no such field or no record.
std::string PriceListCompany(PriceListData& data);

// Names the mail's subject and the print jobs after data's company.
void NamePriceListAfterCompany(PriceListData& data);

} // namespace relata
