/*
 * Builds, in memory, the text files that the register programs take a receipt from. The writers
 * share one pattern: start a Lines buffer, add an opening line where the format has one, one entry
 * per used slot, then the payment or closing lines, and return the bytes. Small helpers hold what
 * formats have in common, such as numbering, passwords, item layout and text cleaning. A failed
 * check throws FiscalError out of the writer, so the caller gets either a whole file or none. The
 * caller fills the ReceiptContext first, including shift and billTotal, which the settings do not
 * supply.
 */
#include "devices/receipt_files.h"

#include "core/codepage.h"
#include "core/settings.h"
#include "core/text.h"
#include "devices/kinds.h"

#include <QLocale>
#include <QRegularExpression>

namespace kovra::devices {

namespace {

// The keys serve both for reading the settings and in the error texts, so a message names the
// setting the user has to correct.
const QString kOperatorKey = QStringLiteral("fiscal.operator_password");
const QString kVoidPrefixKey = QStringLiteral("fiscal.void_password_prefix");

// The file being written: lines in Windows-1251, each ended by CR LF.
class Lines {
public:
    void line(const QString& text)
    {
        m_bytes += core::toCodepage(text, core::Codepage::Cp1251, true);
        m_bytes += "\r\n";
    }
    // Takes bytes that are already encoded and adds them unchanged; severecTotal() needs this for
    // a word in another code page.
    void line(const QByteArray& bytes)
    {
        m_bytes += bytes;
        m_bytes += "\r\n";
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

bool allDigits(const QString& s, int n)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return s.size() == n && digits.match(s).hasMatch();
}

// Empty is tested before the four-digit rule, because it would fail that rule too and the user
// would read the wrong message.
QString operatorPassword(const ReceiptContext& c)
{
    if (c.operatorPassword.isEmpty())
        throw FiscalError(QStringLiteral("Не е поставена лозинката на операторот на касата (поставка %1).").arg(kOperatorKey));
    if (!allDigits(c.operatorPassword, 4))
        throw FiscalError(
            QStringLiteral("Лозинката на операторот на касата мора да има четири цифри (поставка %1).").arg(kOperatorKey));
    return c.operatorPassword;
}

// DS takes a one-digit password in a field of four characters.
QString davidSPassword(const ReceiptContext& c)
{
    if (c.operatorPassword.isEmpty())
        throw FiscalError(QStringLiteral("Не е поставена лозинката на операторот на касата (поставка %1).").arg(kOperatorKey));
    if (!allDigits(c.operatorPassword, 1))
        throw FiscalError(
            QStringLiteral("Касата David-S има лозинка од една цифра (поставка %1).").arg(kOperatorKey));
    // The digit comes first and three blanks fill the field: "7" becomes "7   ".
    return c.operatorPassword + QStringLiteral("   ");
}

// Three digits from the settings and the shift digit make a four-digit password: prefix "123" and
// shift "2" give "1232". Blanks around the shift are ignored, but an empty or two-digit shift is
// an error.
QString voidPassword(const ReceiptContext& c)
{
    if (c.voidPasswordPrefix.isEmpty())
        throw FiscalError(QStringLiteral("Не е поставен почетокот на лозинката за сторно (поставка %1).").arg(kVoidPrefixKey));
    if (!allDigits(c.voidPasswordPrefix, 3))
        throw FiscalError(
            QStringLiteral("Почетокот на лозинката за сторно мора да има три цифри (поставка %1).").arg(kVoidPrefixKey));
    const QString shift = c.shift.trimmed();
    if (!allDigits(shift, 1))
        throw FiscalError(QStringLiteral("Лозинката за сторно се прави од смената, а смената \"%1\" не е една цифра.")
                              .arg(c.shift));
    return c.voidPasswordPrefix + shift;
}

// Item lines numbered from '1' must stay printable.
void checkSequence(const FiskStavki& a, int trailing)
{
    // Numbers run from character 49 ('1') to 126 ('~'), which makes 78. trailing is how many
    // numbered lines follow the items: with 1, at most 77 items fit.
    const int most = 126 - 49 + 1 - trailing;
    if (a.count() > most)
        throw FiscalError(QStringLiteral("Сметката има %1 ставки, а касата прима најмногу %2.").arg(a.count()).arg(most));
}

// Counts through the character table, not in decimal: index 0 gives '1', 8 gives '9', 9 gives ':'
// and 77 gives '~'. checkSequence() must have passed first.
QChar seq(int i)
{
    return QChar(49 + i);
}

// Writes nothing at all for a zero discount, not even the comma.
QString disc(const FiskStavki& a, int i, const ReceiptContext& c)
{
    return a.discount[i] > Currency() ? QStringLiteral(",-") + amountText(a.discount[i], c.decimalPoint) : QString();
}

// The item builders take names through here or second(), so control characters are gone before the
// builders add their own TABs and line breaks.
QString text(const FiskStavki& a, int i, const QString& separators = {})
{
    return cleanItemText(a.texts[i], separators);
}

QString second(const FiskStavki& a, int i, const QString& separators = {})
{
    return cleanItemText(a.second[i], separators);
}

QString tax(const FiskStavki& a, int i)
{
    return taxCharacter(a.tax[i]);
}

QString amt(Currency v, const ReceiptContext& c)
{
    return amountText(v, c.decimalPoint);
}

// The item line of pf500.in, D12 and (without the second text) the void pf500.in.
QString pfItem(const FiskStavki& a, int i, const ReceiptContext& c, bool withSecond)
{
    // One numbered line: sequence character, "1", name, TAB, then the optional second text
    // directly followed by tax character, price, '*', quantity and discount. Without the second
    // text the tax character comes right after the TAB.
    return seq(i) + QStringLiteral("1") + text(a, i) + u'\t' + (withSecond ? second(a, i) : QString()) + tax(a, i)
         + sr(a.price[i], c.decimalPoint) + u'*' + sr(a.qty[i], c.decimalPoint) + disc(a, i, c);
}

QString davidSItem(const FiskStavki& a, int i, const ReceiptContext& c)
{
    // The bare LF before the TAB belongs to the format: one item covers two physical lines
    // although line() is called once, and it takes one sequence number.
    return seq(i) + QStringLiteral("1") + text(a, i) + QStringLiteral("\n\t") + tax(a, i)
         + srv(a.price[i], c.decimalPoint) + u'*' + srv(a.qty[i], c.decimalPoint) + QStringLiteral(",0.00");
}

// The order counts: cleaning comes before the cut, so dropped control characters do not use up the
// 22 places, and en_mb() receives text already in capitals.
QString sy55Text(const QString& raw)
{
    QString t = cleanItemText(raw, QStringLiteral("#%*"));
    return core::en_mb(t.left(22).toUpper());
}

// TAB separates the fields here, and cleaning removes TABs from both texts, so the field count
// holds. The tax goes out as its number, not as the character the other formats use, and the TABs
// at the end keep the empty last fields.
QString sy55Item(const FiskStavki& a, int i, const ReceiptContext& c)
{
    return seq(i) + QStringLiteral("1") + sy55Text(a.texts[i]) + u'\t' + QString::number(a.tax[i]) + u'\t'
         + sr(a.price[i], c.decimalPoint) + u'\t' + sr(a.qty[i], c.decimalPoint) + u'\t' + second(a, i)
         + QStringLiteral("\t\t\t");
}

// Both texts have ';' turned into a blank, since one left in a name would shift the tax, price and
// quantity behind it. Items carry no sequence character, so the writers using this need no
// checkSequence().
QString vardarecItem(const FiskStavki& a, int i, const ReceiptContext& c)
{
    const QString sep = QStringLiteral(";");
    return u'@' + text(a, i, sep) + u';' + tax(a, i) + u';' + srv(a.price[i], c.decimalPoint) + u';'
         + srv(a.qty[i], c.decimalPoint) + u';' + second(a, i, sep) + QStringLiteral(";0");
}

// An item takes two lines, the second a fixed " #0". The name is cut to 28 characters after
// cleaning.
void severecItems(Lines& out, const FiskStavki& a, const ReceiptContext& c)
{
    for (int i = 0; i <= a.last; ++i) {
        out.line(QStringLiteral("#1") + text(a, i).left(28) + u'\t' + tax(a, i) + sr(a.price[i], c.decimalPoint) + u'*'
                 + sr(a.qty[i], c.decimalPoint) + disc(a, i, c));
        out.line(QStringLiteral(" #0"));
    }
}

// The word for the total is encoded as Cp866 and goes through the byte overload of line(); as a
// QString it would come out in Windows-1251 like the rest of the file.
void severecTotal(Lines& out, qint64 total)
{
    out.line(QByteArray("#") + core::toCodepage(QStringLiteral("ВКУПНО"), core::Codepage::Cp866) + QByteArray(":"));
    out.line(QStringLiteral(" #") + QString::number(total));
    out.line(QStringLiteral("#5"));
    out.line(QStringLiteral("%8"));
}

// Here the quantity stands before tax and price, unlike in the other item lines. '#' separates the
// fields and is therefore blanked in both texts.
QString vikingItem(const FiskStavki& a, int i, const ReceiptContext& c)
{
    const QString sep = QStringLiteral("#");
    return text(a, i, sep).left(53) + u'#' + sr(a.qty[i], c.decimalPoint) + u'#' + tax(a, i) + u'#'
         + sr(a.price[i], c.decimalPoint) + u'#' + second(a, i, sep);
}

// A split payment writes two lines, card first and then cash. The bare "&5" line stands in when
// both amounts are zero.
void davidPayments(Lines& out, Currency cash, Currency card, const ReceiptContext& c)
{
    if (card > Currency())
        out.line(QStringLiteral("&5Платил \tC") + amt(card, c));
    if (cash > Currency())
        out.line(QStringLiteral("$5Платил \tP") + amt(cash, c));
    if (card == Currency() && cash == Currency())
        out.line(QStringLiteral("&5\t"));
}

// "%8\r\n" written as a line: the file ends with an empty line.
void closeWithEmptyLine(Lines& out, const char* literal)
{
    // line() adds its own CR LF after the one given here, so "%8" ends up followed by two line
    // ends.
    out.line(QString::fromLatin1(literal) + QStringLiteral("\r\n"));
}

} // namespace

// Passwords are trimmed but not checked here. The writer that needs one checks it, so formats
// without a password work with the setting empty.
ReceiptContext ReceiptContext::fromSettings()
{
    ReceiptContext c;
    const QString point = QLocale::system().decimalPoint();
    // Qt gives the separator as a string; its first character is used, or a point when the string
    // is empty.
    c.decimalPoint = point.isEmpty() ? QChar(u'.') : point.at(0);
    const core::Settings& s = core::Settings::instance();
    c.operatorPassword = s.value(kOperatorKey).trimmed();
    c.voidPasswordPrefix = s.value(kVoidPrefixKey).trimmed();
    return c;
}

// Control characters are tested before separators, so they vanish and leave no blank: with ";" as
// separator, "A;B", a TAB and "C" become "A BC".
QString cleanItemText(const QString& text, const QString& separators)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch.category() == QChar::Other_Control || ch.category() == QChar::Separator_Line
            || ch.category() == QChar::Separator_Paragraph)
            continue;
        out += separators.contains(ch) ? QChar(u' ') : ch;
    }
    return out;
}

