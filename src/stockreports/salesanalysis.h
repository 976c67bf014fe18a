#pragma once
// The sales and purchase analyses of a period: the buyers of the outgoing
// documents with their amounts and open receivables, the items sold to a
// buyer (or to all), the documents, the amounts per salesman, region, place
// and business unit; the suppliers of the incoming documents and the items
// received from one. Every filter is a fixed clause with bound values; the
// rows go into memory tables the grids show.

#include "core/currency.h"
#include "data/memtable.h"
#include "data/session.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kovra::data { class Connection; }

namespace kovra::stockreports {

// The outgoing kinds of the boxes "Испратници", "Извоз", "Готовински",
// "Останати" and "Реверси" (both the other kinds and "revr" when both of
// the last two are ticked); the never-matching "###" when none is.
QStringList salesKinds(bool isprat, bool izvoz, bool gotovinski, bool ostanati, bool reversi);
// The incoming kinds of the purchase analysis.
QStringList purchaseKinds();

struct SalesFilter {
    QString kcg;
    QString kn_pgr;     // the item group the lines' items belong to
    int knig = 0;       // the tenant whose operators name the salesmen
    QString mag1, mag2 = QStringLiteral("zzz");
    QStringList kinds;
    QDate d1, d2;
    // The side lists' choices: a salesman, a region or else a place (region
    // wins), a business unit (items and documents only).
    std::optional<QString> kmc, reon, mesto, firdel;
    bool byPrice = false;     // "По цена": one item row per line price
    bool allFirms = false;    // "Сите фирми": items and documents of every buyer
};

// The calculated price of an item row: iznos / kol to four decimals, 0 for
// no quantity.
core::Currency averagePrice(core::Currency iznos, core::Currency kol);

class SalesAnalysis {
public:
    explicit SalesAnalysis(data::Connection& conn);
    SalesAnalysis(const SalesAnalysis&) = delete;
    SalesAnalysis& operator=(const SalesAnalysis&) = delete;

    // ---- sales
    // Per buyer: cfirma, firma, fir_ime, fir_mesto, zbirno, fir_reon,
    // kmc_id, firdel, dolguva_f, kmc_ime, Obvrska (the positive balance of
    // the accounts beginning with "12"; null when none), by sort name.
    data::MemTable Mizlezni_fir;
    // Per kind and item (and line price with "По цена"): dok, dok_opis,
    // itemno, opis_item, zbirno, em, grp, grupa_opis, brend, kol, iznos,
    // razlika, firdel, svaluta, pobaruva_m1, cena02, iznos1, cena.
    data::MemTable Mizlezni_mat;
    // The document headers, by date, warehouse, kind and number.
    data::MemTable Mizlezni_doks;
    // Amount per salesman (kmc_id, kmc_ime), region (fir_reon), place
    // (fir_mesto) and business unit of one buyer (firdel, firdel_opis).
    data::MemTable Mizlezni_komc, Mizlezni_reon, Mizlezni_mesto, Mizlezni_ded;

    void openBuyers(const SalesFilter& f);
    // The items and documents of buyer `cfirma` (every buyer with allFirms).
    void openItems(const SalesFilter& f, const QString& cfirma);
    void openDocuments(const SalesFilter& f, const QString& cfirma);
    // The side lists count every kind of the filter but "revr" and take no
    // side-list choice.
    void openSalesmen(const SalesFilter& f);
    void openRegions(const SalesFilter& f);
    void openPlaces(const SalesFilter& f);
    void openUnits(const SalesFilter& f, int firma);

    // ---- purchases (the filter's kinds and side choices are not read)
    // Per supplier (firma > 0): firma, fir_ime, fir_mesto, zbirno,
    // pobaruva_f, by sort name.
    data::MemTable Mvlezni_fir;
    // The items of one supplier per kind and item: dok, dok_opis, itemno,
    // opis_item, zbirno, em, grp, grupa_opis, brend, kol, iznos, cena.
    data::MemTable Mvlezni_mat;
    void openSuppliers(const SalesFilter& f);
    void openSupplierItems(const SalesFilter& f, int firma);

    // The whole analysis to a workbook in the temp folder, every buyer
    // (supplier) of the list with its own item rows from row 5; `me1`,
    // `me2` the period boxes' texts. Returns the path.
    QString salesWorkbook(const SalesFilter& f, const QString& me1, const QString& me2,
                          const std::function<QString(const QString&)>& tr, bool open = true);
    QString purchaseWorkbook(const SalesFilter& f, const QString& me1, const QString& me2,
                             const std::function<QString(const QString&)>& tr, bool open = true);

    data::DataSource DMizlezni_fir{&Mizlezni_fir}, DMizlezni_mat{&Mizlezni_mat}, DMizlezni_doks{&Mizlezni_doks},
        DMizlezni_komc{&Mizlezni_komc}, DMizlezni_reon{&Mizlezni_reon}, DMizlezni_mesto{&Mizlezni_mesto},
        DMizlezni_ded{&Mizlezni_ded}, DMvlezni_fir{&Mvlezni_fir}, DMvlezni_mat{&Mvlezni_mat};

private:
    data::Connection& m_conn;
};

} // namespace kovra::stockreports
