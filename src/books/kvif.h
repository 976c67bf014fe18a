#pragma once
// The VAT invoice book's rules without windows: the kinds, the age and the
// overdue days of a row, the guards of the three permission boxes, the
// filter's state bands, the totals, the row number, and what a goods
// document group or a ledger line becomes in the book.

#include "core/currency.h"
#include "data/connection.h"
#include "data/guard.h"
#include "data/session.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kovra::books {

// The four kinds the book acts on are told apart by text tests on the code.
bool kvifIncoming(const QString& vid_knig);     // vfd, viu
bool kvifOutgoing(const QString& vid_knig);     // ifd, iiii
bool kvifVatLayout(const QString& vid_knig);    // vfd: the prints with the VAT columns

// Whole days from `from` (midnight) to `now`, halves to the even neighbour:
// 6.5 days count as 6, 7.5 as 8.
int kvifDays(const QDate& from, const QDateTime& now);
// The age of a row dated `data`.
inline int kvifAge(const QDate& data, const QDateTime& now) { return kvifDays(data, now); }
// Days past the due date; an empty due date counts from the date system's day zero.
int kvifDenval(const QDate& valuta, const QDateTime& now);

// The form's three permission boxes, which the book's guards read.
struct KvifBoxes {
    bool mozeNov = false;        // "Може нов"
    bool mozePonovi = false;     // "Може понови промени": rows at most 7 days old
    bool mozePostari = false;    // "Може постари промени": older rows
};

// The rule every write of the book's rows passes (data/guard.h): the right
// f13, in a year that may be written.
data::WriteRule kvifWriteRule(const data::Session& s);

// The guards on the session alone, before an edit starts (the write itself
// passes kvifWriteRule):
// A new row: the operator's right f13 in a year that may be written, and "Може нов".
bool kvifMayInsert(const data::Session& s, const KvifBoxes& boxes);
// A change or a deletion of a row dated `data`: f13 and the box of its age.
bool kvifMayChange(const data::Session& s, const KvifBoxes& boxes, const QDate& data, const QDateTime& now);

// The state bands of "Неплатени", in the order of the boxes.
enum class KvifBand { NotDue, Days1to7, Days8to14, Days15to30, Days31to60, Over60 };
constexpr int KvifBandCount = 6;
// The band of an overdue count.
KvifBand kvifBandOf(int denval);

// The filter of "Филтер" as values: months, partner (0: any), the paid and
// unpaid boxes and the ticked bands.
struct KvifFilter {
    int mes1 = 1;
    int mes2 = 12;
    int firma = 0;
    bool plateni = true;       // "Платени = 0"
    bool neplateni = true;     // "Неплатени"
    std::array<bool, KvifBandCount> bands{true, true, true, true, true, true};

    bool keeps(int mes, int firma, core::Currency ostatok, int denval) const;
};

// Reads the month boxes and the partner box into `f`: whole numbers; an
// empty partner box or "0" adds no partner condition. The message names the
// box that is not a number; `f` is then unchanged.
std::optional<QString> kvifReadFilterBoxes(const QString& mes1, const QString& mes2, const QString& firma,
                                           KvifFilter& f);

// The five totals of the shown rows, each row's value rounded to whole
// units before it is added.
struct KvifTotals {
    core::Currency iznos, ddv1, ddv2, plateno, ostatok;
    void add(core::Currency iznos, core::Currency ddv1, core::Currency ddv2, core::Currency plateno);
};

// The lock row of a kind's numbers in a client-year ("kvif_dok:"
// knig#client#godina#vid_knig); a unit that reads the kind's rows to decide
// what it adds takes it first.
QString kvifSeries(int knig, int client, int godina, const QString& vid_knig);
// 1 + the highest number of the kind in the client-year (all dates), claimed
// on the kind's series (data::claimNumber): call it in the transaction that
// inserts the row. A deleted last number is given again. A fill claims its
// `count` rows' numbers at once: the one returned and those after it.
int kvifNextNumber(data::Connection& c, int knig, int client, int godina, const QString& vid_knig, int count = 1);

// What a fill appends: the fields it writes, in the order it writes them.
struct KvifNewRow {
    QDate data;
    QDate valuta;
    int firma = 0;
    QString faktura;
    core::Currency iznos, ddv1, ddv2;
    QString svaluta;           // the currency of a currency kind; empty for the others
    QString opis_fakt;
};

// The goods documents' kind a book kind takes its rows from: "isk" for
// "ifd", "prd" for "vfd", "izvoz" for "iiii", "uvoz" for "viu"; empty for
// the others.
QString kvifGoodsKind(const QString& vid_knig);

// One group of the goods documents' invoice overviews (kind, partner,
// invoice) with its description's lines (item name, a blank, line text).
struct KvifGoodsGroup {
    QString dok;
    int firma = 0;
    QString faktura;
    QDate data;
    QDate valuta2;
    int nfakt = 0;
    core::Currency dolguva_f, pobaruva_f, ddv1, ddv2, iznosdev;
    QString svaluta;
    QString magacin;
    QStringList lines;
};
// The row a group becomes in the kind, or none when the kind's test refuses
// it; the description is cut at 250 characters.
std::optional<KvifNewRow> kvifFromGoods(const QString& vid_knig, const KvifGoodsGroup& g);

// One hand-posted ledger line.
struct KvifLedgerLine {
    QDate data;
    QString konto;
    int firma = 0;
    QString vvrska;
    QString nalog;
    QString zabeleska;
    core::Currency dolguva, pobaruva, doleur, pobeur;
    QString svaluta;
};
// The opening voucher of a year; its lines are never filled into the book.
inline const QString KvifOpeningVoucher = QStringLiteral("00-0001");
std::optional<KvifNewRow> kvifFromLedger(const QString& vid_knig, const KvifLedgerLine& l);

// The longest description a row keeps.
constexpr int KvifOpisMax = 250;

} // namespace kovra::books