// Payment and closing lines begin with '&', '$', '^' or '%' instead of a sequence character, so
// the items may use all 78 numbers.
QByteArray Redovna_sm_text(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c)
{
    checkSequence(a, 0);
    Lines out;
    out.line(QStringLiteral(" 01,") + operatorPassword(c) + QStringLiteral(",1"));
    for (int i = 0; i <= a.last; ++i)
        out.line(pfItem(a, i, c, false));
    if (card > Currency())
        out.line(QStringLiteral("&5\tD") + amt(card, c));
    if (cash > Currency())
        out.line(QStringLiteral("$5\tP") + amt(cash, c));
    if (card == Currency() && cash == Currency())
        out.line(QStringLiteral("^5Платил\t"));
    closeWithEmptyLine(out, "%8");
    return out.bytes();
}

QByteArray Storno_sm_text(const FiskStavki& a, const ReceiptContext& c)
{
    // One number is kept back for the closing line below, which is numbered like an item.
    checkSequence(a, 1);
    Lines out;
    out.line(QStringLiteral(" U1,") + operatorPassword(c) + QStringLiteral(",1"));
    for (int i = 0; i <= a.last; ++i)
        out.line(pfItem(a, i, c, true));
    // Takes the number after the last item: with three items, last is 2 and the line begins with
    // '4'.
    out.line(seq(a.last + 1) + QStringLiteral("5Вратено\t"));
    closeWithEmptyLine(out, "%V");
    return out.bytes();
}

