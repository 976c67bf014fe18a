#pragma once
// The papers that travel with the goods of the current issue (sub-tab
// "Документи"): the dispatch note in its two forms, the loading list, the
// accompanying documents of food of animal origin and of fish, the waste
// transport and identification form, and the workbook of the delivered
// serial numbers with their reel data.
//
// Each print fills the report form's print record Mtemp (emptied, one row)
// and lays out its layout of reports/sales/ over the goods part's current
// issue (Qizlez1, Qizlez2); the window shows the pages. None is translated.

#include "core/currency.h"
#include "data/session.h"
#include "report/prepared.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kovra::data {
class Connection;
class Dataset;
class MemTable;
} // namespace kovra::data
namespace kovra::goods { class Dm1Goods; }
namespace kovra::office { class Workbook; }

namespace kovra::sales {

// A line as the accompanying documents read it.
struct AccompanyingLine {
    QString itemno;
    QString opis2;        // the line's description as the grid shows it
    int zivotinsko = 0;   // the item is of animal origin
    core::Currency kol0, cena02, iznos02;
    core::Currency t3, m3;   // the line's net weight and volume
};
// The lines of the issue lines dataset in their order; its cursor stays.
std::vector<AccompanyingLine> accompanyingLines(data::Dataset& lines);

// The food and fish documents' lists of the lines of animal origin, in line
// order: food puts the first 36 characters of each description into list 1
// for the 1st to 9th line, list 2 for the 10th to 18th and list 3 from the
// 19th on; fish puts every line into four parallel lists (description,
// quantity, price with VAT, amount). Each entry ends in a line break. opis5
// is the lines' weight and volume: "12,5 kg,    0,03 dm3 ".
struct AnimalOriginLists {
    int count = 0;
    QString opis5;
    QString lists[4];   // bigopis1..bigopis4
};
AnimalOriginLists foodLists(const std::vector<AccompanyingLine>& lines);
AnimalOriginLists fishLists(const std::vector<AccompanyingLine>& lines);

// Name, tax number and address ("street, place") of the session's client
// (`firma` 0 or less) or of the partner numbered `firma` (empty when there is
// none).
struct PartyBlock {
    QString name;
    QString edb;
    QString address;
};
PartyBlock partyBlock(data::Connection& conn, const data::Session& session, int firma);

// The dispatch note's layout: frxRQizlez3i for an export (izvoz), else
// frxRQizlez3; and the invoice layout the dispatch note with logo uses:
// frxRinvoice for an export, else frxRFaktura1.
QString dispatchNoteLayout(const QString& dok);
QString dispatchOnInvoiceLayout(const QString& dok);

// "PM2excel": from row 4 on, one row per serial number of every line of the
// document `dokbroj1` (lines and numbers in their order) with two coded
// identifications of the client's paper-mill roll of that serial number; the
// item code only on a row with a quantity and a number. "Документи" shows the
// roll's barcodes ("Reel number", "Reel data": barcode1, barcode2), "Извоз"
// its reel data and reel number ("Reel data", "Reel number"). Saved as
// reelWorkbookName(invoice text) in the temp folder.
enum class ReelCodes { Barcodes, ReelData };
office::Workbook reelWorkbook(data::Connection& conn, const data::Session& session, const QString& dokbroj1,
                              ReelCodes codes = ReelCodes::Barcodes);
QString reelWorkbookName(const QString& faktura);

class AccompanyingPrints {
public:
    // `mtemp` is the report form's print record.
    AccompanyingPrints(goods::Dm1Goods& goods, data::Session session, data::MemTable& mtemp);

    bool stamp = false;   // "печат и потпис": the stamp picture where the paper has one

    struct Print {
        QString layout;
        report::PreparedReport pages;
    };
    // "Испратница": rabat1 = 1 shows the buyer ("Фирма"), rabat2 = 1 the
    // prices ("Цени").
    Print dispatchNote(bool buyer, bool prices);
    // "Испратница со лого": the invoice layout as a dispatch note (isp 1,
    // the invoice number hidden), izn20 = 1 without "Цени"; an export is the
    // English "CONSIGNMENT" with the English logo.
    Print dispatchNoteOnInvoice(bool prices);
    // "ТЛ": the loading list with the lines' weight and volume; the carrier
    // (opis11, opis1) is the client, or the document's second partner kasa2.
    Print loadingList();
    // "Packing" ("Извоз"): the packing list frxRpacking of the lines, with
    // the English logo (ima 1) when the client's logo2 is set and exists.
    Print packingList();
    // "жп" and "риба": the lines of animal origin; the consignor is the
    // client (opis2), the receiver (opis11, opis3, opis1) the client, or with
    // a second partner kasa2 the document's partner.
    Print animalOrigin();
    Print fish();
    // "Отпад трансп+идент": the waste of the lines and its carrier (the
    // client, or the second partner kasa2).
    Print waste();

private:
    int kasa2() const;
    // The print record emptied and given one row, left in insert.
    void newRecord();
    void set(const char* field, const QVariant& value);
    void receiver();
    Print layOut(const QString& layout);

    goods::Dm1Goods& m_goods;
    data::Session m_session;
    data::MemTable& m_mtemp;
};

} // namespace kovra::sales
