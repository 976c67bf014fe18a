#pragma once
// The firm's account with the vendor: the vendor keeps its own books in the
// program (its tenant, selling clients and a second set of books for the
// same customers are installation settings), bills customer tenants through
// recurring obligations, and reconciles its books with theirs. Reads go to
// the vendor's server and to other tenants' channel servers on connections
// of their own (settings vendor.* and channels.*).

#include "core/currency.h"
#include "data/connection.h"
#include "data/session.h"
#include "shell/channels.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kovra::money {

// The vendor's numbers (settings, with their usual values): vendor.tenant
// 1001; vendor.client.1 2 and vendor.client.2 3, the selling firms, with
// their two-letter labels vendor.client.1.label and vendor.client.2.label;
// vendor.books.tenant 1007 and vendor.books.group 2, the second books;
// vendor.takeover.price 850, the monthly price a taken-over client is billed.
struct VendorSettings {
    int tenant = 1001;
    int client1 = 2;
    int client2 = 3;
    QString label1;
    QString label2;
    int booksTenant = 1007;
    int booksGroup = 2;
    core::Currency takeoverPrice = core::Currency::fromUnits(850);

    static VendorSettings fromSettings();
    QString labelOf(int client) const;
    QString kcg(int client, int year) const;
};

// The vendor's books: vendor.host (default the chosen channel's address),
// vendor.port (3336), vendor.name, vendor.user, vendor.password, vendor.tls,
// vendor.tls_ca.
data::ConnectionParams vendorParams(const QString& channelAddress);
// The account on other tenants' channel servers (channels.user, .password,
// .name, .tls, .tls_ca); host and port come from the channel list.
data::ConnectionParams channelAccount();

// One ledger line of a card.
struct CardLine {
    QString label;       // "#": the issuing vendor firm's label
    QString nalog;
    QString konto;
    QDate data;
    QDate valuta;
    QString opis;
    core::Currency dolguva;
    core::Currency pobaruva;
};

struct CardTotals {
    core::Currency dolguva;
    core::Currency pobaruva;
    core::Currency saldo;   // debit - credit
};
CardTotals cardTotals(const std::vector<CardLine>& lines);

// A firm of the customer that the vendor bills.
struct BilledFirm {
    int firma = 0;
    QString fir_ime;
    QString cfirma;
    std::optional<int> fir_i5;
    std::optional<int> kn_i5;
    std::optional<int> cl_i5;
    core::Currency saldo;   // on 1200 in the vendor's two client-years of the year
    // The customer's own client-year key, empty without kn_i5 and cl_i5.
    QString ownKcg(int year) const;
};

struct VendorInvoice {
    QString label;
    QString dokbroj1;
    QString faktura;
    QDate data;
    core::Currency dolguva_f;
};

// The invoice header's sums for its print.
struct InvoiceHeader {
    core::Currency vkup00, vkup01, vkup02, vkup05;
    core::Currency ddv1, ddv2, ddv5;
    core::Currency ddv01, ddv02, ddv05;
    core::Currency osn0, osn1, osn2, osn5;
    QDate dfak;
    int dval = 0;
};
struct InvoiceSums {
    core::Currency vkup03, ddv3, ddv03, osn03;
    QDate ddvaluta;
};
InvoiceSums invoiceSums(const InvoiceHeader& h);

// The lines of a partner on an account in a client-year, by date.
std::vector<CardLine> ledgerCard(data::Connection& c, const QString& kcg, const QString& konto, int firma);

// An invoice of the vendor as printed: its header with the rate sums and
// due date, the issuing firm, the partner, and the lines.
struct InvoicePrint {
    QString faktura;
    QDate data;
    InvoiceHeader header;
    InvoiceSums sums;
    core::Currency dolguva_f;
    QString issuer;          // the issuing firm's name, place, address, tax number
    QString partner;         // the partner's name
    QString partnerAddress;
    QString partnerEdb;
    struct Line {
        QString opis2;       // item name + " " + description, trimmed
        QString em;
        core::Currency kol;
        core::Currency cena;
        core::Currency ddvp;
        core::Currency iznos;
    };
    std::vector<Line> lines;
};

// The account view of a customer tenant: the vendor's books on `vendor`,
// the customer's own card on `own` (the main connection).
class VendorAccount {
public:
    VendorAccount(data::Connection& vendor, data::Connection& own, VendorSettings settings, int knig);

    QList<int> years();
    std::vector<BilledFirm> billedFirms(int year);
    std::vector<CardLine> vendorCard(int firma, int year);
    std::vector<CardLine> ownCard(const BilledFirm& firm, int year);
    std::vector<VendorInvoice> invoices(int firma, int year);
    std::optional<InvoicePrint> invoice(const QString& dokbroj1);
    // The issuing firm's text for the card's heading.
    QString issuerText(int client);

private:
    data::Connection& m_vendor;
    data::Connection& m_own;
    VendorSettings m_settings;
    int m_knig;
};