QByteArray David_redovna(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c)
{
    checkSequence(a, 0);
    Lines out;
    out.line(QStringLiteral(" 01,") + operatorPassword(c) + QStringLiteral(",1"));
    for (int i = 0; i <= a.last; ++i)
        out.line(pfItem(a, i, c, false));
    davidPayments(out, cash, card, c);
    closeWithEmptyLine(out, "%8");
    return out.bytes();
}

// Differs from the regular receipt in its opening line, which has ",R" at the end and the password
// built from prefix and shift. The caller must have set c.shift, or voidPassword() throws.
QByteArray David_Storno(const FiskStavki& a, const ReceiptContext& c)
{
    checkSequence(a, 0);
    Lines out;
    out.line(QStringLiteral(" 01,") + voidPassword(c) + QStringLiteral(",1,R"));
    for (int i = 0; i <= a.last; ++i)
        out.line(pfItem(a, i, c, false));
    out.line(QStringLiteral("^5Вратено\t"));
    closeWithEmptyLine(out, "%8");
    return out.bytes();
}

QByteArray DavidS_redovna(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c)
{
    checkSequence(a, 0);
    Lines out;
    out.line(QStringLiteral(" 01,") + davidSPassword(c) + QStringLiteral(",1"));
    for (int i = 0; i <= a.last; ++i)
        out.line(davidSItem(a, i, c));
    davidPayments(out, cash, card, c);
    closeWithEmptyLine(out, "%8");
    return out.bytes();
}

