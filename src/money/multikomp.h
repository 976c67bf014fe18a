#pragma once
// A multilateral compensation chain: up to nine firms in a closed circle,
// the client first. Each participant carries the invoices of its link to the
// next one; every link is cut down to the smallest link total, earliest
// invoices first. Nothing is stored on the server: the participants, their
// invoices and the print row are memory tables that live as long as the
// chain (the window keeps it for the run).

#include "core/currency.h"
#include "data/memtable.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace kovra::report {
struct PreparedReport;
}

namespace kovra::money {

// Which side the chain's invoices stand on: the participants' claims on the
// next one ("P", receivables 1200) or their obligations to it ("D", 2200).
enum class CompensationModel { Claims, Obligations };

struct LinkInvoice {
    QString faktura;
    QDate data;
    core::Currency iznos;   // whole denars
};

class CompensationChain {
public:
    static constexpr int MaxParticipants = 9;

    CompensationChain();
    CompensationChain(const CompensationChain&) = delete;
    CompensationChain& operator=(const CompensationChain&) = delete;

    data::MemTable Qkompf1;     // participants, by red
    data::DataSource DQkompf1{&Qkompf1};
    data::MemTable Mkompf2;     // invoices of the links, in the order they were added
    data::DataSource DMkompf2{&Mkompf2};
    data::MemTable QMcmp_nas;   // the statement's print row

    // The model the chain was last laid out for: "P" or "D".
    QString pd = QStringLiteral("P");
    CompensationModel model() const;

    // The date a hand-typed invoice starts with.
    QDate handDate;

    // Amounts rounded to whole denars, halves to even.
    static core::Currency whole(core::Currency v);

    // "1,2 >": participant 1 (status "S") replaced by the client with its
    // invoices on the partner; participant 2 replaced by the partner.
    void start(const QString& client, const QString& clientPlace, const std::vector<LinkInvoice>& invoices,
               const QString& partner, const QString& partnerPlace);
    // "2 >" alone.
    void setSecond(const QString& partner, const QString& partnerPlace);
    // "+1": the refusal's text, or nothing when a middle participant was
    // appended (it is current).
    std::optional<QString> addMiddle();
    // "< 9": the end participant (status "E") replaced by the partner with
    // its invoices on the client.
    void setEnd(const QString& partner, const QString& partnerPlace, const std::vector<LinkInvoice>& invoices);

    // A participant and its invoices.
    void removeParticipant(int red);
    // An invoice of participant `red`, appended and totalled.
    void addInvoice(int red, const LinkInvoice& invoice);

    // Filters the invoices to the current participant.
    void postavi_Mkompf2();
    // The participant's iznos and iznos2 from its invoices.
    void Mkompf2_total(int red);
    // The current participant's totals.
    void Mkompf2_total();

    // "Износ на компензацијата": the smallest participant total (0 without
    // participants); and the largest compensated total.
    core::Currency amount() const;
    core::Currency largestCompensated() const;

    // Every link cut down to amount(), its first invoices in full.
    void normaliziraj();
    // The model buttons: the chain reversed (the client stays first) when
    // the model differs from pd and there is more than one participant;
    // pd set to the model's letter.
    void setModel(CompensationModel m);

    // Normalises and fills the print row.
    void fillPrintRow(CompensationModel m);
    // The statement from reports/money/frxMulticomp.xml on the print row.
    report::PreparedReport statement(CompensationModel m);

    // "ресет": both tables emptied.
    void reset();

    // True while the chain itself walks and moves its tables (a window
    // leaves the cursors to it meanwhile).
    bool busy() const { return m_busy > 0; }

    int participantCount() const;
    int highestRed() const;
    // Participants in red order: red, name, status.
    struct Participant {
        int red = 0;
        QString ime_firma;
        QString mesto;
        QString status;
        core::Currency iznos;
        core::Currency iznos2;
    };
    std::vector<Participant> participants() const;
    // The invoices of participant `red`, in stored order.
    struct Invoice {
        QString faktura;
        QDate data;
        core::Currency iznos;
        core::Currency iznos2;
    };
    std::vector<Invoice> invoicesOf(int red) const;

private:
    // Appends a participant and posts it; it is current.
    void appendParticipant(int red, const QString& name, const QString& place, const QString& status);
    void removeWithStatus(const QString& status);
    bool locateParticipant(int red);
    void refilterInvoices();

    int m_filterRed = 0;
    int m_busy = 0;
};

} // namespace kovra::money