// ---- the vendor's overview of its customers (Minfofirmi)

struct OverviewRow {
    int firma = 0;
    QString fir_ime;
    QString fir_mesto;
    QString contact;
    QString zbirno;     // search text
    int knig2 = 0;
    std::optional<int> kn_i5;
    std::optional<int> cl_i5;
    QString ko_i5;
    std::optional<int> fir_i5;
    int maticna = 0;
    core::Currency d1, p1, d2, p2, dz, pz;

    core::Currency s1() const { return d1 - p1; }
    core::Currency s2() const { return p2 - d2; }
    core::Currency d3() const { return d1 - p2; }
    core::Currency p3() const { return p1 - d2; }
    core::Currency s3() const { return s1() - s2(); }
    core::Currency sz() const { return dz - pz; }
    // Drawn: no maticna gives a yellow row, sz other than s1 a blue balance.
    bool yellow() const { return maticna == 0; }
    bool blueBooks() const { return sz() != s1(); }
};

// "0": the rows worth a look, with s1 above 500, fir_i5 and ko_i5 set and
// d1 other than p2.
bool keptByZero(const OverviewRow& r);
// The search box: every blank-separated word (in search-key form) is in
// the row's search text.
bool matchesSearch(const QString& zbirno, const QString& text);

// Connects to a channel's server, or throws data::DbError.
using ChannelConnector = std::function<std::unique_ptr<data::Connection>(int channel)>;

class VendorOverview {
public:
    // `main`: the vendor's own books (the session's tenant), also holding
    // the second books' tenant.
    VendorOverview(data::Connection& main, data::Session session, VendorSettings settings);

    // "refresh": the partners with a turnover on 1200 in the year, their
    // mapping and obligations (ko_i5 "9" left out unless `withNines`), the
    // customers' books of channels 1 to 3 through `connect`, the second
    // books. `progress` hears each step; `channelError` a channel that could
    // not be reached (its customers keep 0).
    std::vector<OverviewRow> refresh(int year, bool withNines, const ChannelConnector& connect,
                                     const std::function<void(const QString&)>& progress = {},
                                     const std::function<void(int, const QString&)>& channelError = {});

    // "add to the second books": each row without maticna becomes a partner
    // of the second books' group (numbered by the register) and the new
    // number is stored in the vendor's partner. Returns the rows done.
    int addToBooks(std::vector<OverviewRow>& rows);

    // A mapping column of the vendor's partner (kn_i5, cl_i5, fir_i5,
    // ko_i5, maticna) stored through the register; an empty value clears it.
    bool setMapping(int firma, const QString& column, const QString& value);
    // The second books' partners whose search text holds every word of
    // `name` (search-key form, each word a bound pattern), at most 200.
    struct Hit {
        int firma = 0;
        QString fir_ime;
        QString fir_mesto;
    };
    std::vector<Hit> searchBooks(const QString& name);
    // "search all": the second books' search with the first 15 characters
    // of the name of every row without maticna, the hits in row order.
    std::vector<Hit> searchBooksForAll(const std::vector<OverviewRow>& rows);

    // The mapping lists, read from the customer's channel server `channel`.
    // What a list needs first: the clients kn_i5, the partners also cl_i5,
    // the accounts also fir_i5. Empty when the row has it, else the message.
    enum class MappingList { Clients, Partners, Accounts };
    static QString missingFor(const OverviewRow& row, MappingList list);
    // The clients of the customer tenant kn_i5 (grupaf: their partner group).
    struct CustomerClient {
        int client = 0;
        QString cl_ime;
        int grupaf = 0;
    };
    std::vector<CustomerClient> customerClients(data::Connection& channel, int kn_i5);
    // The vendor's own name: the session firm's name on the main connection.
    QString vendorName();
    // The partners of the customer's partner group (that of client cl_i5 of
    // tenant kn_i5) whose search text holds every word of `name`, at most 200.
    std::vector<Hit> customerPartners(data::Connection& channel, int kn_i5, int cl_i5, const QString& name);
    // The customer's sums per account for partner fir_i5 in its client-year.
    struct AccountSum {
        QString konto;
        core::Currency dolguva;
        core::Currency pobaruva;
    };
    std::vector<AccountSum> customerAccounts(data::Connection& channel, int kn_i5, int cl_i5, int fir_i5, int year);

private:
    data::Connection& m_main;
    data::Session m_session;
    VendorSettings m_settings;
};

} // namespace kovra::money
