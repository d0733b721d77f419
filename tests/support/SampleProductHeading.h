#pragma once
// The heading of a product table as the demo shop's price list gives it in
// Portuguese, for the writers' tests.

#include "tables/ProductTable.h"

namespace relata::testing {

inline ProductTableHeading SampleProductHeading()
{
    ProductTableHeading h;
    h.title = QStringLiteral("Lista de Preços");
    h.company = QStringLiteral("Mercearia São José Ltda.");
    h.dateText = QStringLiteral("09/03/2026");
    h.groupHeading = QStringLiteral("Grupo");
    h.columnHeadings = {"Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda"};
    h.tableName = QStringLiteral("Tabela de produtos");
    h.language = QStringLiteral("pt");
    return h;
}

} // namespace relata::testing
