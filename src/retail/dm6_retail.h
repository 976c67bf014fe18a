#pragma once
// DM6's retail part: the loyalty card of the current bill with its kind
// (Qkarticka_broj1) and the turnover of a card over the bills of the
// session's tenant and client, in any year (Qkart_real, one row,
// `realizacija`). The card lookups of the till (Qkart_bar, Qkart_poime,
// baraj_kupuvac) are DM6's card part's.

#include "data/query.h"

#include <QString>

namespace kovra::shell { class Dm1Shell; }

namespace kovra::goods { class Dm6Cards; }

namespace kovra::retail {

class Dm6Retail {
public:
    Dm6Retail(data::Connection& conn, shell::Dm1Shell& shell, goods::Dm6Cards& cards);
    Dm6Retail(const Dm6Retail&) = delete;
    Dm6Retail& operator=(const Dm6Retail&) = delete;

    data::Query Qkart_real;
    data::DataSource DQkart_real{&Qkart_real};
    // The bill's card with its kind's opis_kart, popust and kriterium; no
    // row once the card's vaznost is earlier than now (a date counts from
    // the start of its day, so a card valid until today has no row today).
    data::Query Qkarticka_broj1;
    data::DataSource DQkarticka_broj1{&Qkarticka_broj1};

    // Qkarticka_broj1 reopened on the card (kind, number) of the bill; closed
    // for a bill without a card.
    void openBillCard(const QString& vid_kart, int broj_kart);
    // Qkart_real reopened on the card's turnover; closed without a card.
    void openTurnover(const QString& vid_kart, int broj_kart);
    // The kind's discount of the bill's card in whole percent; 0 without a
    // valid card.
    int cardDiscount() const;

    shell::Dm1Shell& shell() const { return m_shell; }
    goods::Dm6Cards& cards() const { return m_cards; }

private:
    // The query closed and given the session's tenant and client and the
    // card; false (left closed) without a card.
    bool openOnCard(data::Query& q, const QString& vid_kart, int broj_kart);

    shell::Dm1Shell& m_shell;
    goods::Dm6Cards& m_cards;
};

} // namespace kovra::retail
