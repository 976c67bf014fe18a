#pragma once
// DM6's VAT invoice book: the book's rows of the session's client, year and
// book kind (the session record's `vid_knig`) with their rules and guards,
// the new-number query, the text search, the earlier rows of one invoice,
// and the bulk operations: the
// fills from the goods documents and from the ledger, the deletion of the
// shown rows, the spreadsheet and the received-invoices workbook import.

#include "books/kvif.h"
#include "data/query.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <vector>

namespace kovra::shell {
class Dm1Shell;
}
namespace kovra::goods {
class Dm1GoodsInvoices;
}

namespace kovra::books {

// What a bulk operation did: rows added (or deleted), and whether it ended
// early on a refused insert or delete.
struct KvifRun {
    int rows = 0;
    bool stopped = false;
    bool refused = false;     // the whole-document permission is off: nothing done
};

// The source of the goods fill: the groups of the goods documents' invoice
// overviews of one document kind, each with its description's lines.
struct KvifGoodsSource {
    // The outgoing or the incoming groups of document kind `dok` on the
    // session's client-year, of the documents dated d1..d2, in the
    // overview's order, each with as many lines as a description holds.
    std::function<std::vector<KvifGoodsGroup>(bool outgoing, const QString& dok, const QDate& d1, const QDate& d2)>
        read;
};

// The goods part's overviews as the fill's source.
KvifGoodsSource kvifGoodsSource(goods::Dm1GoodsInvoices& invoices);

// The ledger's invoice lines posted by hand (no source document) of `:kcg`
// dated `:d1`..`:d2`. Incoming: a description, 220 credits, 221 currency
// credits, 130 debits, by voucher, row, description. Outgoing: 120 debits,
// 121 currency debits, 230 and 74 credits, by voucher, description,
// account. Columns: data, konto, firma, vvrska, nalog, zabeleska, dolguva,
// pobaruva, doleur, pobeur, svaluta, opis and the partner's fir_edb,
// fir_ime, fir_adresa, fir_mesto.
const QString& kvifLedgerSql(bool incoming);

class Dm6Kvif {
public:
    Dm6Kvif(data::Connection& conn, shell::Dm1Shell& shell, data::Query& Qes_trosvid);
    Dm6Kvif(const Dm6Kvif&) = delete;
    Dm6Kvif& operator=(const Dm6Kvif&) = delete;

    data::Query Qkvif_dok;              // the book's rows in the date window, by no
    data::DataSource DQkvif_dok{&Qkvif_dok};
    data::Query Qkvif_nov;              // the highest no of the session year and kind
    data::Query Qnajkvif;               // text search
    data::DataSource DQnajkvif{&Qnajkvif};
    data::Query Qkvif_f2;               // other rows of the same partner and invoice
    data::DataSource DQkvif_f2{&Qkvif_f2};

    // The form's permission boxes, read by the guards.
    KvifBoxes boxes;

    // The session record's book kind.
    QString kind() const;
    // Opens the book of the session year with the window of five years
    // either side; the cost kinds read again.
    void openBook();
    void closeBook();
    // The year the book shows (browsing past years); re-reads the book.
    int shownYear() const { return m_shownYear; }
    void setShownYear(int year);
    // Re-reads the book of the current kind.
    void reread();
    // The date window.
    QDate d1() const { return m_d1; }
    QDate d2() const { return m_d2; }

    // May the current row be changed or deleted.
    bool KVIF_edit() const;

    // "Филтер": the date window of the boxes, the book re-read and the
    // filter switched on; the totals of the shown rows.
    KvifTotals applyFilter(const KvifFilter& f, const QDate& d1, const QDate& d2);
    // "O": the filter off, the window back to five years either side.
    void clearFilter();
    bool filterOn() const { return Qkvif_dok.filtered(); }

    // The remembered currency of the last saved row with an invoice number.
    QString rememberedCurrency() const { return m_currency; }
    void clearRememberedCurrency() { m_currency.clear(); }

    // Text search over invoice, descriptions and the partner's search key
    // of the session year and kind; the number of rows found.
    int search(const QString& key);

    // Sets the current row's partner and saves the row.
    bool setPartner(int firma);

    // The whole-document permission; without it the status shows why.
    bool requireWholeDocument();
    // New rows may be added ("Може нов" and the book's right); without, the
    // status names what is missing.
    bool requireNewRows();
    // The fills and the deletion; each needs the whole-document permission,
    // the fills also new rows.
    KvifRun fillFromGoods(const KvifGoodsSource& source, const QDate& d1, const QDate& d2);
    KvifRun fillFromLedger(const QDate& d1, const QDate& d2);
    KvifRun deleteAll();
    // "import 1": the received invoices of `path` (first sheet, from row 2,
    // while column C holds the session year), read whole before a row is
    // written. The message names the file or the row and column of a bad
    // cell; nothing is then written.
    KvifRun importIncoming(const QString& path, QString* error);

    // The book shows the earlier rows of an invoice (Qkvif_f2 open on them).
    std::function<void()> onDuplicateInvoice;
    // Status texts for the form; the fills report the rows written after
    // each batch.
    std::function<void(const QString&)> status;


private:
    void setUpBook();
    void setUpQueries();
    void bindBook();
    KvifRun appendFilled(const std::vector<KvifNewRow>& rows, const QString& vid, bool byDate);
    QString partnerField(const QString& cfirma, const char* column) const;
    // The rule of every write of the book's rows, on the hub's session.
    data::WriteRule writeRule() const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    data::Query& m_trosvid;
    // The fills' new rows, kept as cached inserts and written in batches.
    data::Query m_fillRows;
    int m_shownYear = 0;
    QDate m_d1, m_d2;
    QString m_currency;
};

} // namespace kovra::books
