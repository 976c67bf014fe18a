#pragma once
// The cash book's rules in one UI-free place: the tenant's currencies, cost
// kinds and own rates (devizi, bl_vidtros, kursnalista), and the book itself,
// one per client, year and currency: month and day sheets (bl_mesec) with
// their entries (bl_dnevnik). Every writer of these tables goes through here:
// the data module's dataset events, the windows and other subsystems.
//
// Sheets are ordered across years by gmd = godina * 500 + mes * 40 + den.
// Receipt and payment numbers (tem1, tem2) run per year and currency, the
// balance runs on across years. Numbers are taken inside the transaction that
// writes them, after a locking read of the book's sheets, so two workstations
// never draw the same number.

#include "core/currency.h"
#include "core/errors.h"
#include "data/connection.h"
#include "data/session.h"
#include "money/rights.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace kovra::money {

// A refusal: the text is the rules' message for the operator, empty for a
// guard that refuses without a word (a sheet that carries a voucher number).
class MoneyError : public core::KovraError {
public:
    using core::KovraError::KovraError;
    bool silent() const { return text().isEmpty(); }
};

// A currency or cost-kind code as it is stored: Cyrillic typed on the Latin
// keys, capitals, trimmed ("еур" is "EUR").
QString normalisedCode(const QString& code);

// The rule every write of the tenant's registers passes (data/guard.h): the
// register right, and no year, as the registers outlive years.
data::WriteRule registerWriteRule(const data::Session& session);

// The tenant's registers. Each write runs in a transaction of its own after
// registerWriteRule passed.
class MoneyRegisters {
public:
    MoneyRegisters(data::Connection& conn, data::Session session);
    // "DEN" is always a currency of the tenant.
    void ensureDenar();
    // Adds a currency by its normalised code; its row key.
    int addCurrency(const QString& dev);
    // Adds a cost kind (codes normalised); its row key.
    int addKind(const QString& vid_tros, const QString& opis_tros, const QString& konto1, const QString& konto2,
                int vi);
    // Adds an own rate of the session year; its row key.
    int addRate(const QString& dev, const QDate& data, core::Currency kurs);

private:
    // The row's key.
    int insert(const data::Sql& statement);

    data::Connection& m_conn;
    data::Session m_session;
};

struct Sheet {
    int id = 0;
    int godina = 0;
    QString dev;
    int mes = 0;
    int den = 0;
    QDate data1;
    core::Currency prethodna;
    core::Currency vlez;
    core::Currency izlez;
    core::Currency sostojba;
    QString nalog;

    int gmd() const { return godina * 500 + mes * 40 + den; }
    bool posted() const { return !nalog.isEmpty(); }
};

struct Entry {
    int id = 0;              // 0 for a new entry
    int mes = 0;             // the sheet it belongs to
    int den = 0;
    QDate data;
    int tem1 = 0;            // receipt number
    int tem2 = 0;            // payment number
    QString opis;
    core::Currency vlez;
    core::Currency izlez;
    int firma = 0;
    QString baraj;
    QString vid_tros;
    QString konto;
    QString edin;
    QString user_id;
    // A balance carried from another year keeps its decimals in a denar
    // book (the year's whole-denar rounding is for what is typed).
    bool carried = false;
};

// A cost kind's accounts.
struct CostKind {
    QString vid_tros;
    QString opis_tros;
    QString konto1;
    QString konto2;
    int vi = 2;
    // The counter account an entry of this kind takes.
    QString entryAccount() const { return vi == 1 ? konto2 : konto1; }
};

class CashBook {
public:
    CashBook(data::Connection& conn, data::Session session, QString dev);

    const QString& dev() const { return m_dev; }
    const data::Session& session() const { return m_session; }
    data::Connection& connection() const { return m_conn; }

    // The twelve month sheets of the year exist (none without a currency).
    void ensureMonthSheets();
    std::optional<Sheet> sheet(int mes, int den) const;
    Sheet sheetById(int id) const;
    std::vector<Sheet> sheets() const;
    // The sheet of a day of the month, added when missing; refuses a day
    // below 0 or beyond the month's length.
    Sheet daySheet(int mes, int den);
    std::vector<Entry> entries(int sheetId) const;
    Entry entry(int id) const;

    // May the entries of the sheet change (the rights, the live server, the
    // year, and no voucher number on the sheet)?
    bool mayChangeEntries(const Sheet& s) const;

    // The cost kind by code, when it exists.
    std::optional<CostKind> kind(const QString& vid_tros) const;
    // Field rules: a known kind gives the entry's counter account.
    void kindChanged(Entry& e) const;

    // Saves an entry in one transaction: refused by the guard (data::Refused),
    // silently (MoneyError) when the sheet carries a voucher number; the date
    // into the book's year;
    // the account normalised; denars rounded to whole units; with `autocalc`,
    // a changed amount gives the next number of its side, or takes it away
    // when the amount is 0; then the sheet's totals. Returns the row key and
    // leaves the stored values in `e`.
    int saveEntry(Entry& e, bool autocalc);
    void removeEntry(int id);

    // Numbers the sheet's entries after the earlier sheets of the year and
    // brings its balance forward from every earlier sheet; nothing on a
    // posted sheet.
    void recalculate(int sheetId);
    // Numbers every unposted sheet of the year anew, in sheet order.
    void renumberYear();

    // The voucher box: the sheet's voucher number (the finance right).
    void setVoucher(int sheetId, const QString& nalog);
    // "X": every sheet of the month with the sheet's voucher number loses it
    // (the right that may type a voucher number).
    void removeVoucher(int sheetId);
    // Posting by kind: every sheet of the sheet's month takes its voucher
    // number; the month's sheets in day order. A sheet without a number is
    // refused with the voucher format message and nothing changes.
    std::vector<Sheet> monthUnderVoucher(int sheetId);
    // Deletes a sheet with its entries (the whole-document permission); a
    // posted sheet stays. The activity log names the sheet either way.
    void deleteSheet(int sheetId, bool wholeDocument);

    // The document key of a sheet's posted lines, and of its archive links.
    QString documentKey(const Sheet& s) const;
    // The book's cash account.
    QString cashAccount() const;
    bool isDenarBook() const { return m_dev == QLatin1String("DEN"); }

private:
    std::vector<Sheet> sheetsIn(data::Connection& c) const;
    // The write guard, first in every writing transaction of the book: the
    // right, the live session, the year as the server holds it.
    void guardBook(data::Connection& c, const data::Right& right = cashRight()) const;
    // After the book's lock row and the sheet's: the sheet carries no
    // voucher number, else a silent MoneyError.
    void guardUnposted(data::Connection& c, int sheetId) const;
    // The book's lock row (bookSeries: "bl_dnevnik:" knig#client#godina#dev),
    // taken before any sheet of the book.
    QString bookSeries() const;
    void lockBook(data::Connection& c) const;
    Sheet lockedSheet(data::Connection& c, int sheetId) const;
    void updateTotals(data::Connection& c, const Sheet& s) const;
    void recalculateIn(data::Connection& c, const Sheet& s) const;

    data::Connection& m_conn;
    data::Session m_session;
    QString m_dev;
};

} // namespace kovra::money