// Uses the same one-digit password as the regular receipt, so neither the void prefix nor the
// shift is needed; ",R" marks the void.
QByteArray DavidS_Storno(const FiskStavki& a, const ReceiptContext& c)
{
    checkSequence(a, 0);
    Lines out;
    out.line(QStringLiteral(" 01,") + davidSPassword(c) + QStringLiteral(",1,R"));
    for (int i = 0; i <= a.last; ++i)
        out.line(davidSItem(a, i, c));
    out.line(QStringLiteral("&5\t"));
    closeWithEmptyLine(out, "%8");
    return out.bytes();
}

// The opening line holds no password. Its fourth field is 0 here and 1 in SY55_Storno(), which is
// what tells the two openings apart. The file ends right after "%8", without the extra empty line
// of the formats above.
QByteArray SY55_redovna(Currency cash, Currency card, const FiskStavki& a, const ReceiptContext& c)
{
    checkSequence(a, 0);
    Lines out;
    out.line(QStringLiteral(" 01\t1\t\t0\t"));
    for (int i = 0; i <= a.last; ++i)
        out.line(sy55Item(a, i, c));
    if (card > Currency())
        out.line(QStringLiteral("&51\t") + amt(card, c) + u'\t');
    if (cash > Currency())
        out.line(QStringLiteral("$50\t") + amt(cash, c) + u'\t');
    if (card == Currency() && cash == Currency())
        out.line(QStringLiteral("^50\t\t"));
    out.line(QStringLiteral("%8"));
    return out.bytes();
}

QByteArray SY55_Storno(const FiskStavki& a, const ReceiptContext& c)
{
    checkSequence(a, 0);
    Lines out;
    out.line(QStringLiteral(" 01\t1\t\t1\t"));
    for (int i = 0; i <= a.last; ++i)
        out.line(sy55Item(a, i, c));
    out.line(QStringLiteral("^50\t\t"));
    out.line(QStringLiteral("%8"));
    return out.bytes();
}

// The closing line carries no amount, just the way of paying: any card amount above zero gives
// "#K", even if part was paid in cash, and otherwise "#G".
QByteArray Vardarec_redovna(Currency, Currency card, const FiskStavki& a, const ReceiptContext& c)
{
    Lines out;
    out.line(QStringLiteral("#F"));
    for (int i = 0; i <= a.last; ++i)
        out.line(vardarecItem(a, i, c));
    out.line(card > Currency() ? QStringLiteral("#K") : QStringLiteral("#G"));
    return out.bytes();
}

QByteArray Vardarec_Storno(const FiskStavki& a, const ReceiptContext& c)
{
    Lines out;
    out.line(QStringLiteral("#S"));
    for (int i = 0; i <= a.last; ++i)
        out.line(vardarecItem(a, i, c));
    out.line(QStringLiteral("#G"));
    return out.bytes();
}

// Cash and card are left unnamed because this format writes just a total. It comes from
// c.billTotal, which the caller must set; the default would print 0.
QByteArray Severec_redovna(Currency, Currency, const FiskStavki& a, const ReceiptContext& c)
{
    Lines out;
    out.line(QStringLiteral(" 01,") + operatorPassword(c) + QStringLiteral(",1"));
    severecItems(out, a, c);
    severecTotal(out, c.billTotal);
    return out.bytes();
}

// The total is written with its sign turned: a bill of 450 gives " #-450". The item lines stay the
// same as in a regular receipt.
QByteArray Severec_Storno(const FiskStavki& a, const ReceiptContext& c)
{
    Lines out;
    out.line(QStringLiteral(" 01,") + operatorPassword(c) + QStringLiteral(",1,R"));
    severecItems(out, a, c);
    severecTotal(out, -c.billTotal);
    return out.bytes();
}

// There is no opening or closing line and no password. Cash above zero adds one line at the end;
// the card amount is not written.
QByteArray Viking_redovna(Currency cash, Currency, const FiskStavki& a, const ReceiptContext& c)
{
    Lines out;
    for (int i = 0; i <= a.last; ++i)
        out.line(vikingItem(a, i, c));
    if (cash > Currency())
        out.line(QStringLiteral("$$$$$") + sr(cash, c.decimalPoint));
    return out.bytes();
}

// The item lines are the same as in Viking_redovna() and nothing in the bytes marks a void, so the
// caller must hand them over under the void file name.
QByteArray Viking_Storno(const FiskStavki& a, const ReceiptContext& c)
{
    Lines out;
    for (int i = 0; i <= a.last; ++i)
        out.line(vikingItem(a, i, c));
    return out.bytes();
}

} // namespace kovra::devices
