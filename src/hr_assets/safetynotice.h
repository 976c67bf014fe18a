#pragma once
// The notice ("ИЗВЕСТУВАЊЕ") to one partner firm of the safety activities
// that fall due: the due list of that firm (DM7's Qbezb_idni) as the A4
// layout frxRQbezb_idni, as a workbook, or as a PDF handed to the mail form;
// and a subject's history as the layout frxRQbezb_istorija. Files go to the
// temp folder under names made of the firm's name and place and the date.

#include "data/session.h"
#include "office/workbook.h"
#include "report/prepared.h"

#include <QDate>
#include <QString>

namespace kovra::data {
class Connection;
class Dataset;
}
namespace kovra::ledger {
class Tf_reps;
}

namespace kovra::hr_assets {

class Dm7Safety;
enum class SafetyKind;

// The firm's part of the notice's file names: name, a blank and place, cut
// to 30 characters, in Latin capitals (mb_en2), trimmed.
QString noticeNameText(const QString& firIme, const QString& firMesto);
// "Izvestuvanje " + name text + " " + the date as dd-MM-yyyy + ending.
QString noticeFileName(const QString& nameText, const QDate& date, const QString& ending);

// The addressee and contents of the notice's mail.
struct NoticeMail {
    QString to;
    QString subject;
    QString attachment;
    QString body;
};

class SafetyNotice {
public:
    // Over the due list the safety part holds (one firm's rows).
    SafetyNotice(data::Connection& conn, Dm7Safety& safety, data::Session session, QDate today);

    // The firm the due list's rows belong to; false when the list is empty.
    bool hasFirm() const { return m_firma > 0; }
    QString firmName() const { return m_firIme; }
    QString nameText() const;
    // The notice's file with that ending in `folder`, its name made safe.
    QString filePath(const QString& folder, const QString& ending) const;

    // The workbook: the firm's name in A1, the column heads in row 4, per
    // activity an empty row, its heading and its subjects numbered from 1.
    office::Workbook workbook() const;
    // Saved in `folder` under the notice's name; the path.
    QString saveWorkbook(const QString& folder) const;

    // The notice laid out: the header row of `reps` filled (logo, stamp
    // when `stamp` and its file exists).
    report::PreparedReport prepare(ledger::Tf_reps& reps, bool stamp) const;
    // Exported as PDF into `folder`; the path.
    QString savePdf(ledger::Tf_reps& reps, bool stamp, const QString& folder) const;
    // The mail of a PDF saved for this firm: to the firm's own address.
    NoticeMail mail(const QString& pdfPath) const;

private:
    data::Connection& m_conn;
    Dm7Safety& m_safety;
    data::Session m_session;
    QDate m_today;
    int m_firma = 0;
    QString m_cfirma;
    QString m_firIme;
    QString m_firMesto;
};

// The history of the subject `sifra` of the current partner: the header row
// of `reps` filled from the subject, the history read and laid out.
report::PreparedReport historyReport(data::Connection& conn, Dm7Safety& safety, ledger::Tf_reps& reps,
                                     const data::Session& session, SafetyKind kind, int sifra);

} // namespace kovra::hr_assets
