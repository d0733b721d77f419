"""What the peers of the price list share: the list's query and its price format."""

QUERY = ("select ap.codigo, ap.nome, ap.referencia, ap.unidade, ap.ncm, ap.preco_vend, "
         "ag.descricao as grupo, ap.cod_forn from acadprod ap "
         "left join acadgprd ag on (ap.grupo=ag.codigo) "
         "where ativo<>'Inativo' order by ag.descricao, ap.nome")


def price_text(value):
    if value is None:
        return ""
    text = f"{value:,.2f}"
    return text.replace(",", "#").replace(".", ",").replace("#", ".")
