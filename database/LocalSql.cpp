/*
 * Rewrites a statement by cutting it into tokens, changing the token list and joining the texts
 * again. Blanks are tokens too, so whatever no step touches comes out as it went in. Constants are
 * converted while the text is cut; after that one entry point adds null placement for PostgreSQL
 * and the other drops the top-level ORDER BY. Both find the clause and its end with the same
 * helpers, and nothing is kept between calls.
 */
#include "database/LocalSql.h"

#include "database/DatabaseError.h"

#include <vector>

namespace relata {
namespace {

// Keywords are matched against Word tokens alone, so an ORDER BY inside a constant is not taken
// for the clause.
enum class TokenKind { Word, Literal, Space, Symbol };

struct Token {
    TokenKind kind = TokenKind::Symbol;
    QString text;
};

// The dot belongs to the word: T.Order is one token and cannot match the keyword ORDER.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$';
}

// Undoes the doubling of the closing quote, then doubles each apostrophe for the single-quoted
// result: "d'agua" becomes 'd''agua', and 'it''s' comes out unchanged.
QString quoted(QStringView content, QChar closing)
{
    // content still holds the doubled closing quotes of the source dialect
    QString plain = content.toString();
    plain.replace(QString(2, closing), QString(closing));
    plain.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + plain + u'\'';
}

std::vector<Token> tokenize(QStringView sql)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (true) {
                if (j >= sql.size()) {
                    throw EngineError("Invalid SQL: the constant starting with " + sql.mid(i, 20).toString().toStdString()
                                      + " is not closed.");
                }
                if (sql[j] == c) {
                    // A doubled quote is part of the constant, so both are stepped over: in "a""b"
                    // the last quote closes it.
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            tokens.push_back({TokenKind::Literal, quoted(sql.mid(i + 1, j - i - 1), c)});
            i = j + 1;
        } else if (c.isSpace()) {
            qsizetype j = i;
            while (j < sql.size() && sql[j].isSpace())
                ++j;
            tokens.push_back({TokenKind::Space, sql.mid(i, j - i).toString()});
            i = j;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < sql.size() && isWordChar(sql[j]))
                ++j;
            tokens.push_back({TokenKind::Word, sql.mid(i, j - i).toString()});
            i = j;
        } else {
            // An operator such as >= becomes two tokens, which joining puts side by side again.
            tokens.push_back({TokenKind::Symbol, QString(c)});
            ++i;
        }
    }
    return tokens;
}

bool isWord(const Token& token, const char* word)
{
    return token.kind == TokenKind::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The top-level ORDER BY: where its ORDER word stands and where its list
// starts (the token after BY); both npos when there is none.
struct OrderBy {
    std::size_t order = std::string::npos;
    std::size_t list = std::string::npos;
};

OrderBy findOrderBy(const std::vector<Token>& tokens)
{
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        // Counting parentheses passes over the ORDER BY of a subquery or of OVER (...).
        if (token.kind == TokenKind::Symbol && token.text == u'(')
            ++depth;
        else if (token.kind == TokenKind::Symbol && token.text == u')')
            --depth;
        else if (depth == 0 && isWord(token, "order")) {
            std::size_t j = i + 1;
            while (j < tokens.size() && tokens[j].kind == TokenKind::Space)
                ++j;
            if (j < tokens.size() && isWord(tokens[j], "by"))
                return {i, j + 1};
        }
    }
    return {};
}

bool endsOrderList(const Token& token)
{
    return isWord(token, "limit") || isWord(token, "offset") || isWord(token, "fetch") || isWord(token, "for");
}

bool isSymbol(const Token& token, char16_t symbol)
{
    return token.kind == TokenKind::Symbol && token.text == QChar(symbol);
}

