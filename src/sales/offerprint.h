#pragma once
// The print of the offers tab's current document (pecati_prof): an offer,
// pro-forma invoice, order or service job on one of seven layouts of
// reports/sales/, on screen (mode 1) or as a PDF for e-mail (mode 4), and
// the e-mail ("@Мail") that attaches that PDF.
//
// The document is the offers part's current one (Qprof1, Qprof2 and the
// kind Qdok_prof); the letterhead client, the partner and the rest are read
// from the database. The caller writes the header first (Qprofapdate) and
// makes the partner current.

#include "data/session.h"
#include "report/prepared.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kovra::data { class MemTable; }
namespace kovra::goods { class Dm1Goods; }
namespace kovra::report { class MemorySource; }

namespace kovra::sales {

class Dm1Offers;

enum class OfferPrintMode { Preview = 1, Pdf = 4 };

struct OfferLayoutChoice {
    QString layout;
    bool translate = true;    // every layout but the service job's
    bool english = false;     // the English offer or order (signatory upravitel2)
    // "proforma" (CheckBox49) on the English offer: ticked for prinv only;
    // other layouts leave the box alone.
    std::optional<bool> proforma;
};

// The layout of a kind: pord, pork, poren the order (English for a partner
// of invoice kind "I" and for poren), poen and prinv the English offer,
// pormp the order to a warehouse, srvs the service job, every other kind
// the general offer, or the budget users' offer with the client's invoice
// layout kind 4.
OfferLayoutChoice chooseOfferLayout(const QString& dok, const QString& vidfakt, int fakturaVid);

// "<kind description in Latin letters, lower case> <cbroj>.pdf", a plain
// file name (office::safeFileName).
QString offerPdfName(const QString& dokOpis, const QString& cbroj);

// The letterhead's client number: the session's, its linked client when
// "Поврз.кл" is ticked and it has one, or the number typed into the client
// box (a text after "0" in text order that reads as a number).
int letterheadClientNumber(int sessionClient, bool linked, int client2, const QString& typed);

// What the e-mail of an offer's PDF says.
struct OfferMail {
    QString to;          // the partner's address as stored
    QString subject;     // the PDF's file name
    QString attachment;  // the PDF's path
    QString body;        // lines joined by '\n'
};

class OfferPrinter {
public:
    // `mtemp` is the report form's print record; `translators(layout)` the
    // session language's translator of a layout (none: as drawn).
    using Translator = std::function<QString(const QString&, const QString&)>;
    using Translators = std::function<Translator(const QString&)>;
    OfferPrinter(Dm1Offers& offers, goods::Dm1Goods& goods, data::Session session, data::MemTable& mtemp,
                 Translators translators = {});

    bool stamp = false;          // "печат и потпис" (CBpecat2)
    bool linkedClient = false;   // "Поврз.кл" (CheckBox64)
    QString typedClient;         // the client box (Edit71)
    QString shop;                // the workstation's shop (prod_mp)
    // Asked before an existing PDF of the same name is replaced; without
    // it the file is replaced.
    std::function<bool(const QString& path)> overwrite;

    struct Outcome {
        OfferLayoutChoice choice;
        QString message;                // "Порачката треба да се одобри !"
        report::PreparedReport pages;   // empty when nothing was laid out
        QString pdf;                    // mode 4: the file written
        QString status;                 // for the status bar
        bool laidOut = false;
    };
    // Lays the current document out (every mode but 1 and 4 stops there)
    // and, in mode 4, writes its PDF into the program's temp folder.
    // Showing the pages is the caller's.
    Outcome prepare(int mode);

    // "@Мail": the PDF written (mode 4) and the message that attaches it;
    // nothing when no PDF was written (refused, or the operator kept the
    // old file). `refusal` gets the refusal's message, if any.
    std::optional<OfferMail> mail(QString* refusal = nullptr);

    // ---- Service job reception (sales/offerprint_reception.cpp)
    // The reception confirmation of the current service job on screen:
    // "Потврда за Прием" (frxRrn_servis3), or "Прием и спец."
    // (frxRrn_servis2) with the storage-fee notice when `storageNotice`.
    // The print record: the logo mark, the guarantee text of a job under
    // guarantee and the shop (code - description).
    enum class Reception { Confirmation, WithItemList };
    static QString guaranteeText();
    static QString storageNoticeText();
    report::PreparedReport reception(Reception kind, bool storageNotice);
    // ---- end of Service job reception

private:
    // The letterhead client's row (clients3) for this printer's choices.
    std::shared_ptr<report::MemorySource> letterhead();
    void fillRecord(const std::shared_ptr<report::MemorySource>& client);

    Dm1Offers& m_offers;
    goods::Dm1Goods& m_goods;
    data::Session m_session;
    data::MemTable& m_mtemp;
    Translators m_translators;
};

// Fills the mail window (shell::f_mail) with `mail` and shows it; the
// operator sends it from there.
void showOfferMail(const OfferMail& mail);

} // namespace kovra::sales
