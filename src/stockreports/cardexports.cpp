#include "stockreports/cardexports.h"

#include "books/finalaccounts.h"
#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "data/fields.h"
#include "data/memtable.h"
#include "goods/dm1_goods.h"
#include "goods/reports/dm1_goods_reports.h"
#include "office/filenames.h"
#include "office/workbook.h"
#include "stockreports/engine.h"
#include "stockreports/stockcard.h"

#include <QDir>

namespace kovra::stockreports {

using core::Currency;
using data::F;

std::vector<StockListItem> cardItems(goods::Dm1GoodsReports& reports, goods::Dm1Goods& goods,
                                     const data::Session& session, const QString& mag, const QDate& d1,
                                     const QDate& d2, bool bySummaryName)
{
    std::vector<StockListItem> items;
    fillStockList(reports, goods.Mvlezizlez, session, everyItemFilter(mag, d1, d2, bySummaryName), [&items](const StockListItem& it, data::MemTable&) {
        items.push_back(it);
        return false;
    });
    reports.Qvlezizlez.close();
    return items;
}

void writeCardsHeading(office::Sheet& sheet, const QString& mag, const std::function<QString(const QString&)>& translate)
{
    sheet.setValue(1, 1, translate(QStringLiteral("Список на Материјална картица ")));
    sheet.setValue(2, 1, translate(QStringLiteral("Магацин")));
    // Text, as the leading apostrophe keeps it: a code of digits stays a code.
    sheet.setValue(2, 2, mag);
    const char* titles[] = {"Магацин", "Артикал", "Опис артикалOpis", "Дата", "Документ", "Број", "Кн.Налог",
                            "Од-Во", "Ф#", "Фирма", "Раб.Налог", "Влез", "Излез", "Состојба", "Цена", "Долгува",
                            "Побарува", "Салдо", "Лот", "цена со ддв", "д.ед.", "Деловна единица"};
    for (int c = 0; c < 22; ++c)
        sheet.setValue(4, c + 1, translate(QString::fromUtf8(titles[c])));
    sheet.rowStyle(4).bold = true;
    const double widths[] = {6, 12, 20, 12, 20, 10, 10, 8, 6, 20};
    for (int c = 0; c < 10; ++c)
        sheet.setColumnWidth(c + 1, widths[c]);
}

int writeItemCardRows(office::Sheet& sheet, int row, data::Dataset& q, const QString& mag, const QString& itemno,
                      const QString& opis_item)
{
    Currency kolicina, saldo;
    for (q.first(); !q.eof(); q.next()) {
        kolicina += F(q, "vlez")->asCurrency() - F(q, "izlez")->asCurrency();
        saldo += F(q, "dolguva")->asCurrency() - F(q, "pobaruva")->asCurrency();
        sheet.setValue(row, 1, mag);
        sheet.setValue(row, 2, itemno);
        sheet.setValue(row, 3, opis_item);
        writeCardRow(sheet, row, 4, q, kolicina, saldo, false);
        ++row;
    }
    return row;
}

QString cardsWorkbookName(const QString& mag)
{
    return office::safeFileName(QStringLiteral("Kovra_MatKartici_") + mag + QStringLiteral(".xlsx"));
}

QString cardPdfName(const QString& mag, const QString& itemno)
{
    QString name = QStringLiteral("Materijalna kartica ") + mag + u' ' + itemno;
    for (QChar c : {u'/', u'*', u'.'})
        name.replace(c, u'-');
    return office::safeFileName(name + QStringLiteral(".pdf"));
}

QString cardsFolder(const data::Session& session, const QString& clientName)
{
    const QString root = core::paths::settingFolder(QStringLiteral("folders.cards"), QStringLiteral("kartici"));
    const QString year = office::pathUnder(root, QString::number(session.godina));
    const QString folder = office::pathUnder(year, books::clientFolderName(session.client, clientName));
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Папката не може да се создаде"), folder);
    return folder;
}

DetailedCard::DetailedCard(data::Connection& conn)
{
    Qzaliha2a.setConnection(&conn);
    Qzaliha2a.setReadOnly(true);
    Qzaliha2a.setObjectName(QStringLiteral("Qzaliha2a"));
    const QString cols = QStringLiteral(
        "select a.mag, c.itemno, b.dok_opis, a.broj, a.data, coalesce(p.usluga,0) as usluga, c.iddok2, ");
    const QString from = QStringLiteral(
        " from dok1 a join dok b on (b.dok=a.dok) join dok2 c on (c.dokbroj1=a.dokbroj1)"
        " left outer join parts p on (p.citemno=concat(:kn_pgr,'#',c.itemno))"
        " where (a.kcg=:kcg) and (c.itemno=:itemno) and ");
    Qzaliha2a.setSql(QStringList{
        cols + QStringLiteral("c.kol_vl, c.kol_iz") + from + QStringLiteral("(a.mag=:mag) and (b.vid in (1,2))"),
        QStringLiteral("union all"),
        cols + QStringLiteral("c.kol_vl2 as kol_vl, c.kol_iz2 as kol_iz") + from +
            QStringLiteral("(a.mag2=:mag) and (a.mag<>:mag) and (b.vid=2)"),
        QStringLiteral("order by data, iddok2")});
}

void DetailedCard::open(const data::Session& session, const QString& mag, const QString& itemno)
{
    data::reopen(Qzaliha2a, {{"kcg", session.kcg()}, {"mag", mag}, {"itemno", itemno}, {"kn_pgr", session.kn_pgr()}});
}

DetailedCard::Totals DetailedCard::totals()
{
    Totals t;
    if (!Qzaliha2a.isActive())
        return t;
    const int vl = F(Qzaliha2a, "kol_vl")->index();
    const int iz = F(Qzaliha2a, "kol_iz")->index();
    for (int r = 0; r < Qzaliha2a.rowCount(); ++r) {
        t.vlez += Qzaliha2a.currencyAt(r, vl);
        t.izlez += Qzaliha2a.currencyAt(r, iz);
    }
    return t;
}

QString detailedCardStatus(const DetailedCard::Totals& t)
{
    auto n = [](Currency v) { return core::formatFloat(QStringLiteral("#,##0.00"), v); };
    return QStringLiteral("Вкупно за картица:                      Влез: ") + n(t.vlez) + QStringLiteral("    Излез: ") +
           n(t.izlez) + QStringLiteral("     Состојба: ") + n(t.vlez - t.izlez);
}

} // namespace kovra::stockreports