// The first token after the ORDER BY list that starts at start.
std::size_t orderListEnd(const std::vector<Token>& tokens, std::size_t start)
{
    int depth = 0;
    std::size_t i = start;
    for (; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (isSymbol(token, u'('))
            ++depth;
        else if (isSymbol(token, u')'))
            --depth;
        // Inside parentheses these words belong to an expression, as FOR does in substring(A from
        // 1 for 3). When nothing ends the list, the result is tokens.size().
        if (depth == 0 && (endsOrderList(token) || isSymbol(token, u';')))
            break;
    }
    return i;
}

// The order of the rows cannot change how many there are, even under LIMIT or
// OFFSET, so a count can leave the sort out.
void removeOrderBy(std::vector<Token>& tokens)
{
    const OrderBy orderBy = findOrderBy(tokens);
    if (orderBy.order == std::string::npos)
        return;
    const std::size_t end = orderListEnd(tokens, orderBy.list);
    // The blank before ORDER stays and the one before the ending word goes: "from T order by A
    // limit 5" becomes "from T limit 5".
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(orderBy.order),
                 tokens.begin() + static_cast<std::ptrdiff_t>(end));
}

// Adds the null placement of local SQL to each ORDER BY item that has none.
void placeNullsFirst(std::vector<Token>& tokens)
{
    const std::size_t start = findOrderBy(tokens).list;
    if (start == std::string::npos)
        return;
    // With everything before the list copied first, start means the same place in both vectors and
    // can stop closeItem's walk back over blanks.
    std::vector<Token> result(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(start));
    bool descending = false;
    bool hasNulls = false;
    int depth = 0;
    auto closeItem = [&] {
        // the suffix goes before the blanks that end the item
        std::size_t insertAt = result.size();
        while (insertAt > start && result[insertAt - 1].kind == TokenKind::Space)
            --insertAt;
        // Nulls count as the lowest value, so they come first ascending and last descending:
        // "order by A desc, B" becomes "order by A desc nulls last, B nulls first". An item with
        // its own NULLS keeps it.
        if (!hasNulls) {
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(insertAt),
                          {TokenKind::Word, descending ? QStringLiteral(" nulls last") : QStringLiteral(" nulls first")});
        }
        descending = false;
        hasNulls = false;
    };
    const std::size_t end = orderListEnd(tokens, start);
    for (std::size_t i = start; i < end; ++i) {
        const Token& token = tokens[i];
        if (isSymbol(token, u'('))
            ++depth;
        else if (isSymbol(token, u')'))
            --depth;
        // The item is closed before its comma is copied, so the suffix lands ahead of it. A comma
        // inside parentheses, as in coalesce(A, B), separates arguments, not items.
        if (depth == 0 && isSymbol(token, u','))
            closeItem();
        else if (isWord(token, "desc"))
            descending = true;
        else if (isWord(token, "nulls"))
            hasNulls = true;
        result.push_back(token);
    }
    // No comma follows the last item, so it is closed here, before LIMIT or any other tail is
    // appended.
    closeItem();
    result.insert(result.end(), tokens.begin() + static_cast<std::ptrdiff_t>(end), tokens.end());
    tokens = std::move(result);
}

QString joined(const std::vector<Token>& tokens, qsizetype sizeHint)
{
    QString sql;
    sql.reserve(sizeHint + 32);
    for (const Token& token : tokens)
        sql += token.text;
    return sql;
}

} // namespace

QString translateLocalSql(QStringView localSql, DatabaseDriver driver)
{
    std::vector<Token> tokens = tokenize(localSql);
    // SQLite already sorts nulls lowest; PostgreSQL sorts them highest unless told otherwise.
    if (driver == DatabaseDriver::Postgres)
        placeNullsFirst(tokens);
    return joined(tokens, localSql.size());
}

QString translateLocalSqlForCount(QStringView localSql)
{
    // without its ORDER BY the text is the same for every backend
    std::vector<Token> tokens = tokenize(localSql);
    removeOrderBy(tokens);
    return joined(tokens, localSql.size());
}

} // namespace relata
