#pragma once
// DM6's loyalty-card part: the card kinds of the session's client and the
// cards of a kind, their rules (a new kind, a new card's number, issue date
// and validity, the holder's search text), the card lookup the point of sale
// and the card form share (baraj_kupuvac), the validity transfer, the card
// list's import and export, and the turnover analysis of the retail bills
// paid with a card.

#include "core/currency.h"
#include "data/query.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::shell { class Dm1Shell; }

namespace kovra::goods {

// A card import that stopped at a row naming a kind the client lacks.
struct CardImport {
    int rows = 0;            // rows written
    QString missingKind;     // the kind that stopped it; empty when none did
};

class Dm6Cards {
public:
    Dm6Cards(data::Connection& conn, shell::Dm1Shell& shell);
    Dm6Cards(const Dm6Cards&) = delete;
    Dm6Cards& operator=(const Dm6Cards&) = delete;

    data::Query Qkarticka_vid;   // card kinds, editable ("Видови")
    data::DataSource DQkarticka_vid{&Qkarticka_vid};
    data::Query Qkart_vida0;     // card kinds, read-only (the kinds grids of the other tabs)
    data::DataSource DQkart_vida0{&Qkart_vida0};
    data::Query Qkart_broja1;    // cards of the kind Qkart_vida0 stands on
    data::DataSource DQkart_broja1{&Qkart_broja1};
    data::Query Qkart_bar;       // cards with one barcode
    data::Query Qkart_poime;     // cards whose holder text has every word
    data::DataSource DQkart_poime{&Qkart_poime};
    data::Query Qlc_an1;         // turnover and discount per card of a kind
    data::DataSource DQlc_an1{&Qlc_an1};
    data::Query Qlc_an2;         // the paid bill lines of the card Qlc_an1 stands on
    data::DataSource DQlc_an2{&Qlc_an2};

    // The last lookup's card: kind and number; empty and 0 when no single
    // card was found.
    QString vid_kart;
    int broj_kart = 0;

    // The kinds and the cards reopened for the session's client.
    void openKinds();
    // Looks a card up by barcode, then by the holder's words; sets vid_kart
    // and broj_kart. True when the holder list was read (its rows are the
    // candidates when no single card was found).
    bool baraj_kupuvac(const QString& typed);
    // The current card's holder search text rebuilt.
    void zbirno_kupuvac();

    enum class CardFilter { All, Active, Free };
    void setCardFilter(CardFilter filter);
    CardFilter cardFilter() const { return m_filter; }
    // "+1": a new card of the kind shown, posted.
    bool addCard();
    // Puts the kinds list on `vid_kart` and the cards on `broj_kart`.
    bool locateCard(const QString& vid_kart, int broj_kart);

    // Every card of the kind shown (as filtered) takes the validity `date`,
    // in one statement. False (nothing changed) for a session that may not
    // write or no kind.
    bool transferValidity(const QDate& date);

    // The card list workbook: number, holder, telephone, e-mail, place, a
    // date, kind, barcode from row 2 on, up to the first row without a
    // barcode. Cards are matched by number within their kind.
    CardImport importCards(const QString& path);
    // The folder the card list is read from (setting folders.import, else
    // "import" in the working folder) and the file in it.
    static QString importFile();
    // The cards of the kind shown into a workbook in the temp folder, opened;
    // `translate` gives the headings in the session language. The path.
    QString exportCards(const std::function<QString(const QString&)>& translate);

    // The analysis of the kind Qkart_vida0 stands on over d1..d2; the
    // totals of turnover and discount.
    void analysis(const QDate& d1, const QDate& d2);
    core::Currency realizacija;
    core::Currency popust;
    // The bill lines of the card the per-card list stands on.
    void analysisLines();

    // "Од": 1 January of the year before the business year to 31 December
    // of the business year.
    static std::pair<QDate, QDate> analysisPeriod(int godina);

private:
    void setUpKinds();
    void setUpCards();
    void setUpLookups();
    void setUpAnalysis();
    bool mayWrite() const;
    // The next card number of kind `vid_kart` (the largest + 1), and the
    // lock row a new card of the kind takes before its number is checked:
    // "karticka_broj:" knig "#" client ":" vid_kart.
    int nextNumber(data::Connection& c, const QString& vid_kart) const;
    QString numberSeries(const QString& vid_kart) const;

    data::Connection& m_conn;
    shell::Dm1Shell& m_shell;
    CardFilter m_filter = CardFilter::All;
    QDate m_d1, m_d2;
};

// The holder's search text of a card.
QString cardHolderKey(const QString& kupuvac, const QString& adresa, const QString& mesto, const QString& tel,
                      const QString& mail);

} // namespace kovra::goods
